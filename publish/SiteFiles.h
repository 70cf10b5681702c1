#pragma once

#include "platform/CString.h"

// File and folder operations of publishing. None of them reports a failure that the caller would
// have to handle: publishing a gallery never stops the host's publishing.

// Creates every folder along path ("a/b/c" makes a, a/b and a/b/c); existing folders and folders
// that cannot be made are passed over.
void CreateFolderChain(const CString& path);
// Creates root as above, then sub below it folder by folder. A sub that would lead out of root
// (see IsSubFolderInside) creates nothing at all.
void CreateFolderChain(const CString& root, const CString& sub);

// Copies what pattern ("folder/*.*") lists into destination (ending with "/"): files overwrite,
// folders are copied whole, and only a top-level "lightbox.ini" is left out.
void CopyLightboxFolder(const CString& pattern, const CString& destination);

// Copies the folder source, named name, with everything below it into parent (ending with "/").
void CopyFolderTree(const CString& source, const CString& name, const CString& parent);

// Writes one embedded resource of the module as the file folder + name in lower case. Returns 1
// when the file was written or the resource does not exist, 0 when writing failed; a failed write
// leaves any earlier file of that name as it was and is recorded for the host
// (platform::TakeFailedWrites).
int WriteResourceFile(LPCWSTR name, LPCWSTR type, const CString& folder);
