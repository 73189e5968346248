/*
 * Shows a picture under a crop frame, lets mouse, wheel, touch and gestures change the view, and
 * cuts out the framed part. m_live is the view that is painted and cropped; m_history holds the
 * finished views, with m_index at the current one. A drag or pinch moves only m_live and is
 * committed once when it ends, while a wheel step is committed at once and may merge with the one
 * before. setImage() starts everything: until a picture is decoded and the widget has a size, the
 * history is empty and input is ignored.
 */
#include "ui/screens/profile/image_crop_editor.h"

#include "ui/theme/launcher_colours.h"

#include <QBuffer>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QResizeEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

namespace velmoro {
namespace {

constexpr QRgb cropEditorBackground = theme::cropEditorBackground;
// Limits only the copy used for painting, so repaints stay quick: a 6000x4000 picture is painted
// from 2400x1600. Cropping uses the full picture.
constexpr int cropShownMaxSide = 2400;
// Distance in widget pixels, measured from the corner point itself.
constexpr double cropHandleReach = 16.0;
constexpr int cropWheelMergeMs = 400;

} // namespace

ImageCropEditor::ImageCropEditor(double aspectRatio, bool circular, QWidget *parent)
    : QWidget(parent)
    , m_aspect(aspectRatio)
    , m_circular(circular)
{
    setObjectName(QStringLiteral("crop_editor"));
    setMinimumSize(200, 160);
    // Without tracking, moves arrive only while a button is down and the cursor could not change
    // over a corner.
    setMouseTracking(true);
    // Qt delivers touch events only to widgets that ask for them.
    setAttribute(Qt::WA_AcceptTouchEvents);
}

// Drops the old picture and its history at once, then decodes from the event loop, so the loading
// state can be painted in between.
void ImageCropEditor::setImage(const QByteArray &bytes)
{
    m_pending = bytes;
    m_loading = true;
    m_image = {};
    m_shown = {};
    m_history.clear();
    m_index = 0;
    m_live = {};
    m_drag = Drag::none;
    emit historyChanged(0, 0);
    update();
    // Two quick calls queue two timers, and only the one with the latest number decodes. Without
    // the check the first would use up the second call's bytes and leave the second nothing to
    // read.
    const int serial = ++m_loadSerial;
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == m_loadSerial)
            readImage();
    });
}

