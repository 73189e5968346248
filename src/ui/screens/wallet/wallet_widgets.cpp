/*
 * Draws the coin, spinner, button, package and card widgets the wallet's top-up forms are built
 * from. An owner pushes ready-made texts and flags in through the setState methods or setBusy, and
 * the widgets only store and paint them. The package widgets keep no package and decide nothing
 * about selection. What flows back is a click, or a refreshRequested signal from the two cards
 * that hold a refresh button. Geometry is worked out again on each paint from the current size, so
 * a resize needs no extra bookkeeping.
 */
#include "ui/screens/wallet/wallet_widgets.h"

#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoro {

namespace {

// Step time shared by the ring and the busy button, so both tick at the same rate. The button
// turns 8 degrees a step, so a full turn takes 45 steps, or 720 ms.
constexpr int walletSpinStepMs = 16;

// Callers pass a width with their margins already taken off, which can fall below zero in a narrow
// widget; it is raised to zero here so they need not check.
QString walletElided(const QFont &font, const QString &text, int width)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

} // namespace

// ---- coin and spinners ----------------------------------------------------------------

WalletCoin::WalletCoin(int side, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
}

void WalletCoin::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    wallet_paint::coin(painter, rect());
}

// Timing and angle are left to the BusyRing base; only the drawing is supplied here. The colour is
// captured by value because the callback runs long after the constructor's arguments are gone.
WalletSpinner::WalletSpinner(int side, QColor colour, QWidget *parent)
    : theme::BusyRing(
        8, walletSpinStepMs,
        [colour](QPainter &painter, const QRect &area, int angle) {
            // The stroke is a tenth of the width but at least 2: a side of 18 would give 1.8 and
            // gets 2, a side of 42 gets 4.2.
            wallet_paint::spinner(painter, area, angle, colour, std::max(2.0, area.width() / 10.0));
        },
        parent)
{
    setFixedSize(side, side);
}

WalletBusyButton::WalletBusyButton(QRgb fill, QWidget *parent)
    : QPushButton(parent)
    , m_fill(fill)
{
    setCursor(Qt::PointingHandCursor);
    setFont(theme::launcherFont(16, QFont::Bold));
}

// Changes only the flag, the timer and the look. Enabling or disabling the button stays with the
// caller, since a busy button that is still enabled goes on emitting clicks.
void WalletBusyButton::setBusy(bool busy)
{
    // Repeated calls with the same value must not touch a running timer, so owners can call this
    // on every state update.
    if (m_busy == busy)
        return;
    m_busy = busy;
    theme::setSpinTimer(*this, m_timer, busy, walletSpinStepMs);
    update();
}

void WalletBusyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(m_fill);
    // A disabled button turns to the disabled fill only when it is not busy. One that is disabled
    // because work is running keeps its own colour behind the white spinner.
    if (!isEnabled() && !m_busy)
        fill = QColor::fromRgba(theme::walletDisabledFill);
    else if (isDown())
        fill = fill.darker(112);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 14, 14);
    if (m_busy) {
        // A 22 by 22 box in the middle: on a button of 200 by 48 its corner lies at (89, 13).
        const QRectF box(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22);
        wallet_paint::spinner(painter, box, m_angle, Qt::white);
        // The spinner takes the place of the label, so the text must not be drawn as well.
        return;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, walletElided(font(), text(), width() - 24));
}

void WalletBusyButton::timerEvent(QTimerEvent *)
{
    // Wraps before 360: after 352 comes 0, so the angle stays within 0 to 359 however long the
    // button is busy.
    m_angle = (m_angle + 8) % 360;
    update();
}

// ---- the dialog's package row ------------------------------------------------------------

TopUpPackageRow::TopUpPackageRow(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(70);
}

// Takes everything the row shows in one call and repaints. The pill width comes from outside, so
// rows given the same value get price pills that line up at the right edge.
void TopUpPackageRow::setState(const LauncherTopUpPackage &package, const QString &priceLabel, bool selected,
                               bool recommended, const QString &recommendedText, int pillWidth)
{
    m_amount = QString::number(package.amount());
    m_price = priceLabel;
    m_selected = selected;
    m_recommended = recommended;
    m_tag = recommendedText;
    m_pillWidth = pillWidth;
    // The texts are painted by hand and not set as the button's text, so a screen reader would
    // find nothing without this name. An amount of 500 reads as "500 ORMELS, " followed by the
    // price.
    setAccessibleName(m_amount + QStringLiteral(" ORMELS, ") + m_price);
    update();
}

void TopUpPackageRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::walletCardFill));
    painter.drawRoundedRect(rect(), 16, 16);

    // The requested pill width is capped at half the row, with the cap itself no lower than 60. In
    // a row 300 wide a request for 180 becomes 150; in one 100 wide the cap is 60.
    const int pillWidth = std::min(m_pillWidth, std::max(60, width() / 2));
    const QRectF pill(width() - 14 - pillWidth, (height() - 40) / 2.0, pillWidth, 40);
    wallet_paint::coin(painter, QRectF(16, (height() - 30) / 2.0, 30, 30));

    const QFont amountFont = theme::launcherFont(22, QFont::Black);
    painter.setFont(amountFont);
    painter.setPen(QColor::fromRgba(theme::walletDarkText));
    const int textLeft = 16 + 30 + 12;
    // Space between the coin and the pill, less a gap of 12. With a row of 400 and a pill of 110
    // the pill starts at 276, the text at 58, and 206 remain. In a very narrow row this can be
    // negative, hence the clamp on the text rectangle below.
    const int room = int(pill.left()) - 12 - textLeft;
    const int amountWidth = std::min(room, QFontMetrics(amountFont).horizontalAdvance(m_amount));
    painter.drawText(QRect(textLeft, 0, std::max(0, amountWidth), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     walletElided(amountFont, m_amount, room));
    // The tag needs a gap of 10 and padding of 16 before any text fits, so it is dropped when 30
    // or less is left beside the amount. With room 206 and an amount 50 wide, 130 remain for the
    // tag's text. A negative room makes the amount equally negative, the difference is 0, and no
    // tag is drawn.
    if (m_recommended && room - amountWidth > 30) {
        const QFont tagFont = theme::launcherFont(12, QFont::DemiBold);
        const int tagRoom = room - amountWidth - 10 - 16;
        const QString tag = walletElided(tagFont, m_tag, tagRoom);
        const int tagWidth = QFontMetrics(tagFont).horizontalAdvance(tag) + 16;
        const QRectF tagBox(textLeft + amountWidth + 10, (height() - 22) / 2.0, tagWidth, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(theme::walletPillFill));
        painter.drawRoundedRect(tagBox, 11, 11);
        painter.setFont(tagFont);
        painter.setPen(QColor::fromRgba(theme::walletMutedText));
        painter.drawText(tagBox, Qt::AlignCenter, tag);
    }

    painter.setPen(Qt::NoPen);
    // The pill alone shows the selection in this row; fill and text colour have to change together
    // to keep the price readable.
    painter.setBrush(m_selected ? QColor::fromRgba(theme::brandBlue) : QColor::fromRgba(theme::walletPillFill));
    painter.drawRoundedRect(pill, 20, 20);
    const QFont priceFont = theme::launcherFont(15, QFont::Bold);
    painter.setFont(priceFont);
    painter.setPen(m_selected ? QColor(Qt::white) : QColor::fromRgba(theme::walletDarkText));
    painter.drawText(pill, Qt::AlignCenter, walletElided(priceFont, m_price, int(pill.width()) - 12));
}

// ---- the page's package card -----------------------------------------------------------

