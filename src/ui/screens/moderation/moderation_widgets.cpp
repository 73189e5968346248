#include "ui/screens/moderation/moderation_widgets.h"

#include "ui/widgets/network_image_cache.h"
#include "ui/screens/home/shell_chrome.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace velmoro {

namespace {

class ModerationIconWidget : public QWidget {
public:
    ModerationIconWidget(ModerationIcon icon, QColor colour, int side, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_colour(colour)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        moderation_widgets::paintIcon(painter, QRectF(rect()), m_icon, m_colour);
    }

private:
    ModerationIcon m_icon;
    QColor m_colour;
};

// Status and action icons; false for any other.
bool moderationPaintStateIcon(QPainter &p, ModerationIcon icon, const QColor &c)
{
    switch (icon) {
    case ModerationIcon::lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 10), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 10), QPointF(16, 10.5));
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 15.5), 1.4, 1.4);
        return true;
    case ModerationIcon::cloudOff: {
        QPainterPath cloud;
        cloud.moveTo(7, 18);
        cloud.cubicTo(3, 18, 3, 12, 7, 12);
        cloud.cubicTo(7, 6, 16, 5, 17, 11);
        cloud.cubicTo(21, 11, 22, 18, 17, 18);
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        return true;
    }
    case ModerationIcon::factCheck:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawLine(QPointF(6, 9), QPointF(11, 9));
        p.drawLine(QPointF(6, 14), QPointF(11, 14));
        p.drawPolyline(QPolygonF({QPointF(13, 12), QPointF(15, 14.5), QPointF(19, 9)}));
        return true;
    case ModerationIcon::error:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 16.5), 1.1, 1.1);
        return true;
    case ModerationIcon::refresh:
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({QPointF(15.5, 3.5), QPointF(16, 7), QPointF(12.5, 7.8)}));
        return true;
    case ModerationIcon::shield: {
        QPainterPath shield;
        shield.moveTo(12, 3);
        shield.lineTo(19.5, 6);
        shield.cubicTo(19.5, 13, 17, 18, 12, 21);
        shield.cubicTo(7, 18, 4.5, 13, 4.5, 6);
        shield.closeSubpath();
        p.drawPath(shield);
        p.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)}));
        return true;
    }
    case ModerationIcon::play: {
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
        return true;
    }
    default:
        return false;
    }
}

// The icons of a review's details and of its navigation.
void moderationPaintContentIcon(QPainter &p, ModerationIcon icon)
{
    switch (icon) {
    case ModerationIcon::person:
        p.drawEllipse(QRectF(8.5, 4, 7, 7));
        p.drawArc(QRectF(5, 13, 14, 12), 0, 180 * 16);
        break;
    case ModerationIcon::arrowForward:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case ModerationIcon::arrowBack:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
        break;
    case ModerationIcon::category:
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(17, 10), QPointF(7, 10)}));
        p.drawEllipse(QRectF(13.5, 13, 7, 7));
        p.drawRect(QRectF(3.5, 13, 7, 7));
        break;
    case ModerationIcon::photos:
        p.drawRoundedRect(QRectF(7, 3, 14, 14), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(3, 21), QPointF(17, 21)}));
        p.drawPolyline(
            QPolygonF({QPointF(9, 14), QPointF(12.5, 10), QPointF(15, 12.5), QPointF(16.5, 11), QPointF(19, 14)}));
        break;
    case ModerationIcon::translate:
        p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(12, 6)}));
        p.drawLine(QPointF(7.5, 4), QPointF(7.5, 6));
        p.drawPolyline(QPolygonF({QPointF(10, 6), QPointF(8, 11), QPointF(4, 15)}));
        p.drawLine(QPointF(6, 9), QPointF(11, 14));
        p.drawPolyline(QPolygonF({QPointF(12, 21), QPointF(16, 11), QPointF(20, 21)}));
        p.drawLine(QPointF(13.5, 17.5), QPointF(18.5, 17.5));
        break;
    case ModerationIcon::document: {
        QPainterPath page;
        page.moveTo(6, 3);
        page.lineTo(14, 3);
        page.lineTo(19, 8);
        page.lineTo(19, 21);
        page.lineTo(6, 21);
        page.closeSubpath();
        p.drawPath(page);
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        p.drawLine(QPointF(9, 13), QPointF(16, 13));
        p.drawLine(QPointF(9, 17), QPointF(16, 17));
        break;
    }
    case ModerationIcon::image:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(10, 11), QPointF(14, 15), QPointF(16, 13), QPointF(19, 17)}));
        p.drawEllipse(QPointF(15.5, 8.5), 1.5, 1.5);
        break;
    case ModerationIcon::globe:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawEllipse(QRectF(8, 3, 8, 18));
        p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
        break;
    default:
        break;
    }
}

