#pragma once

// The replaceable platform functions: each system dialog, the hand-over to the desktop and the
// modal loop go through one function that a test can replace, so that tests answer dialogs
// without a person. Every setter returns the handler it replaced; an empty function restores the
// platform's own behaviour.
#include <functional>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/drawing/Gdi.h"

class CWnd;

using MessageBoxHandler =
    std::function<int(HWND owner, const CString& text, const CString& caption, UINT type)>;
PLATFORM_API MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// What the file dialog was asked for, and what the handler answers in paths.
struct FileDialogRequest
{
    bool open = true;
    bool multiSelect = false;
    HWND owner = nullptr;
    CString title;
    CString defaultExtension;
    CString initialName;
    DWORD flags = 0;
    // Description and patterns ("*.gif;*.jpg") of each filter choice, in order.
    std::vector<std::pair<CString, CString>> filters;
    int filterIndex = 1;
    std::vector<CString> paths;
};
using FileDialogHandler = std::function<int(FileDialogRequest& request)>;
PLATFORM_API FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

using ColorDialogHandler =
    std::function<int(HWND owner, COLORREF initial, DWORD flags, COLORREF& chosen)>;
PLATFORM_API ColorDialogHandler SetColorDialogHandler(ColorDialogHandler handler);

using ShellOpenHandler = std::function<BOOL(const CString& verb, const CString& file)>;
PLATFORM_API ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler);

// Runs instead of the modal loop of DoModal: the dialog's window exists, is initialised and shown.
using ModalLoopHandler = std::function<void(CWnd& dialog)>;
PLATFORM_API ModalLoopHandler SetModalLoopHandler(ModalLoopHandler handler);
PLATFORM_API const ModalLoopHandler& GetModalLoopHandler();

// The visual styles and the font enumeration are replaced where the GDI answers them: Gdi.h,
// included above, declares SetVisualStylesEnabled, SetFontEnumerationSource and
// SetFontConfigurationFile.