MobileTopUpPackageCard::MobileTopUpPackageCard(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The height is fixed because the painting uses fixed offsets: the coin spans 16 to 62, the
    // amount and unit end at 112, and the pill, placed from the bottom edge, spans 126 to 162.
    // Only the width is free to grow.
    setFixedHeight(174);
    setMinimumWidth(100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MobileTopUpPackageCard::setState(const LauncherTopUpPackage &package, const QString &priceLabel, bool selected,
                                      bool recommended, const QString &recommendedText)
{
    m_amount = QString::number(package.amount());
    m_price = priceLabel;
    m_selected = selected;
    m_recommended = recommended;
    // Upper-cased once here, so the elision and width measurements in paintEvent work on the text
    // that is really drawn.
    m_tag = recommendedText.toUpper();
    setAccessibleName(m_amount + QStringLiteral(" ORMELS, ") + m_price);
    update();
}

void MobileTopUpPackageCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = m_selected ? 2 : 1;
    // A pen is centred on its path, so the rectangle is moved in by half the border, 1 for a
    // selected card and 0.5 otherwise. Without this the outer half of the outline would be cut off
    // at the widget's edge.
    const QRectF card = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(
        QPen(m_selected ? QColor::fromRgba(theme::walletAccent) : QColor::fromRgba(theme::walletCardBorder), border));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, 18, 18);

    wallet_paint::coin(painter, QRectF((width() - 46) / 2.0, 16, 46, 46));
    const QFont amountFont = theme::launcherFont(24, QFont::Black);
    painter.setFont(amountFont);
    painter.setPen(QColor::fromRgba(theme::walletDarkText));
    painter.drawText(QRect(8, 66, width() - 16, 32), Qt::AlignCenter, walletElided(amountFont, m_amount, width() - 16));
    painter.setFont(theme::launcherFont(11, QFont::Bold));
    painter.setPen(QColor::fromRgba(theme::walletMutedText));
    painter.drawText(QRect(8, 96, width() - 16, 16), Qt::AlignCenter, QStringLiteral("ORMELS"));

    const QRectF pill(12, height() - 12 - 36, width() - 24, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? QColor::fromRgba(theme::walletAccent) : QColor::fromRgba(theme::walletCardFill));
    painter.drawRoundedRect(pill, 18, 18);
    const QFont priceFont = theme::launcherFont(14, QFont::Bold);
    painter.setFont(priceFont);
    painter.setPen(m_selected ? QColor(Qt::white) : QColor::fromRgba(theme::walletDarkText));
    painter.drawText(pill, Qt::AlignCenter, walletElided(priceFont, m_price, int(pill.width()) - 12));

    // Drawn last so that it covers the card's border in the corner.
    if (m_recommended) {
        // Over the top-right corner, only its lower-left corner rounded.
        const QFont tagFont = theme::launcherFont(10, QFont::Black);
        // The text may take the width less 40 and the padding adds 18, which leaves at least 22
        // free on the left. A card 100 wide allows 60 of text and a tag of 78.
        const QString tag = walletElided(tagFont, m_tag, width() - 40);
        const double tagWidth = QFontMetrics(tagFont).horizontalAdvance(tag) + 18;
        const QRectF tagBox(width() - tagWidth, 0, tagWidth, 22);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 18, 18);
        // The tag's shape has a square top-right corner; clipping to the card's outline rounds it
        // to match. The clip stays on the painter, so anything drawn after this point is cut to it
        // too.
        painter.setClipPath(clip);
        QPainterPath shape;
        shape.moveTo(tagBox.topLeft());
        shape.lineTo(tagBox.topRight());
        shape.lineTo(tagBox.bottomRight());
        // Stops 10 short of the lower-left corner; the curve that follows uses that corner as its
        // control point and ends 10 above it.
        shape.lineTo(tagBox.left() + 10, tagBox.bottom());
        shape.quadTo(tagBox.bottomLeft(), QPointF(tagBox.left(), tagBox.bottom() - 10));
        shape.closeSubpath();
        painter.fillPath(shape, QColor::fromRgba(theme::walletAccent));
        painter.setFont(tagFont);
        painter.setPen(Qt::white);
        painter.drawText(tagBox, Qt::AlignCenter, tag);
    }
}

// ---- wallet card and empty card --------------------------------------------------------------