void ImageCropEditor::readImage()
{
    m_image = image_crop::decodeBounded(m_pending);
    // The encoded bytes are not needed once decoded.
    m_pending.clear();
    m_loading = false;
    // A failed decode leaves the history empty: input does nothing and crop() returns an error.
    if (!m_image.isNull()) {
        m_shown =
            m_image.width() > cropShownMaxSide || m_image.height() > cropShownMaxSide
                ? m_image.scaled(cropShownMaxSide, cropShownMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : m_image;
        startHistory();
    }
    update();
    // Sent after a failure too, so a listener can drop what it showed before.
    emit imageLoaded();
}

void ImageCropEditor::startHistory()
{
    m_history.clear();
    m_index = 0;
    m_live = {};
    // With no size yet there is nothing to fit the picture to; resizeEvent() calls this again,
    // since the history is still empty.
    if (m_image.isNull() || size().isEmpty())
        return;
    m_live = image_crop::initialView(imageSize(), QSizeF(size()), m_aspect);
    // Entry 0 is the starting view, so a history of one entry means no change was made.
    m_history.append(m_live);
    emit historyChanged(0, 0);
}

// Makes a view current and records it. With mergeWithLast the current entry is overwritten, so one
// undo takes back a whole run.
void ImageCropEditor::commit(const CropViewState &view, bool mergeWithLast)
{
    m_live = view;
    if (m_history.isEmpty())
        return;
    // A click without movement, or a zoom already at its limit, adds no step and keeps the redo
    // steps.
    if (view == m_history.at(m_index))
        return update();
    // A new change drops what could be redone: with 4 entries and m_index 1, two are kept, the new
    // view becomes the third and m_index 2.
    m_history.resize(m_index + 1);
    // Entry 0 is never overwritten, or the starting view could not be reached by undo.
    if (mergeWithLast && m_index > 0)
        m_history[m_index] = view;
    else {
        m_history.append(view);
        ++m_index;
    }
    update();
    emit historyChanged(undoCount(), redoCount());
}

void ImageCropEditor::applyView(const CropViewState &view)
{
    // Ends a wheel run, so the next wheel step gets an entry of its own.
    m_lastWasWheel = false;
    commit(view);
}

void ImageCropEditor::undo()
{
    if (undoCount() == 0)
        return;
    m_live = m_history.at(--m_index);
    // Otherwise a wheel step right after the undo could merge into, and overwrite, the entry just
    // returned to.
    m_lastWasWheel = false;
    update();
    emit historyChanged(undoCount(), redoCount());
}

void ImageCropEditor::redo()
{
    if (redoCount() == 0)
        return;
    m_live = m_history.at(++m_index);
    m_lastWasWheel = false;
    update();
    emit historyChanged(undoCount(), redoCount());
}

// In pixels of the full picture, not of the widget or the reduced copy.
QRect ImageCropEditor::cropRect() const
{
    return image_crop::cropRectInImage(m_live, imageSize());
}

// Returns either PNG bytes or an error text, with the other left empty. A circular editor yields
// the frame's whole rectangle too: the circle is only painted. PNG is lossless, so the caller's
// later encoding is the only lossy step here.
ImageCropEditor::CropResult ImageCropEditor::crop() const
{
    if (m_image.isNull())
        return {{}, ImageFormatError().what()};
    const QRect rect = cropRect();
    if (rect.isEmpty())
        return {{}, QStringLiteral("Nothing to crop")};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!m_image.copy(rect).save(&buffer, "PNG"))
        return {{}, QStringLiteral("Unable to encode the cropped image")};
    return {bytes, {}};
}

void ImageCropEditor::resizeEvent(QResizeEvent *event)
{
    if (m_image.isNull())
        return;
    // Untouched: frame the image afresh for the new size; else keep every step
    // where it was relative to the centre.
    if (m_history.size() <= 1 || !event->oldSize().isValid()) {
        startHistory();
        update();
        return;
    }
    // Half the growth on each axis: from 600x400 to 700x500 everything moves by 50, 50, while the
    // zoom stays.
    const QPointF shift =
        QPointF(event->size().width() - event->oldSize().width(), event->size().height() - event->oldSize().height())
        / 2.0;
    // Old and redo steps move as well, or undo would jump back to a place meant for the former
    // size.
    for (CropViewState &step : m_history) {
        step.frame.translate(shift);
        step.offset += shift;
    }
    // Kept apart from the history, and during a drag it is ahead of it, so it needs its own shift.
    m_live.frame.translate(shift);
    m_live.offset += shift;
    update();
}

std::optional<CropCorner> ImageCropEditor::cornerAt(QPointF point) const
{
    const QRectF frame = m_live.frame;
    const std::pair<CropCorner, QPointF> corners[] = {{CropCorner::topLeft, frame.topLeft()},
                                                      {CropCorner::topRight, frame.topRight()},
                                                      {CropCorner::bottomLeft, frame.bottomLeft()},
                                                      {CropCorner::bottomRight, frame.bottomRight()}};
    for (const auto &[corner, at] : corners)
        if (std::hypot(point.x() - at.x(), point.y() - at.y()) <= cropHandleReach)
            return corner;
    return std::nullopt;
}

void ImageCropEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressAt(event->position());
}

void ImageCropEditor::mouseMoveEvent(QMouseEvent *event)
{
    // No drag is on, so the move only chooses the cursor.
    if (m_drag == Drag::none) {
        setCursor(cornerAt(event->position()) ? Qt::SizeAllCursor : Qt::OpenHandCursor);
        return;
    }
    dragTo(event->position());
}

void ImageCropEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        finishDrag();
}

