#pragma once

#include <functional>
#include <string_view>

#include "platform/CString.h"

// Copies a file, replacing the target unless failIfExists is set. The copy is made under a
// temporary name beside the target and moved into place only when complete (see CReplacingFile),
// so a cut copy never appears under the target's name and a link there is replaced, never
// written through. A target that already holds the source's bytes is left as it is (see
// platform::FileHoldsBytesOf). Returns FALSE on failure; a failed write is also recorded for
// platform::TakeFailedWrites(), a source that cannot be read is not.
PLATFORM_API BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists);
// Creates one folder (see platform::MakeFolder); FALSE when it exists already or cannot be made.
PLATFORM_API BOOL CreateDirectoryW(LPCWSTR path, void* securityAttributes);

namespace platform
{
// Why a relative folder path would not stay inside the folder it is joined to, or null when it
// does: empty (the folder itself), or names separated by "/" or "\", none of them empty, "." or
// "..", no drive in front, and no NUL (which would end the path at the system boundary).
PLATFORM_API const char* WhyNotInsideFolder(std::u16string_view relative);

// Takes over the copies made through CopyFileW while it is set (an empty handler gives them back).
// The host sets one around a module's publishing call when it writes the copies its own way, for
// example web-sized images; the handler calls CopyFileAsIs for what it leaves as it is. Set and
// cleared on the thread that copies, never while a copy runs.
using CopyFileHandler = std::function<BOOL(LPCWSTR source, LPCWSTR target, BOOL failIfExists)>;
PLATFORM_API void SetCopyFileHandler(CopyFileHandler handler);
// The copy itself, whatever handler is set.
PLATFORM_API BOOL CopyFileAsIs(LPCWSTR source, LPCWSTR target, BOOL failIfExists);

PLATFORM_API bool FileExists(const CString& path);
PLATFORM_API bool DirectoryExists(const CString& path);
} // namespace platform
