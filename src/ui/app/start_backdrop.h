#pragma once
// The look of the two start screens: the sign-in pictures under a darkening
// gradient, a translucent card, the logo and a spinner.

#include "ui/widgets/auth_scaffold.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

class QVBoxLayout;
class QVariantAnimation;

namespace velmoro {

// The width from which the start screens use their large layout.
inline constexpr int startWideLayoutWidth = 920;

// The sign-in picture for the width (covering, on a near-black colour) under a darkening gradient.
class StartBackdrop : public AuthBackground {
    Q_OBJECT
public:
    explicit StartBackdrop(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A rounded, translucent dark card `maxWidth` wide.
class StartCard : public QFrame {
    Q_OBJECT
public:
    explicit StartCard(int maxWidth, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The logo picture, sized to a given width.
class StartTextLogo : public QLabel {
    Q_OBJECT
public:
    explicit StartTextLogo(int width, QWidget *parent = nullptr);
    void setLogoWidth(int width);
};

// A white arc turning for as long as it is shown.
class StartSpinner : public QWidget {
    Q_OBJECT
public:
    explicit StartSpinner(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_turn;
    int m_angle = 0;
};

// Puts the card in the middle of `column`, between stretches on all sides, so
// that its wrapped texts are measured at the card's own width.
void addCentredStartCard(QVBoxLayout *column, StartCard *card);

// A label for texts from outside or from the catalogue: plain text, wrapped, centred.
QLabel *makeStartText(const QString &objectName, int pointSize, bool bold, QWidget *parent);

} // namespace velmoro
