#pragma once
// A coloured action button of the game page's head; a spinner replaces its
// icon while its launch runs.

#include <QColor>
#include <QPushButton>
#include <QTimer>

namespace velmoro {

class GameActionButton : public QPushButton {
public:
    enum class Glyph { play, heart, heartFilled, settings, edit };

    GameActionButton(QColor colour, QWidget *parent);

    // The narrow form's buttons: 48 high, 10 px padding, a 13 px label.
    void setCompact(bool compact);
    void setGlyph(Glyph glyph);
    void setSpinning(bool spinning);
    bool spinning() const { return property("spinning").toBool(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void drawGlyph(QPainter &p, const QRectF &r, const QColor &ink) const;

    QColor m_colour;
    bool m_compact = false;
    Glyph m_glyph = Glyph::play;
    QTimer m_spin;
    int m_angle = 0;
};

} // namespace velmoro
