#include "platform/ui/drawing/PlatformStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
#include <cmath>

#include "platform/ui/drawing/SystemMetrics.h"

namespace
{
// Set while the base style draws at its own resolution into a scaled pixmap: what it asks of
// the style then (through proxy(), which is this style) must be its own, unscaled answers.
int g_drawingScaled = 0;

bool IsScaledPrimitive(QStyle::PrimitiveElement element)
{
    switch (element)
    {
    case QStyle::PE_IndicatorCheckBox:
    case QStyle::PE_IndicatorRadioButton:
    case QStyle::PE_IndicatorArrowUp:
    case QStyle::PE_IndicatorArrowDown:
    case QStyle::PE_IndicatorArrowLeft:
    case QStyle::PE_IndicatorArrowRight:
    case QStyle::PE_IndicatorSpinUp:
    case QStyle::PE_IndicatorSpinDown:
    case QStyle::PE_IndicatorSpinPlus:
    case QStyle::PE_IndicatorSpinMinus:
    case QStyle::PE_IndicatorBranch:
        return true;
    default:
        return false;
    }
}

bool IsScaledMetric(QStyle::PixelMetric metric)
{
    switch (metric)
    {
    case QStyle::PM_IndicatorWidth:
    case QStyle::PM_IndicatorHeight:
    case QStyle::PM_ExclusiveIndicatorWidth:
    case QStyle::PM_ExclusiveIndicatorHeight:
    case QStyle::PM_CheckBoxLabelSpacing:
    case QStyle::PM_RadioButtonLabelSpacing:
    case QStyle::PM_TreeViewIndentation:
        return true;
    default:
        return false;
    }
}

QRect Shrunk(const QRect& r, qreal f)
{
    return QRect(0, 0, std::max(1, int(std::lround(r.width() / f))),
                 std::max(1, int(std::lround(r.height() / f))));
}

QRect Grown(const QRect& r, qreal f)
{
    const int left = int(std::lround(r.left() * f));
    const int top = int(std::lround(r.top() * f));
    return QRect(left, top, int(std::lround((r.left() + r.width()) * f)) - left,
                 int(std::lround((r.top() + r.height()) * f)) - top);
}

// Draws with the base style into a pixmap of the target's size whose device pixel ratio is the
// factor: the base style lays the part out at its own resolution, the pixmap renders it at the
// platform's, as on a screen that scales by the factor.
template <typename Option, typename Draw>
void DrawScaled(const Option& option, QPainter* painter, qreal f, Draw draw)
{
    const QRect target = option.rect;
    if (target.isEmpty())
        return;
    QPixmap pixmap(target.size());
    pixmap.setDevicePixelRatio(f);
    pixmap.fill(Qt::transparent);
    Option shrunk = option;
    shrunk.rect = Shrunk(target, f);
    {
        QPainter p(&pixmap);
        p.setRenderHints(painter->renderHints());
        p.setFont(painter->font());
        ++g_drawingScaled;
        draw(&shrunk, &p);
        --g_drawingScaled;
    }
    painter->drawPixmap(target, pixmap);
}
} // namespace

PlatformStyle::PlatformStyle(QStyle* base) : QProxyStyle(base) {}

qreal PlatformStyle::Factor()
{
    if (g_drawingScaled > 0)
        return 1;
    qreal toolkit = 96;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        toolkit = std::round(screen->logicalDotsPerInchX());
    if (toolkit <= 0)
        return 1;
    const qreal f = GetScreenDpi() / toolkit;
    return f > 0 ? f : 1;
}

int PlatformStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const
{
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    const qreal f = Factor();
    if (f == 1 || !IsScaledMetric(metric))
        return value;
    return int(std::lround(value * f));
}

void PlatformStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const
{
    const qreal f = Factor();
    if (f == 1 || !option || !painter || !IsScaledPrimitive(element))
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The option's own type matters to the base style (a check box's state, a branch's
    // children), so it is copied as what it is.
    auto draw = [&](const QStyleOption* o, QPainter* p)
    { QProxyStyle::drawPrimitive(element, o, p, widget); };
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
        DrawScaled(*button, painter, f, draw);
    else
        DrawScaled(*option, painter, f, draw);
}

void PlatformStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const
{
    const qreal f = Factor();
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (f == 1 || control != CC_ComboBox || !combo || !painter)
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    DrawScaled(*combo, painter, f,
               [&](const QStyleOptionComboBox* o, QPainter* p)
               { QProxyStyle::drawComplexControl(control, o, p, widget); });
}

QRect PlatformStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl sub, const QWidget* widget) const
{
    const qreal f = Factor();
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (f == 1 || control != CC_ComboBox || !combo)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // The parts where the combo box is drawn scaled: the arrow button and, beside it, the field.
    QStyleOptionComboBox shrunk = *combo;
    shrunk.rect = Shrunk(combo->rect, f);
    QRect r = Grown(QProxyStyle::subControlRect(control, &shrunk, sub, widget), f);
    return r.translated(combo->rect.topLeft());
}

QSize PlatformStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const
{
    const qreal f = Factor();
    if (f == 1 || type != CT_ComboBox || !option)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QSize contents(int(std::lround(size.width() / f)), int(std::lround(size.height() / f)));
    const QSize base = QProxyStyle::sizeFromContents(type, option, contents, widget);
    return QSize(int(std::lround(base.width() * f)), int(std::lround(base.height() * f)));
}

void InstallPlatformStyle()
{
    if (!qApp || qobject_cast<PlatformStyle*>(QApplication::style()))
        return;
    // A fresh base of the same kind: the proxy owns its base, the application its style.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new PlatformStyle(base ? base : QStyleFactory::create("Fusion")));
}
