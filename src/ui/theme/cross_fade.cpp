/*
 * Swaps one widget for another with two animations that run side by side. A label holding a grab
 * of the leaving widget fades out, while the entering widget is painted through an effect whose
 * opacity and offset follow the second animation. The grab comes before the caller's switch and
 * the effect after it.
 */
#include "ui/theme/cross_fade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace velmoro::theme {

FadeSlideEffect::FadeSlideEffect(QObject *parent)
    : QGraphicsEffect(parent)
{}

void FadeSlideEffect::setOpacity(qreal opacity)
{
    // A curve that overshoots yields values past 1; opacity stops there, while the offset is free
    // to go negative.
    m_opacity = qBound<qreal>(0, opacity, 1);
    update();
}

void FadeSlideEffect::setOffsetY(qreal offset)
{
    m_offsetY = offset;
    updateBoundingRect();
    update();
}

QRectF FadeSlideEffect::boundingRectFor(const QRectF &rect) const
{
    // Covers both the resting and the shifted place: a box 100 high with offset 20 spans 0 to 120.
    return rect.united(rect.translated(0, m_offsetY));
}

void FadeSlideEffect::draw(QPainter *painter)
{
    if (m_opacity <= 0)
        return;
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    // Multiplied, so an opacity already set on the painter still counts: 0.5 and 0.5 give 0.25.
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawPixmap(offset + QPointF(0, m_offsetY), picture);
    painter->restore();
}

void switchAnimated(QWidget *leaving, QWidget *entering, const std::function<void()> &doSwitch,
                    const SwitchAnimation &animation)
{
    QPixmap picture;
    QRect place;
    QWidget *host = nullptr;
    if (leaving && leaving->isVisible() && !leaving->size().isEmpty()) {
        picture = leaving->grab();
        host = leaving->parentWidget();
        place = leaving->geometry();
    }
    doSwitch();
    if (!entering)
        return;
    // `place` is in the host's coordinates, so it fits only under the same parent.
    if (host && entering->parentWidget() == host) {
        // The old picture on top, fading out; it frees itself at the end.
        auto *ghost = new QLabel(host);
        ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
        ghost->setPixmap(picture);
        ghost->setGeometry(place);
        auto *ghostFade = new QGraphicsOpacityEffect(ghost);
        ghost->setGraphicsEffect(ghostFade);
        ghost->show();
        ghost->raise();
        auto *leave = new QVariantAnimation(ghost);
        leave->setDuration(animation.durationMs);
        leave->setStartValue(1.0);
        leave->setEndValue(0.0);
        leave->setEasingCurve(animation.leaveCurve);
        QObject::connect(leave, &QVariantAnimation::valueChanged, ghostFade,
                         [ghostFade](const QVariant &value) { ghostFade->setOpacity(value.toReal()); });
        QObject::connect(leave, &QVariantAnimation::finished, ghost, &QObject::deleteLater);
        leave->start();
    }
    auto *effect = new FadeSlideEffect(entering);
    // Measured once, after the switch: 0.1 of a height of 400 starts 40 lower, and 20 remain at t
    // = 0.5.
    const qreal slide = animation.slideFraction * entering->height();
    effect->setOpacity(0);
    effect->setOffsetY(slide);
    entering->setGraphicsEffect(effect);
    auto *enter = new QVariantAnimation(entering);
    enter->setDuration(animation.durationMs);
    enter->setStartValue(0.0);
    enter->setEndValue(1.0);
    enter->setEasingCurve(animation.enterCurve);
    // Setting another effect on the widget deletes this one; the guarded pointer then turns null
    // and the running animation does nothing.
    QPointer<FadeSlideEffect> live(effect);
    QObject::connect(enter, &QVariantAnimation::valueChanged, entering, [live, slide](const QVariant &value) {
        if (!live)
            return;
        const qreal t = value.toReal();
        live->setOpacity(t);
        live->setOffsetY((1 - t) * slide);
    });
    QObject::connect(enter, &QVariantAnimation::finished, entering, [entering, live] {
        if (live && entering->graphicsEffect() == live)
            entering->setGraphicsEffect(nullptr);
    });
    enter->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace velmoro::theme
