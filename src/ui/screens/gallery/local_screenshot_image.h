#pragma once
// A screenshot file drawn from the local screenshots folder. Files are decoded
// off the UI thread, no wider than asked, and kept in one bounded cache keyed
// by the file's identity (path, modification time, size), so a changed file is
// read again. A file that is gone or cannot be decoded shows a broken-image icon.

#include "core/models/game_screenshot.h"
#include "ui/theme/launcher_colours.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

namespace velmoro {

class LocalScreenshotImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, contain };

    explicit LocalScreenshotImage(QWidget *parent = nullptr);

    // An empty path shows the broken-image icon and reads nothing.
    void setShot(const QString &path, const QString &imageKey, std::optional<int> decodeWidth);
    void setFit(Fit fit)
    {
        m_fit = fit;
        update();
    }
    void setRadius(qreal radius)
    {
        m_radius = radius;
        update();
    }
    void setBackground(const QColor &colour)
    {
        m_background = colour;
        update();
    }
    void setBrokenIconSize(int size)
    {
        m_brokenSize = size;
        update();
    }

    // Pan and zoom (the viewer's image area); off by default.
    void setInteractive(bool interactive) { m_interactive = interactive; }
    double zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    void setZoom(double zoom);
    void resetView();

    const QString &imageKey() const { return m_key; }
    std::optional<int> decodeWidth() const { return m_decodeWidth; }
    bool broken() const { return m_broken; }
    bool loaded() const { return !m_image.isNull(); }
    QSize loadedSize() const { return m_image.size(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void fetch();

    QString m_path;
    QString m_key;
    std::optional<int> m_decodeWidth;
    QImage m_image;
    bool m_broken = false;
    Fit m_fit = Fit::cover;
    qreal m_radius = 0;
    QColor m_background = QColor(theme::galleryImagePlaceholder);
    int m_brokenSize = 38;
    bool m_interactive = false;
    double m_zoom = 1.0;
    QPointF m_pan;
    QPointF m_pressAt;
    QPointF m_panAtPress;
    bool m_pressed = false;
    bool m_dragged = false;
};

namespace local_screenshot_image {
// Decodes one file at most `width` wide (full size when none); null on any failure.
QImage decode(const QString &path, std::optional<int> width);
// Draws the grey broken-image icon centred in the box.
void paintBrokenIcon(QPainter &painter, const QRectF &box, int size, const QColor &colour);
} // namespace local_screenshot_image

} // namespace velmoro
