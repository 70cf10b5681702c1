#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include "platform/CString.h"

// Reads one value of an INI file: lines end at CR, LF or CR LF; section and key match ignoring
// letter case, the value is the rest of the key's line after the first "=", trimmed, and one pair
// of matching double or single quotes around it is removed. The value is cut to size - 1
// characters and NUL-terminated; when the file, the section or the key is missing, the default
// without its trailing blanks is copied instead. Returns the number of characters copied. Files
// are UTF-8 (with or without a byte-order mark) or UTF-16LE with one. The file read last is kept
// in memory and read again when it has changed.
PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                            LPWSTR buffer, DWORD size, LPCWSTR fileName);

namespace platform
{
// The same lookup on the bytes of an INI file; no value when the section or key is missing.
PLATFORM_API std::optional<CString>
FindIniValue(std::string_view fileBytes, std::u16string_view section, std::u16string_view key);

// The wall clock against which the reader decides that a file's times are old enough to tell
// every later change; tests replace it. Returns the clock it replaces.
using IniClock = std::time_t (*)();
PLATFORM_API IniClock SetIniClock(IniClock clock);
} // namespace platform
