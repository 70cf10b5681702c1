#pragma once

#include "platform/CString.h"

// Copies a file, replacing the target unless failIfExists is set. Uses the kernel's in-place copy
// where the file systems allow it and plain reads and writes otherwise. Returns FALSE on failure.
PLATFORM_API BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists);
// Creates one folder; FALSE when it exists already or cannot be made.
PLATFORM_API BOOL CreateDirectoryW(LPCWSTR path, void* securityAttributes);

namespace platform
{
PLATFORM_API bool FileExists(const CString& path);
PLATFORM_API bool DirectoryExists(const CString& path);
} // namespace platform
