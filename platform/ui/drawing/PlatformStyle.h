#pragma once

// Inside the platform library only: the widget style that sizes the small parts of controls by
// the platform's screen resolution.
#include <QProxyStyle>

// The toolkit's style sizes check boxes, arrows and tree expanders by the resolution it knows
// of its screen; the platform's resolution (GetScreenDpi) may differ from it, when it was set or
// when the desktop asked for larger texts than the toolkit scales by. Texts and dialog layouts
// follow the platform's resolution, so these parts must too. The style below draws them as the
// base style draws them on a screen of the platform's resolution: at a device pixel ratio of the
// two resolutions' quotient, so that they stay sharp.
class PlatformStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit PlatformStyle(QStyle* base);

    // Platform resolution over the toolkit's; 1 when they agree.
    static qreal Factor();

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

// Makes PlatformStyle the application's style, over the style the toolkit chose; once.
void InstallPlatformStyle();
