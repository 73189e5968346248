#pragma once
// The launcher's scroll bars, one look for the sidebar, pages and lists: a
// slim rounded handle on no track and no arrow buttons, darker under the
// pointer. A proxy over the application's style rather than a style sheet, so
// no widget pays for style-sheet styling; installed once, after the first frame.

#include <QProxyStyle>

namespace velmoro::theme {

inline constexpr int scrollBarExtent = 10;
inline constexpr QRgb scrollBarHandle = 0xFFC9CBD3;
inline constexpr QRgb scrollBarHandleHovered = 0xFFA4A7B2;

class LauncherScrollBarStyle final : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
};

// Puts the launcher's scroll bars over the application's current style; a second call does nothing.
void installLauncherScrollBars();

} // namespace velmoro::theme
