/*
 * Lays out and paints scroll bars on top of another Qt style, and passes other controls on to that
 * style. Hit testing and painting both take the handle from handleRect(), so what is seen and what
 * can be grabbed move together. The style keeps no state of its own: each call works from the
 * option it is given.
 */
#include "ui/theme/launcher_scroll_bars.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace velmoro::theme {
namespace {

constexpr int scrollBarHandleMinLength = 36;
constexpr int scrollBarHandleInset = 2;

// The handle's place along the bar for the range, page and position of the option.
QRect handleRect(const QStyleOptionSlider &bar)
{
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const QRect groove = bar.rect;
    const int length = horizontal ? groove.width() : groove.height();
    // Widened first, as the distance between two ints can overflow an int. A 400 px bar with range
    // 0 to 600 and page 200 gets a handle of 400 * 200 / 800 = 100 px; with no range the handle
    // fills the bar.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int handle = length;
    if (range > 0)
        handle = int(qint64(length) * bar.pageStep / (range + bar.pageStep));
    // std::clamp needs low <= high, so the lower bound shrinks with the bar: a 20 px bar gets a 20
    // px handle, not 36.
    handle = std::clamp(handle, std::min(scrollBarHandleMinLength, length), length);
    // The handle travels only the space it leaves free: with 300 px free, position 300 of 600
    // starts it at 150.
    const int start =
        QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - handle, bar.upsideDown);
    return horizontal ? QRect(groove.left() + start, groove.top(), handle, groove.height())
                      : QRect(groove.left(), groove.top() + start, groove.width(), handle);
}

} // namespace

int LauncherScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return scrollBarHandleMinLength;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect LauncherScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                             const QWidget *widget) const
{
    // Null for a missing option or one of another type; the base style then answers.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect handle = handleRect(*bar);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    switch (sub) {
    case SC_ScrollBarSlider:
        return handle;
    case SC_ScrollBarGroove:
        return bar->rect;
    case SC_ScrollBarSubPage:
        // A QRect made from two points includes both corners, hence the step of 1 px; with the
        // handle at the start this page area is empty.
        return horizontal ? QRect(bar->rect.topLeft(), QPoint(handle.left() - 1, bar->rect.bottom()))
                          : QRect(bar->rect.topLeft(), QPoint(bar->rect.right(), handle.top() - 1));
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(QPoint(handle.right() + 1, bar->rect.top()), bar->rect.bottomRight())
                          : QRect(QPoint(bar->rect.left(), handle.bottom() + 1), bar->rect.bottomRight());
    default:
        // No arrow buttons and no first / last buttons.
        return {};
    }
}

void LauncherScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // No track: the handle floats over the page's own background.
    const bool active = (bar->state & State_Sunken)
                        || ((bar->state & State_MouseOver) && (bar->activeSubControls & SC_ScrollBarSlider));
    constexpr int inset = scrollBarHandleInset;
    // The inset is for painting only: subControlRect() returns the full handle, so the clear
    // margin still grabs it.
    const QRectF shape = QRectF(handleRect(*bar)).adjusted(inset, inset, -inset, -inset);
    // Nothing to scroll, or a bar no thicker than the two insets, paints nothing.
    if (bar->maximum == bar->minimum || shape.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(active ? scrollBarHandleHovered : scrollBarHandle));
    // Half the shorter side makes round ends: a 10 px bar leaves a 6 px handle and a radius of 3.
    const double radius = std::min(shape.width(), shape.height()) / 2;
    painter->drawRoundedRect(shape, radius, radius);
    painter->restore();
}

int LauncherScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                      QStyleHintReturn *returnData) const
{
    // A press beside the handle moves it there, as the slim bar gives no room to aim.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return true;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// WA_Hover makes Qt repaint the bar as the pointer enters or leaves, which drawComplexControl()
// needs to change colour.
void LauncherScrollBarStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // The handle darkens under the pointer.
    if (qobject_cast<QScrollBar *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void installLauncherScrollBars()
{
    if (qobject_cast<LauncherScrollBarStyle *>(QApplication::style()))
        return;
    // The base is a new instance made by name, because setStyle() may delete the style it
    // replaces. The proxy owns its base.
    QApplication::setStyle(new LauncherScrollBarStyle(QStyleFactory::create(QApplication::style()->name())));
}

} // namespace velmoro::theme
