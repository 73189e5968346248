#pragma once
// The set-up every line icon of ours starts from: the largest square centred in
// the box it is given, a unit mapping onto that square, a round pen and the
// painter handed back as it came. The strokes several icon sets share live here
// too, so that they stay one drawing.

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <algorithm>
#include <functional>

class QObject;
class QPainter;

namespace velmoro::theme {

class IconCanvas {
public:
    // Saves the painter (restored when the canvas goes) and turns antialiasing on.
    IconCanvas(QPainter &painter, const QRectF &box);
    ~IconCanvas();
    IconCanvas(const IconCanvas &) = delete;
    IconCanvas &operator=(const IconCanvas &) = delete;

    const QRectF &square() const { return m_square; }
    double side() const { return m_side; }

    // A point of the square in units: (0, 0) its top left, (1, 1) its bottom right.
    QPointF at(double x, double y) const { return {m_square.left() + x * m_side, m_square.top() + y * m_side}; }
    // side / divisor, never thinner than `minimum`: lines that grow with the icon.
    double scaledWidth(double minimum, double divisor) const { return std::max(minimum, m_side / divisor); }
    // Round-capped, round-joined lines of `width` and no fill.
    void stroke(const QColor &colour, double width) const;
    // From here on the painter draws on a grid of `units` to the square's side.
    void useGrid(double units) const;

    // Shared unit-square strokes, in the pen set last.
    // The circular arrow of a refresh button.
    void refreshArrow() const;
    // A left arrow from x 0.2 to `tailX`.
    void backArrow(double tailX) const;
    // An X whose arms start `inset` from the corners.
    void cross(double inset) const;

private:
    QPainter &m_painter;
    double m_side;
    QRectF m_square;
};

// A transparent pixmap of side x side logical pixels at twice the density,
// filled by `paint` over the box (0, 0, side, side).
QPixmap iconPixmap(int side, const std::function<void(QPainter &, const QRectF &)> &paint);

// A busy ring: three quarters of a circle in `ring`, turned by `angle` degrees.
void paintSpinnerArc(QPainter &painter, const QRectF &ring, int angle, const QColor &colour, double width);
// Starts or stops the timer that turns a busy ring; `timer` keeps its id, 0 while stopped.
void setSpinTimer(QObject &owner, int &timer, bool on, int stepMs);

// A widget that turns a busy ring while it is shown: `stepDegrees` every
// `stepMs`; `paint` draws the ring for the widget's area at the current angle.
class BusyRing : public QWidget {
public:
    using Paint = std::function<void(QPainter &, const QRect &area, int angle)>;
    BusyRing(int stepDegrees, int stepMs, Paint paint, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void timerEvent(QTimerEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    const int m_stepDegrees;
    const int m_stepMs;
    const Paint m_paint;
    int m_timer = 0;
    int m_angle = 0;
};

} // namespace velmoro::theme
