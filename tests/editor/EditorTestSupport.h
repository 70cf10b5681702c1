#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QWidget>
#include <QtTest/QTest>

#include "core/CSitewrightExtension.h"
#include "platform/ui/system/PlatformHooks.h"
#include "platform/ui/dialogs/CDialog.h"
#include "platform/ui/dialogs/CPropertySheet.h"
#include "tests/support/ExtensionProbe.h"
#include "tests/support/TestSupport.h"

// A gallery whose settings the tests read and set directly.
using TestGallery = CExtensionProbe;

// Answers every modal dialog and sheet the code under test opens, by its template id (0 for a
// property sheet), for as long as the object lives. A dialog without an answer is left as it
// is, which ends it with IDCANCEL.
class ModalAnswers
{
public:
    using Answer = std::function<void(CWnd& dialog)>;
    ModalAnswers();
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    void On(UINT templateId, Answer answer) { m_answers[templateId] = std::move(answer); }
    // How many times a template's dialog was opened.
    int Opened(UINT templateId) const;

private:
    std::map<UINT, Answer> m_answers;
    std::map<UINT, int> m_opened;
    ModalLoopHandler m_previous;
};

// Replaces one platform hook for the lifetime of the object.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    struct Shown
    {
        CString text;
        UINT type;
    };
    std::vector<Shown> shown;

private:
    MessageBoxHandler m_previous;
};

class FileDialogAnswer
{
public:
    // Answers IDOK with these paths, or IDCANCEL when cancel is set.
    explicit FileDialogAnswer(std::vector<CString> paths, bool cancel = false);
    ~FileDialogAnswer();
    std::vector<FileDialogRequest> requests;

private:
    FileDialogHandler m_previous;
};

class ShellOpenRecorder
{
public:
    ShellOpenRecorder();
    ~ShellOpenRecorder();
    std::vector<std::pair<CString, CString>> opened;

private:
    ShellOpenHandler m_previous;
};

// The screen resolution for one test; the platform's own when the object goes.
class ScreenDpi
{
public:
    explicit ScreenDpi(int dpi);
    ~ScreenDpi();
};

QWidget* Widget(const CWnd* wnd);
QWidget* Widget(const CWnd& parent, int id);
void Click(const CWnd& parent, int id, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Replaces an edit's (or an editable combo box's) text as typing would.
void TypeText(const CWnd& parent, int id, const QString& text);
// Picks an item of a drop-down list as a user does, so that the dialog hears of the change.
void PickComboItem(const CWnd& parent, int id, int index);
CString ItemText(const CWnd& parent, int id);
// Writes a picture of the window (the whole top-level window) to the test output folder.
void SavePicture(const CWnd& wnd, const std::string& name);
// The sheet's OK / Cancel.
void PressSheetButton(CWnd& sheet, int id);
CPropertySheet& AsSheet(CWnd& wnd);
