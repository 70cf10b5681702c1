/*
 * Stands in for the user and the system while editor dialogs run inside a test. The four hook
 * objects install a handler on construction, keep the one it replaced and put that back on
 * destruction, so nested ones must end in reverse order of creation. Their handlers work on the
 * object itself, which must therefore outlive the dialogs it serves. The free functions find the
 * Qt widget behind a control id and send it mouse and key events, so the dialog reacts through its
 * own handlers.
 */
#include "tests/editor/EditorTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "core/SettingsRecordLayout.h"
#include "platform/ui/QtAccess.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "tests/support/TestSupport.h"

ModalAnswers::ModalAnswers()
{
    m_previous = SetModalLoopHandler(
        [this](CWnd& dialog)
        {
            const auto* dlg = dynamic_cast<CDialog*>(&dialog);
            const UINT id = dlg ? dlg->GetTemplateID() : 0;
            // Counted before the answer runs, so a dialog that has no answer still shows up in
            // Opened.
            ++m_opened[id];
            const auto answer = m_answers.find(id);
            if (answer != m_answers.end())
                answer->second(dialog);
        });
}

ModalAnswers::~ModalAnswers()
{
    SetModalLoopHandler(m_previous);
}

int ModalAnswers::Opened(UINT templateId) const
{
    const auto it = m_opened.find(templateId);
    return it == m_opened.end() ? 0 : it->second;
}

MessageBoxRecorder::MessageBoxRecorder()
{
    m_previous = SetMessageBoxHandler(
        [this](HWND, const CString& text, const CString&, UINT type)
        {
            shown.push_back({text, type});
            // Any box is answered with IDOK whatever buttons it offers; the recorded type lets a
            // test check those.
            return IDOK;
        });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHandler(m_previous);
}

FileDialogAnswer::FileDialogAnswer(std::vector<CString> paths, bool cancel)
{
    m_previous = SetFileDialogHandler(
        [this, paths, cancel](FileDialogRequest& request)
        {
            // The copy is taken before the paths are filled in, so requests holds what the code
            // asked for, not what it was given.
            requests.push_back(request);
            if (cancel)
                return IDCANCEL;
            request.paths = paths;
            return IDOK;
        });
}

FileDialogAnswer::~FileDialogAnswer()
{
    SetFileDialogHandler(m_previous);
}

ShellOpenRecorder::ShellOpenRecorder()
{
    m_previous = SetShellOpenHandler(
        [this](const CString& verb, const CString& file)
        {
            opened.emplace_back(verb, file);
            return TRUE;
        });
}

ShellOpenRecorder::~ShellOpenRecorder()
{
    SetShellOpenHandler(m_previous);
}

ScreenDpi::ScreenDpi(int dpi)
{
    SetScreenDpi(dpi);
}

ScreenDpi::~ScreenDpi()
{
    SetScreenDpi(0);
}

QWidget* Widget(const CWnd* wnd)
{
    return wnd ? AfxWidgetFromHandle(wnd->m_hWnd) : nullptr;
}

QWidget* Widget(const CWnd& parent, int id)
{
    CWnd* control = parent.GetDlgItem(id);
    // A missing control is reported here with its id, then passed on as null for the caller to
    // stop at.
    EXPECT_NE(control, nullptr) << "no control " << id;
    return Widget(control);
}

void Click(const CWnd& parent, int id, Qt::KeyboardModifiers modifiers)
{
    QWidget* button = Widget(parent, id);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, modifiers);
}

void TypeText(const CWnd& parent, int id, const QString& text)
{
    QWidget* w = Widget(parent, id);
    ASSERT_NE(w, nullptr);
    QWidget* target = w;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        target = combo->lineEdit();
    // A combo box that is not editable has no line edit, so the test stops here instead of typing
    // into nothing.
    ASSERT_NE(target, nullptr);
    target->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(target))
        line->selectAll();
    else
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    QTest::keyClicks(target, text);
}

void PickComboItem(const CWnd& parent, int id, int index)
{
    auto* combo = qobject_cast<QComboBox*>(Widget(parent, id));
    ASSERT_NE(combo, nullptr);
    // The loop below ends only on reaching the index, which key presses could not do for one past
    // the last item.
    ASSERT_LT(index, combo->count());
    combo->setFocus();
    if (combo->currentIndex() == index)
        return;
    // Keys move the selection one item at a time, each reported as the user's change.
    const Qt::Key key = combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up;
    while (combo->currentIndex() != index)
        QTest::keyClick(combo, key);
}

CString ItemText(const CWnd& parent, int id)
{
    CString text;
    parent.GetDlgItemText(id, text);
    return text;
}

void SavePicture(const CWnd& wnd, const std::string& name)
{
    QWidget* w = Widget(&wnd);
    ASSERT_NE(w, nullptr);
    w = w->window();
    // Lets pending layout and paint events run first, so the picture shows the window's current
    // state.
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        w->grab().save(QString::fromStdString(testing_support::OutputDir() + name + ".png")));
}

void PressSheetButton(CWnd& sheet, int id)
{
    Click(sheet, id);
}

CPropertySheet& AsSheet(CWnd& wnd)
{
    auto* sheet = dynamic_cast<CPropertySheet*>(&wnd);
    EXPECT_NE(sheet, nullptr);
    return *sheet;
}
