#pragma once

#include <string_view>

#include "platform/CString.h"

// The host program's own folder, ending with "/": where it installs the lightbox packages.
CString GetHostApplicationFolder();

// A text is a web address when its lower-case form contains "http://" or "https://".
bool IsWebAddress(const CString& text);

// The part of a path after its last separator; both "\" and "/" separate, so that entries saved
// on Windows give the same names here.
CString GetFileNamePart(const CString& path);

// A publish sub-folder that stays inside the folder it is joined to (platform::WhyNotInsideFolder).
bool IsSubFolderInside(std::u16string_view sub);
