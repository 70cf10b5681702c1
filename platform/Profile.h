#pragma once

#include <optional>
#include <string_view>

#include "platform/CString.h"

// Reads one value of an INI file: section and key match ignoring letter case, the value is the
// rest of the key's line after the first "=", trimmed, and one pair of matching double or single
// quotes around it is removed. The value is cut to size - 1 characters and NUL-terminated; when
// the file, the section or the key is missing, the default is copied instead. Returns the number
// of characters copied. Files are UTF-8 (with or without a byte-order mark) or UTF-16LE with one.
PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                            LPWSTR buffer, DWORD size, LPCWSTR fileName);

namespace platform
{
// The same lookup on the bytes of an INI file; no value when the section or key is missing.
PLATFORM_API std::optional<CString>
FindIniValue(std::string_view fileBytes, std::u16string_view section, std::u16string_view key);
} // namespace platform
