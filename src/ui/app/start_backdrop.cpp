/*
 * Draws the shared look of the start screens and supplies helpers to lay it out. The backdrop
 * shades the picture its base class paints, and the card paints a translucent rounded panel over
 * that. The logo rescales its picture to a requested width, while the spinner's animation runs
 * between its show and hide events.
 */
#include "ui/app/start_backdrop.h"

#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_colours.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmoro {

StartBackdrop::StartBackdrop(QWidget *parent)
    : AuthBackground(parent)
{}

void StartBackdrop::paintEvent(QPaintEvent *event)
{
    // The base paints first, so the gradient lies over its picture; its painting must also be over
    // before another painter opens on this widget.
    AuthBackground::paintEvent(event);
    QPainter painter(this);
    const QRectF area = rect();
    QLinearGradient darken(area.topLeft(), area.bottomLeft());
    darken.setColorAt(0.0, QColor::fromRgba(theme::startShadeTop));
    darken.setColorAt(1.0, QColor::fromRgba(theme::startShadeBottom));
    painter.fillRect(area, darken);
}

StartCard::StartCard(int maxWidth, QWidget *parent)
    : QFrame(parent)
{
    // A fixed width lets the wrapped texts inside take the height they need;
    // the launcher window is never narrower than the widest card.
    setFixedWidth(maxWidth);
    // Leaves the corners outside the rounded shape unpainted, so the backdrop shows there.
    setAttribute(Qt::WA_TranslucentBackground);
}

void StartCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel edge inside the widget: on a 420 wide card the
    // outline runs from 0.5 to 419.5.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    painter.fillPath(shape, QColor::fromRgba(theme::startCardFill));
    painter.setPen(QPen(QColor::fromRgba(theme::startCardEdge), 1));
    painter.drawPath(shape);
}

StartTextLogo::StartTextLogo(int width, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("auth_logo"));
    setAlignment(Qt::AlignCenter);
    setLogoWidth(width);
}

void StartTextLogo::setLogoWidth(int width)
{
    // Saves a rescale when nothing changes. The pixmap test still lets the first call through if
    // the new widget already has that width.
    if (this->width() == width && pixmap().width() > 0)
        return;
    const QImage logo = artwork::image(artwork::logo);
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels to stay sharp: width 156 at ratio 1.5 gives a 234 pixel picture,
    // shown at 156.
    QPixmap picture = QPixmap::fromImage(logo.scaledToWidth(qRound(width * ratio), Qt::SmoothTransformation));
    picture.setDevicePixelRatio(ratio);
    setPixmap(picture);
    setFixedSize(width, artwork::heightForWidth(logo, width));
}

StartSpinner::StartSpinner(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("auth_progress_spinner"));
    setFixedSize(36, 36);
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toInt();
        update();
    });
}

void StartSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt counts sixteenths of a degree, counterclockwise. The negated start turns the arc
    // clockwise, and its 270 degree span leaves a quarter open.
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

void StartSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void StartSpinner::hideEvent(QHideEvent *event)
{
    // A hidden spinner needs no timer ticks or repaints.
    m_turn->stop();
    QWidget::hideEvent(event);
}

void addCentredStartCard(QVBoxLayout *column, StartCard *card)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(card);
    row->addStretch();
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
}

QLabel *makeStartText(const QString &objectName, int pointSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, bold ? QColor(Qt::white) : QColor::fromRgba(theme::startSoftText));
    label->setPalette(colours);
    return label;
}

} // namespace velmoro
