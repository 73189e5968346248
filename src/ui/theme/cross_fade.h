#pragma once
// Animated switches between two widgets in one place: the leaving widget's
// picture fades out on top while the entering widget fades in (optionally
// sliding up into place). The widgets themselves are never moved, so layouts
// stay in charge of geometry.
//
//   theme::switchAnimated(oldPage, newPage, [&] { slot->replaceWidget(oldPage, newPage); ... },
//                         theme::rootCrossFade());

#include <QEasingCurve>
#include <QGraphicsEffect>

#include <functional>

class QWidget;

namespace velmoro::theme {

struct SwitchAnimation {
    int durationMs = 280;
    QEasingCurve enterCurve = QEasingCurve::OutCubic;
    QEasingCurve leaveCurve = QEasingCurve::InCubic;
    // The entering widget starts this fraction of its own height below its place.
    qreal slideFraction = 0;
};

// The signed-out screens of the root: 280 ms, ease-out cubic in, ease-in cubic out.
inline SwitchAnimation rootCrossFade()
{
    return {};
}

// Paints its widget with an opacity and a vertical offset.
class FadeSlideEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit FadeSlideEffect(QObject *parent = nullptr);
    qreal opacity() const { return m_opacity; }
    qreal offsetY() const { return m_offsetY; }
    void setOpacity(qreal opacity);
    void setOffsetY(qreal offset);
    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_opacity = 1;
    qreal m_offsetY = 0;
};

// Takes the picture of `leaving` (may be null or hidden: then only the fade-in
// runs), runs `doSwitch` (which shows `entering` and may delete `leaving`) and
// animates. `entering` must not carry another graphics effect.
void switchAnimated(QWidget *leaving, QWidget *entering, const std::function<void()> &doSwitch,
                    const SwitchAnimation &animation);

} // namespace velmoro::theme
