#pragma once

// Inside the platform library only: the top-level widgets of dialogs.
#include <QDialog>

#include "platform/ui/window/PlatformWindow.h"

// A dialog window: Escape and the close box become IDCANCEL for the dialog object, never a
// toolkit-side close.
class DialogWidget : public QDialog
{
public:
    explicit DialogWidget(QWidget* parent);
    void reject() override;
    void accept() override {}
};

// Deletes a widget now, or once the toolkit is idle if a message is being handled.
void DeleteWidgetSafely(QWidget* widget);
// The pixel rectangle of dialog units for a font.
struct DialogUnits
{
    int baseX = 6;
    int baseY = 13;
    QRect ToPixels(int x, int y, int cx, int cy) const;
};
DialogUnits DialogUnitsOf(const QFont& font);
QFont DialogFont(int pointSize, const CString& faceName);