// Starts a drag for the mouse and for a single finger. Corners are tried first, since a pan may
// begin anywhere else, even outside the frame.
void ImageCropEditor::pressAt(QPointF point)
{
    if (m_history.isEmpty())
        return;
    m_lastPoint = point;
    if (const auto corner = cornerAt(point)) {
        m_drag = Drag::corner;
        m_corner = *corner;
    } else {
        m_drag = Drag::pan;
    }
}

// A corner drag uses the point itself, a pan the distance from the previous point, so m_lastPoint
// must be renewed at each move.
void ImageCropEditor::dragTo(QPointF point)
{
    if (m_drag == Drag::corner)
        m_live = image_crop::cornerDragged(m_live, imageSize(), QSizeF(size()), m_aspect, m_corner, point);
    else if (m_drag == Drag::pan)
        m_live = image_crop::panned(m_live, imageSize(), point - m_lastPoint);
    m_lastPoint = point;
    update();
}

void ImageCropEditor::finishDrag()
{
    // A release with no drag behind it, such as a press before the picture was ready, records
    // nothing.
    if (m_drag == Drag::none)
        return;
    m_drag = Drag::none;
    m_lastWasWheel = false;
    commit(m_live);
}

void ImageCropEditor::commitStep(const CropViewState &view)
{
    // The clock restarts at each step, so the limit applies to the gap between steps, not to the
    // run: steps at 0, 300 and 600 ms become one entry. It must be read before the lines below
    // reset it.
    const bool merge = m_lastWasWheel && m_wheelClock.isValid() && m_wheelClock.elapsed() < cropWheelMergeMs;
    m_lastWasWheel = true;
    m_wheelClock.start();
    commit(view, merge);
}

void ImageCropEditor::wheelEvent(QWheelEvent *event)
{
    // A wheel step in the middle of a drag would commit a half-finished view.
    if (m_history.isEmpty() || m_drag != Drag::none)
        return;
    // Zero for a purely horizontal scroll, which has no use here.
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // A run of wheel steps is one change of the history.
    commitStep(
        image_crop::zoomed(m_live, imageSize(), QSizeF(size()), image_crop::wheelZoomFactor(delta), event->position()));
    event->accept();
}

bool ImageCropEditor::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touchEvent = static_cast<QTouchEvent *>(event);
        // A touchpad's fingers are not on the picture: it speaks through the wheel and native gestures.
        if (touchEvent->device() && touchEvent->device()->type() == QInputDevice::DeviceType::TouchPad)
            return QWidget::event(event);
        touch(touchEvent);
        // Qt turns touches nobody accepts into mouse events, which would then drag the view a
        // second time.
        event->accept();
        return true;
    }
    case QEvent::NativeGesture:
        nativeGesture(static_cast<QNativeGestureEvent *>(event));
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

// From the first finger down to the last one up, all changes gather in m_live and become one undo
// step.
void ImageCropEditor::touch(QTouchEvent *event)
{
    if (m_history.isEmpty())
        return;
    if (event->type() == QEvent::TouchCancel) {
        // The system took the touch back: the view returns to the last finished change.
        m_drag = Drag::none;
        m_live = m_history.at(m_index);
        update();
        return;
    }
    // A finger lifted in this event is still listed, so it is left out before counting.
    QList<QPointF> down;
    for (const QEventPoint &point : event->points())
        if (point.state() != QEventPoint::Released)
            down.append(point.position());
    if (down.isEmpty()) {
        finishDrag();
        return;
    }
    if (down.size() >= 2) {
        // Two fingers: the image follows their middle and scales with their distance.
        const QPointF centre = (down.at(0) + down.at(1)) / 2;
        const double span = QLineF(down.at(0), down.at(1)).length();
        // The first event with two fingers only stores their middle and distance; later ones
        // compare with these. A distance going from 100 to 120 zooms by 1.2 around the middle.
        if (m_drag == Drag::pinch) {
            m_live = image_crop::panned(m_live, imageSize(), centre - m_lastPoint);
            // Nearly touching fingers would give a huge or zero factor.
            if (m_lastSpan > 1 && span > 1)
                m_live = image_crop::zoomed(m_live, imageSize(), QSizeF(size()), span / m_lastSpan, centre);
            update();
        }
        m_drag = Drag::pinch;
        m_lastPoint = centre;
        m_lastSpan = span;
        return;
    }
    // One finger: a mouse drag, or the pan goes on with the finger that stayed.
    if (m_drag == Drag::none) {
        pressAt(down.first());
    } else if (m_drag == Drag::pinch) {
        m_drag = Drag::pan;
        // The stored point was the middle of two fingers; measuring from it would make the picture
        // jump when one is lifted.
        m_lastPoint = down.first();
    } else {
        dragTo(down.first());
    }
}

