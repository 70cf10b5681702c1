#pragma once

// Inside the platform library only: each control class makes the widget of its kind, so what a
// control is on screen is written next to what its class does with it. The template's control
// factory picks the maker by kind.
#include <QEvent>
#include <QFont>
#include <QObject>
#include <QRect>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/window/PlatformWindow.h"

// One control as the template (or CWnd::Create) describes it; rect in pixels of the parent's
// client area.
struct ControlParams
{
    QWidget* parent;
    ControlKind kind;
    const CString& text;
    DWORD style;
    DWORD exStyle;
    int id;
    QRect rect;
    QFont font;
    const std::vector<CString>& items;
};

// Calls a function for events of one object; the toolkit's own handling follows unless it
// returns true.
class EventHook : public QObject
{
public:
    EventHook(QObject* target, std::function<bool(QEvent*)> fn)
        : QObject(target), m_fn(std::move(fn))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override { return m_fn(e); }

private:
    std::function<bool(QEvent*)> m_fn;
};

// CButton.cpp
HWND CreatePushButtonWidget(const ControlParams& params);
HWND CreateCheckBoxWidget(const ControlParams& params);
HWND CreateRadioButtonWidget(const ControlParams& params);
HWND CreateGroupBoxWidget(const ControlParams& params);
// CStatic.cpp
HWND CreateStaticWidget(const ControlParams& params);
// CEdit.cpp
HWND CreateEditWidget(const ControlParams& params);
// CComboBox.cpp
HWND CreateComboBoxWidget(const ControlParams& params);
// CListCtrl.cpp
HWND CreateListViewWidget(const ControlParams& params);
// CTreeCtrl.cpp
HWND CreateTreeViewWidget(const ControlParams& params);
// CSpinButtonCtrl.cpp
HWND CreateUpDownWidget(const ControlParams& params);
// Makes buddy the up-down control's buddy (and places the arrows on its edge when aligned).
void AttachUpDownBuddy(HWND updown, HWND buddy);
// One step of an up-down control, written into its buddy.
void StepUpDown(HWND updown, int delta);