MobileWalletCard::MobileWalletCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mobile_wallet_card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 16, 18);
    column->setSpacing(10);
    m_caption = new QLabel(this);
    m_caption->setFont(theme::launcherFont(14, QFont::DemiBold));
    m_caption->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::walletBalanceCaption).name()));
    column->addWidget(m_caption);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new WalletCoin(42, this));
    m_balance = new QLabel(this);
    m_balance->setObjectName(QStringLiteral("mobile_wallet_balance"));
    // The balance arrives as a ready string and is shown literally, with no markup interpreted.
    m_balance->setTextFormat(Qt::PlainText);
    m_balance->setFont(theme::launcherFont(32, QFont::Black));
    m_balance->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(m_balance);
    m_unit = new QLabel(QStringLiteral("ORMELS"), this);
    m_unit->setFont(theme::launcherFont(13, QFont::Bold));
    // The top padding pushes the small unit down, nearer the foot of the much larger balance
    // digits beside it.
    m_unit->setStyleSheet(
        QStringLiteral("color: %1; padding-top: 10px;").arg(QColor(theme::walletBalanceCaption).name()));
    row->addWidget(m_unit);
    row->addStretch(1);
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("mobile_wallet_refresh"));
    m_refresh->setFixedSize(40, 40);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setIcon(wallet_paint::glyphIcon(WalletGlyph::refresh, Qt::white, 20));
    // These two colours are written with their alpha part; the plain name() used for the text
    // colours would drop it and make a translucent fill opaque.
    m_refresh->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 20px; }"
                                            "QPushButton:hover { background: %2; }")
                                 .arg(QColor::fromRgba(theme::walletBalanceButton).name(QColor::HexArgb),
                                      QColor::fromRgba(theme::walletBalanceButtonHover).name(QColor::HexArgb)));
    // A layout inside the button keeps the spinner centred over the place where the icon is drawn.
    auto *spinnerBox = new QHBoxLayout(m_refresh);
    spinnerBox->setContentsMargins(0, 0, 0, 0);
    m_spinner = new WalletSpinner(18, Qt::white, m_refresh);
    spinnerBox->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinner->hide();
    // The card loads nothing itself. It passes the click on, and the owner reports progress back
    // through setState.
    connect(m_refresh, &QPushButton::clicked, this, &MobileWalletCard::refreshRequested);
    row->addWidget(m_refresh);
    column->addLayout(row);
}

// The caption and balance are replaced in every state, so a caller that wants the old balance to
// stay visible during a load has to pass it again.
void MobileWalletCard::setState(const QString &caption, const QString &balance, bool loading,
                                const QString &refreshText)
{
    m_caption->setText(caption);
    m_balance->setText(balance);
    m_refresh->setToolTip(refreshText);
    m_refresh->setEnabled(!loading);
    // The icon is taken away while loading because the spinner occupies the same spot; the
    // disabled button also keeps a second request from being clicked meanwhile.
    m_refresh->setIcon(loading ? QIcon() : wallet_paint::glyphIcon(WalletGlyph::refresh, Qt::white, 20));
    m_spinner->setVisible(loading);
}

void MobileWalletCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Runs from the top-left to the bottom-right corner of the current size, so the end colour
    // lands in the corner at any width.
    QLinearGradient fill(0, 0, width(), height());
    fill.setColorAt(0, QColor::fromRgba(theme::walletBalanceCardStart));
    fill.setColorAt(1, QColor::fromRgba(theme::walletBalanceCardEnd));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 20, 20);
}

// Message and button label stay blank until the first setState call, which supplies both already
// translated or formatted by the caller.
MobileStoreEmpty::MobileStoreEmpty(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mobile_store_empty"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 22);
    column->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        wallet_paint::glyphIcon(WalletGlyph::storefront, QColor::fromRgba(theme::walletMutedText), 40).pixmap(40));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("mobile_store_empty_message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(theme::launcherFont(15, QFont::DemiBold));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::walletMessageText).name()));
    column->addWidget(m_message);
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("mobile_store_refresh"));
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setMinimumHeight(40);
    m_refresh->setIcon(wallet_paint::glyphIcon(WalletGlyph::refresh, QColor::fromRgba(theme::walletAccent), 18));
    // The one argument fills both %1 places, so text and border share the accent colour. The
    // radius of 20 is half the minimum height of 40, which gives the button round ends.
    m_refresh->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                            " border-radius: 20px; padding: 0 18px; font-weight: 700; }")
                                 .arg(QColor(theme::walletAccent).name()));
    connect(m_refresh, &QPushButton::clicked, this, &MobileStoreEmpty::refreshRequested);
    column->addWidget(m_refresh, 0, Qt::AlignHCenter);
}

void MobileStoreEmpty::setState(const QString &message, const QString &refreshText)
{
    m_message->setText(message);
    m_refresh->setText(refreshText);
}

void MobileStoreEmpty::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), 18, 18);
}

} // namespace velmoro