// Icons are drawn on a 24-unit grid scaled to the box.
void moderationPaintOnGrid(QPainter &p, ModerationIcon icon, const QColor &c)
{
    QPen pen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (!moderationPaintStateIcon(p, icon, c))
        moderationPaintContentIcon(p, icon);
}

} // namespace

void moderation_widgets::paintIcon(QPainter &painter, const QRectF &box, ModerationIcon icon, const QColor &colour)
{
    if (icon == ModerationIcon::gamepad) {
        shell_chrome::paintIcon(painter, box, ShellIcon::gamepad, colour);
        return;
    }
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    moderationPaintOnGrid(painter, icon, colour);
    painter.restore();
}

QWidget *moderation_widgets::iconWidget(ModerationIcon icon, QColor colour, int side, QWidget *parent)
{
    return new ModerationIconWidget(icon, colour, side, parent);
}

QLabel *moderation_widgets::plainLabel(const QString &text, const QString &style, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setStyleSheet(style);
    return label;
}

QLabel *moderation_widgets::metaBadge(const QString &text, QRgb ink, QRgb fill, QWidget *parent)
{
    auto *badge = new QLabel(text, parent);
    badge->setTextFormat(Qt::PlainText);
    badge->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:6px;padding:5px 8px;"
                                        "font-size:11px;font-weight:800;}")
                             .arg(QColor::fromRgba(ink).name(), QColor::fromRgba(fill).name()));
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

QLabel *moderation_widgets::typeBadge(bool isNewGame, const QString &newText, const QString &updateText,
                                      QWidget *parent)
{
    return isNewGame ? metaBadge(newText, 0xFF6F3FA1, 0xFFF2E8FA, parent)
                     : metaBadge(updateText, 0xFF8A5700, 0xFFFFEEC9, parent);
}

namespace {

// A flat text button that draws its icons beside the label.
class ModerationTextButton : public QPushButton {
public:
    ModerationTextButton(const QString &text, std::optional<ModerationIcon> leading,
                         std::optional<ModerationIcon> trailing, QWidget *parent)
        : QPushButton(text, parent)
        , m_leading(leading)
        , m_trailing(trailing)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        QFont bold = font();
        bold.setPixelSize(14);
        bold.setWeight(QFont::DemiBold);
        setFont(bold);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const int icons = (m_leading ? 24 : 0) + (m_trailing ? 24 : 0);
        return {fontMetrics().horizontalAdvance(text()) + icons + 24, 36};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = isEnabled() ? QColor::fromRgba(0xFF8A4B00) : QColor::fromRgba(0xFF9A9DA6);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(0x14FF8A00));
            p.drawRoundedRect(QRectF(rect()), 18, 18);
        }
        int x = 12;
        if (m_leading) {
            moderation_widgets::paintIcon(p, QRectF(x, (height() - 18) / 2.0, 18, 18), *m_leading, ink);
            x += 24;
        }
        p.setPen(ink);
        p.setFont(font());
        const int textWidth = fontMetrics().horizontalAdvance(text());
        p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + 6;
        if (m_trailing)
            moderation_widgets::paintIcon(p, QRectF(x, (height() - 18) / 2.0, 18, 18), *m_trailing, ink);
    }

private:
    std::optional<ModerationIcon> m_leading;
    std::optional<ModerationIcon> m_trailing;
};

} // namespace

QPushButton *moderation_widgets::textButton(const QString &text, std::optional<ModerationIcon> leading,
                                            std::optional<ModerationIcon> trailing, QWidget *parent)
{
    return new ModerationTextButton(text, leading, trailing, parent);
}

// ---- network image ------------------------------------------------------------------

ModerationNetworkImage::ModerationNetworkImage(NetworkImageCache *images, const std::optional<QString> &url, int radius,
                                               QWidget *parent)
    : QWidget(parent)
    , m_images(images)
    , m_url(url.value_or(QString()).trimmed())
    , m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_images && !m_url.isEmpty()) {
        connect(m_images, &NetworkImageCache::imageReady, this, [this](const QString &ready) {
            if (ready == m_url)
                update();
        });
    }
}

bool ModerationNetworkImage::showsFallback() const
{
    return m_url.isEmpty() || !m_images || m_images->failed(m_url);
}

bool ModerationNetworkImage::showsPicture() const
{
    return !showsFallback()
           && !m_images->image(m_url, NetworkImageCache::decodeWidth(width(), devicePixelRatioF())).isNull();
}

void ModerationNetworkImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.setClipPath(clip);
    QImage picture;
    if (!showsFallback())
        picture = m_images->image(m_url, NetworkImageCache::decodeWidth(width(), devicePixelRatioF()));
    if (picture.isNull()) {
        p.fillRect(rect(), QColor::fromRgba(0xFFE8E9ED));
        const qreal side = qMin(width(), height()) * 0.42;
        moderation_widgets::paintIcon(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                                      ModerationIcon::gamepad, QColor::fromRgba(0xFF9A9DA6));
        return;
    }
    // Scaled to cover the box, centred.
    const QSizeF source = picture.size();
    const qreal scale = qMax(width() / source.width(), height() / source.height());
    const QSizeF cut(width() / scale, height() / scale);
    const QRectF from((source.width() - cut.width()) / 2, (source.height() - cut.height()) / 2, cut.width(),
                      cut.height());
    p.drawImage(QRectF(rect()), picture, from);
}

// ---- message card ---------------------------------------------------------------------

ModerationMessageCard::ModerationMessageCard(ModerationIcon icon, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("moderation_message_card"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#moderation_message_card{background:white;border:1px solid #E1E3E8;"
                                 "border-radius:8px;}"));
    setMinimumHeight(260);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    auto *iconRow = new QHBoxLayout;
    iconRow->addStretch(1);
    iconRow->addWidget(moderation_widgets::iconWidget(icon, QColor::fromRgba(0xFF8A8D96), 44, this));
    iconRow->addStretch(1);
    column->addLayout(iconRow);
    column->addSpacing(14);
    m_title = moderation_widgets::plainLabel({},
                                             QStringLiteral("font-size:18px;font-weight:700;color:#252730;"
                                                            "border:none;background:transparent;"),
                                             this);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_message = moderation_widgets::plainLabel({},
                                               QStringLiteral("color:#6B6E78;font-size:14px;border:none;"
                                                              "background:transparent;"),
                                               this);
    m_message->setAlignment(Qt::AlignCenter);
    column->addSpacing(8);
    column->addWidget(m_message);
    m_button = new QPushButton(this);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(
        QStringLiteral("QPushButton{border:1px solid #C9CCD4;border-radius:18px;"
                       "padding:8px 18px;min-height:20px;background:white;color:#252730;font-weight:600;}"
                       "QPushButton:hover{background:#F4F5F7;}"));
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_button);
    buttonRow->addStretch(1);
    column->addSpacing(16);
    column->addLayout(buttonRow);
    column->addStretch(1);
}

void ModerationMessageCard::setTexts(const QString &title, const std::optional<QString> &message,
                                     const std::optional<QString> &buttonLabel, std::function<void()> action)
{
    m_title->setText(title);
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    m_action = std::move(action);
    const bool button = buttonLabel.has_value() && m_action;
    m_button->setText(buttonLabel.value_or(QString()));
    if (button) {
        QPixmap glyph(18, 18);
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        p.setRenderHint(QPainter::Antialiasing);
        moderation_widgets::paintIcon(p, QRectF(0, 0, 18, 18), ModerationIcon::refresh, QColor::fromRgba(0xFF252730));
        p.end();
        m_button->setIcon(QIcon(glyph));
    }
    m_button->setVisible(button);
}

QString ModerationMessageCard::titleText() const
{
    return m_title->text();
}

// ---- refresh button ---------------------------------------------------------------------

ModerationRefreshButton::ModerationRefreshButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("moderation_refresh_button"));
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
}

void ModerationRefreshButton::setState(bool loading, bool hasAction)
{
    m_loading = loading;
    setEnabled(!loading && hasAction);
    if (loading && !m_timer)
        m_timer = startTimer(40);
    if (!loading && m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    update();
}

void ModerationRefreshButton::timerEvent(QTimerEvent *)
{
    m_angle = (m_angle + 24) % 360;
    update();
}

void ModerationRefreshButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() || m_loading ? QColor::fromRgba(0xFFFFE3BF) : QColor::fromRgba(0xFFE6E7EB));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    if (m_loading) {
        p.setPen(QPen(QColor::fromRgba(0xFF8A4B00), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(12, 12, 20, 20), -m_angle * 16, 270 * 16);
        return;
    }
    const QColor ink = isEnabled() ? QColor::fromRgba(0xFF8A4B00) : QColor::fromRgba(0xFFA3A6AE);
    moderation_widgets::paintIcon(p, QRectF(11, 11, 22, 22), ModerationIcon::refresh, ink);
}

// ---- spinner ------------------------------------------------------------------------------

ModerationSpinner::ModerationSpinner(QColor colour, int side, QWidget *parent)
    : theme::BusyRing(
          24, 40,
          [colour](QPainter &painter, const QRect &area, int angle) {
              theme::paintSpinnerArc(painter, QRectF(area).adjusted(1.5, 1.5, -1.5, -1.5), angle, colour, 2);
          },
          parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace velmoro
