#pragma once

#include "platform/CStringArray.h"

// A lightbox definition is a folder of the host's lightbox directory with its "lightbox.ini".
// Names that could lead outside that directory (empty, ".", "..", or holding a separator or a
// NUL) name no definition: they read as not installed and are never listed.
bool IsLightboxName(const CString& name);

// The definition's folder, ending with "/"; empty for a name that names no definition.
CString GetLightboxFolder(const CString& name);
CString GetLightboxIniPath(const CString& name);
// One value of the definition's INI file, cut to capacity - 1 characters; empty when the
// definition, the section or the key is missing. Read anew at every call.
CString ReadLightboxValue(const CString& name, LPCWSTR section, LPCWSTR key, int capacity);
// The definitions the Options page offers, in the order of the folder listing.
CStringArray ListLightboxNames();
