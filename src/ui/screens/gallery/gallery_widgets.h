#pragma once
// Small drawn pieces the gallery, its viewer and the game page's strip share.

#include "ui/theme/launcher_colours.h"
#include <QAbstractButton>

#include <QColor>

class QLabel;
class QPainter;

namespace velmoro {

enum class GalleryGlyph { close, chevronLeft, chevronRight, expand, collections, gamepad, refresh, error, chevronDown };

namespace gallery_widgets {
void paintGlyph(QPainter &painter, const QRectF &box, GalleryGlyph glyph, const QColor &colour);
// A one-line plain-text label of a pixel size and weight.
QLabel *label(const QString &text, int pixelSize, int weight, const QColor &colour, QWidget *parent);
} // namespace gallery_widgets

// An icon button: the glyph centred; `disabledColour` when disabled; a spinner while busy.
class GalleryIconButton : public QAbstractButton {
    Q_OBJECT
public:
    GalleryIconButton(GalleryGlyph glyph, int iconSize, QWidget *parent = nullptr);
    void setColours(const QColor &colour, const QColor &disabledColour);
    // A rounded white box with a light border behind the glyph (the page's toolbar style).
    void setBoxed(bool boxed);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void timerEvent(QTimerEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    GalleryGlyph m_glyph;
    int m_iconSize;
    QColor m_colour = Qt::white;
    QColor m_disabled = QColor(theme::galleryIconDisabled);
    bool m_boxed = false;
    bool m_busy = false;
    int m_spinTimer = 0;
    int m_angle = 0;
};

} // namespace velmoro
