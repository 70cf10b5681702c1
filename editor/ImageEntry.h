#pragma once

#include "platform/CString.h"

// Helpers for the "|"-joined image entries that the editor's list rows stand for.
namespace image_entry
{
// Field k of an entry (empty when the entry has fewer fields).
CString Field(const CString& entry, int k);
// The title a file gets when it is added without the image dialog: its name without folder and
// without what follows its last "." (both "\" and "/" end a folder).
CString TitleFromPath(const CString& path);
} // namespace image_entry