// Handles touchpad pinches and pans. Between a begin and an end event the view changes live and is
// committed once; without a begin, each event is committed like a wheel step.
void ImageCropEditor::nativeGesture(QNativeGestureEvent *event)
{
    if (m_history.isEmpty() || (m_drag != Drag::none && m_drag != Drag::pinch))
        return;
    CropViewState next = m_live;
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        m_nativeGesture = true;
        return;
    case Qt::EndNativeGesture:
        // An end without its begin has nothing to commit.
        if (m_nativeGesture) {
            m_nativeGesture = false;
            m_lastWasWheel = false;
            commit(m_live);
        }
        return;
    // The floor of 0.05 keeps the factor positive: a value of -1.2 would otherwise give -0.2.
    case Qt::ZoomNativeGesture:
        // The value is the change of scale since the last event: 0.1 is ten percent larger.
        next = image_crop::zoomed(m_live, imageSize(), QSizeF(size()), std::max(0.05, 1.0 + event->value()),
                                  event->position());
        break;
    case Qt::PanNativeGesture:
        next = image_crop::panned(m_live, imageSize(), event->delta());
        break;
    default:
        return;
    }
    if (m_nativeGesture) {
        m_live = next;
        update();
    } else {
        // Shares the wheel's time limit, so a quick series still makes a single undo step.
        commitStep(next);
    }
}

void ImageCropEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(outline);
    painter.fillRect(rect(), QColor::fromRgba(cropEditorBackground));

    // After a failed load only the background is left.
    if (m_loading || m_history.isEmpty()) {
        if (m_loading) {
            const QRectF ring(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32);
            painter.setPen(QPen(QColor::fromRgba(theme::cropEditorSpinner), 3, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arcs in sixteenths of a degree: from twelve o'clock, three quarters of a
            // circle clockwise.
            painter.drawArc(ring, 90 * 16, -270 * 16);
        }
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target rectangle comes from the full picture's size, so the reduced copy lands in the
    // same place.
    painter.drawImage(image_crop::imageRectInView(m_live, imageSize()), m_shown);

    const QRectF frame = m_live.frame;
    QPainterPath window;
    if (m_circular)
        window.addEllipse(frame);
    else
        window.addRoundedRect(frame, 8, 8);
    QPainterPath shade;
    shade.addRect(QRectF(rect()));
    // Darkens everything but the window. It is painted over the picture and before the outline and
    // brackets, which stay bright.
    painter.fillPath(shade.subtracted(window), QColor::fromRgba(theme::cropEditorShade));

    painter.setPen(QPen(QColor::fromRgba(theme::cropEditorFrame), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(window);
    // Corner handles: short white brackets on the frame's bounding box.
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // A third of the shorter side, at most 18, so the brackets of one side never meet: a 30x60
    // frame gets arms of 10.
    const double arm = std::min(18.0, std::min(frame.width(), frame.height()) / 3);
    const QPointF corners[] = {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()};
    for (const QPointF &corner : corners) {
        // Each arm points into the frame: right from a left corner, left from a right one, and
        // likewise down or up.
        const double dx = corner.x() == frame.left() ? arm : -arm;
        const double dy = corner.y() == frame.top() ? arm : -arm;
        painter.drawLine(corner, corner + QPointF(dx, 0));
        painter.drawLine(corner, corner + QPointF(0, dy));
    }
}

} // namespace velmoro
