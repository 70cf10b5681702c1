#pragma once

// The message box and the hand-over of a file to the desktop.
#include "platform/CString.h"
#include "platform/ui/UiTypes.h"

PLATFORM_API int AfxMessageBox(LPCWSTR text, UINT type = MB_OK);
PLATFORM_API int AfxMessageBoxOwned(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// Only the verb "open" (or none) is known: the file goes to the desktop's application for it.
// Returns a value above 32 on success, as the original call does.
PLATFORM_API INT_PTR ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                   LPCWSTR folder, int show);
// The error of the last file or colour dialog: FNERR_BUFFERTOOSMALL when the chosen names did not
// fit into the caller's buffer, 0 otherwise.
PLATFORM_API DWORD CommDlgExtendedError();
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
