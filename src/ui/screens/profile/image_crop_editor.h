#pragma once
// The crop editor: the picked image under a frame of a fixed ratio. The
// frame's corners drag; the image pans with the mouse, one finger or two, and
// zooms with the wheel, a pinch or the touchpad's zoom. Every finished change
// is a step of an undo history.

#include "ui/screens/profile/image_crop_geometry.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QWidget>

#include <optional>

class QNativeGestureEvent;
class QTouchEvent;

namespace velmoro {

class ImageCropEditor : public QWidget {
    Q_OBJECT
public:
    struct CropResult {
        QByteArray bytes; // PNG of the framed part, when it worked
        QString error;    // the cause otherwise
    };

    ImageCropEditor(double aspectRatio, bool circular, QWidget *parent = nullptr);

    // Reads the image on the next turn (a spinner meanwhile) and starts a new history.
    void setImage(const QByteArray &bytes);
    bool isLoading() const { return m_loading; }
    const QImage &image() const { return m_image; }

    int undoCount() const { return m_history.isEmpty() ? 0 : m_index; }
    int redoCount() const { return m_history.isEmpty() ? 0 : int(m_history.size()) - 1 - m_index; }
    void undo();
    void redo();

    CropViewState view() const { return m_live; }
    // Replaces the view as one finished change (tests, keyboard).
    void applyView(const CropViewState &view);
    QRect cropRect() const;
    CropResult crop() const;

signals:
    void historyChanged(int undoCount, int redoCount);
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    enum class Drag { none, pan, corner, pinch };
    void pressAt(QPointF point);
    void dragTo(QPointF point);
    void finishDrag();
    void touch(QTouchEvent *event);
    void nativeGesture(QNativeGestureEvent *event);
    // A zoom or pan outside a drag: steps close together make one change, like the wheel's.
    void commitStep(const CropViewState &view);
    void readImage();
    void startHistory();
    void commit(const CropViewState &view, bool mergeWithLast = false);
    std::optional<CropCorner> cornerAt(QPointF point) const;
    QSizeF imageSize() const { return QSizeF(m_image.size()); }

    double m_aspect;
    bool m_circular;
    QByteArray m_pending;
    bool m_loading = false;
    int m_loadSerial = 0;
    QImage m_image;
    QImage m_shown; // at most a few thousand pixels wide, for drawing
    QList<CropViewState> m_history;
    int m_index = 0;
    CropViewState m_live;
    Drag m_drag = Drag::none;
    CropCorner m_corner = CropCorner::topLeft;
    QPointF m_lastPoint;
    double m_lastSpan = 0; // the distance of the two fingers of a pinch
    bool m_nativeGesture = false;
    bool m_lastWasWheel = false;
    QElapsedTimer m_wheelClock;
};

} // namespace velmoro
