#include "platform/ui/drawing/PlatformStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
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

bool IsArrow(QStyle::PrimitiveElement element)
{
    return element == QStyle::PE_IndicatorArrowUp || element == QStyle::PE_IndicatorArrowDown ||
           element == QStyle::PE_IndicatorArrowLeft || element == QStyle::PE_IndicatorArrowRight;
}

bool IsScaledPrimitive(QStyle::PrimitiveElement element)
{
    switch (element)
    {
    case QStyle::PE_IndicatorCheckBox:
    case QStyle::PE_IndicatorRadioButton:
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
    case QStyle::PM_ScrollBarExtent:
    case QStyle::PM_ScrollBarSliderMin:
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

bool IsScaledComplex(QStyle::ComplexControl control, const QStyleOptionComplex* option)
{
    return (control == QStyle::CC_ComboBox &&
            qstyleoption_cast<const QStyleOptionComboBox*>(option)) ||
           (control == QStyle::CC_ScrollBar &&
            qstyleoption_cast<const QStyleOptionSlider*>(option));
}

// Draws with the base style into a pixmap of the target's size whose device pixel ratio is the
// factor: the base style lays the part out at its own resolution, the pixmap renders it at the
// platform's, as on a screen that scales by the factor. A painter never goes below a ratio of 1
// (a smaller one is taken as 1, and the part is drawn at full size, cut off by the target), so
// below the toolkit's resolution the part is drawn at full size and the picture shrunk instead.
template <typename Option, typename Draw>
void DrawScaled(const Option& option, QPainter* painter, qreal f, Draw draw)
{
    const QRect target = option.rect;
    if (target.isEmpty())
        return;
    QPixmap pixmap(f < 1 ? Shrunk(target, f).size() : target.size());
    pixmap.setDevicePixelRatio(f < 1 ? 1 : f);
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
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, f < 1);
    painter->drawPixmap(target, pixmap);
    painter->restore();
}

// A device of the platform's resolution, for the font metrics that tell a style which
// resolution it draws for.
const QImage& DeviceAt(int dpi)
{
    static QImage device(1, 1, QImage::Format_ARGB32);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    if (device.dotsPerMeterX() != dotsPerMeter)
    {
        device.setDotsPerMeterX(dotsPerMeter);
        device.setDotsPerMeterY(dotsPerMeter);
    }
    return device;
}

// Arrows are drawn at full size rather than through a scaled pixmap: the toolkit's styles draw an
// arrow into a cached picture at the application's own pixel ratio, which a scaled pixmap then
// enlarges into visible steps. Told the platform's resolution through the option's font
// metrics, the base style sizes the arrow as on such a screen and draws it sharp. Its cache of
// arrows is keyed by size but not by resolution, so it is emptied when the resolution changes.
void DrawArrow(const QProxyStyle& style, QStyle::PrimitiveElement element,
               const QStyleOption& option, QPainter* painter, const QWidget* widget)
{
    static int lastDpi = 0;
    const int dpi = GetScreenDpi();
    if (dpi != lastDpi)
    {
        QPixmapCache::clear();
        lastDpi = dpi;
    }
    QStyleOption atDpi = option;
    atDpi.fontMetrics = QFontMetrics(painter->font(), &DeviceAt(dpi));
    style.QProxyStyle::drawPrimitive(element, &atDpi, painter, widget);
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
    if (f != 1 && option && painter && IsArrow(element))
    {
        DrawArrow(*this, element, *option, painter, widget);
        return;
    }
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
    if (f == 1 || !painter || !IsScaledComplex(control, option))
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    auto draw = [&](const QStyleOptionComplex* o, QPainter* p)
    { QProxyStyle::drawComplexControl(control, o, p, widget); };
    if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option))
        DrawScaled(*combo, painter, f, draw);
    else
        DrawScaled(*qstyleoption_cast<const QStyleOptionSlider*>(option), painter, f, draw);
}

QRect PlatformStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl sub, const QWidget* widget) const
{
    const qreal f = Factor();
    if (f == 1 || !IsScaledComplex(control, option))
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // The parts where the control is drawn scaled: a combo box's arrow button and its field, a
    // scroll bar's arrows, groove and slider (which also decide where a click lands).
    auto scaled = [&](auto shrunk)
    {
        shrunk.rect = Shrunk(option->rect, f);
        const QRect r = Grown(QProxyStyle::subControlRect(control, &shrunk, sub, widget), f);
        return r.translated(option->rect.topLeft());
    };
    if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option))
        return scaled(*combo);
    return scaled(*qstyleoption_cast<const QStyleOptionSlider*>(option));
}

QSize PlatformStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const
{
    const qreal f = Factor();
    if (f == 1 || type != CT_ComboBox || !option)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // The toolkit gives a combo box's text at least the height of a 16-pixel icon, which below
    // its own resolution is taller than the text: the box then outgrows the row of a dialog.
    // The text's own height is what counts, as it is for the system's combo box.
    const int textHeight = widget ? widget->fontMetrics().height() + 2 : size.height();
    const QSize contents(int(std::lround(size.width() / f)),
                         int(std::lround((f < 1 ? textHeight : size.height()) / f)));
    const QSize base = QProxyStyle::sizeFromContents(type, option, contents, widget);
    return QSize(int(std::lround(base.width() * f)), int(std::lround(base.height() * f)));
}

int PlatformStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    // A drop-down list drops below its box, as the system's does, instead of opening over it
    // with the chosen item on the box.
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void InstallPlatformStyle()
{
    if (!qApp || qobject_cast<PlatformStyle*>(QApplication::style()))
        return;
    // A fresh base of the same kind: the proxy owns its base, the application its style.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new PlatformStyle(base ? base : QStyleFactory::create("Fusion")));
}
