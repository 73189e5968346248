/*
 * Builds and paints the small widgets that the moderation views are put together from. The factory
 * functions return new widgets owned by the parent passed in, and icons are drawn through
 * paintIcon at paint time or, for the message card's button, into a pixmap. The network picture
 * holds no image itself: it asks the shared cache at each paint and repaints when the cache
 * reports its address. The message card and the refresh button take their content through setTexts
 * and setState, which can be called again whenever the page's state changes.
 */
#include "ui/screens/moderation/moderation_widgets.h"

#include "ui/theme/launcher_colours.h"
#include "ui/widgets/network_image_cache.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// Draws one icon over its whole area, so the side given to the constructor is also the icon's
// size.
class ModerationIconWidget : public QWidget {
public:
    ModerationIconWidget(ModerationIcon icon, QColor colour, int side, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_colour(colour)
    {
        setFixedSize(side, side);
        // Mouse events go to the widget beneath, so an icon placed on a button does not take the
        // button's clicks.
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

} // namespace

QWidget *moderation_widgets::iconWidget(ModerationIcon icon, QColor colour, int side, QWidget *parent)
{
    return new ModerationIconWidget(icon, colour, side, parent);
}

// The format is fixed to plain text because QLabel otherwise guesses, and a name or description
// that looks like HTML would be rendered as markup.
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
    // name() yields #rrggbb, so an alpha value in ink or fill is dropped and the badge is drawn
    // opaque.
    badge->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:6px;padding:5px 8px;"
                                        "font-size:11px;font-weight:800;}")
                             .arg(QColor::fromRgba(ink).name(), QColor::fromRgba(fill).name()));
    // Keeps a layout from stretching the coloured box beyond its text.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

QLabel *moderation_widgets::typeBadge(bool isNewGame, const QString &newText, const QString &updateText,
                                      QWidget *parent)
{
    return isNewGame ? metaBadge(newText, theme::moderationNewBadgeInk, theme::moderationNewBadgeFill, parent)
                     : metaBadge(updateText, theme::moderationUpdateBadgeInk, theme::moderationUpdateBadgeFill, parent);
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
        // The font is set on the widget itself because sizeHint and paintEvent both measure the
        // label with it; a font set only while painting would make the two disagree.
        QFont bold = font();
        bold.setPixelSize(14);
        bold.setWeight(QFont::DemiBold);
        setFont(bold);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    // Must match the steps in paintEvent: 12 at each end, and 24 per icon for its 18 pixels and a
    // gap of 6. A label 80 wide with both icons gives 80 + 48 + 24 = 152.
    QSize sizeHint() const override
    {
        const int icons = (m_leading ? 24 : 0) + (m_trailing ? 24 : 0);
        return {fontMetrics().horizontalAdvance(text()) + icons + 24, 36};
    }

protected:
    // Replaces the push button's own painting altogether, so the hover, focus and disabled looks
    // exist only as far as they are drawn here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink =
            isEnabled() ? QColor::fromRgba(theme::moderationAccentInk) : QColor::fromRgba(theme::moderationDisabledInk);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(theme::moderationTextButtonHover));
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
        // The 2 extra pixels leave room for a last glyph that reaches past its advance width, as
        // drawText clips to the rectangle.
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
    // A missing or blank address has become empty by now and can never be reported as ready, so
    // nothing is connected for it.
    if (m_images && !m_url.isEmpty()) {
        // The signal fires for other pictures too, hence the comparison. Passing this as the
        // context ends the connection when the widget is destroyed.
        connect(m_images, &NetworkImageCache::imageReady, this, [this](const QString &ready) {
            if (ready == m_url)
                update();
        });
    }
}

// The order matters: the cache pointer is tested before failed() is called on it. False means only
// that a picture may still come, not that it is there.
bool ModerationNetworkImage::showsFallback() const
{
    return m_url.isEmpty() || !m_images || m_images->failed(m_url);
}

// Asks for the same decode width as paintEvent, so the answer agrees with what is drawn. While a
// picture is awaited, both this and showsFallback return false.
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
    // A null picture covers failure as well as waiting, so the same placeholder shows in both
    // cases. Returning here also keeps a zero source size out of the divisions below.
    if (picture.isNull()) {
        p.fillRect(rect(), QColor::fromRgba(theme::moderationPlaceholderFill));
        const qreal side = qMin(width(), height()) * 0.42;
        moderation_widgets::paintIcon(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                                      ModerationIcon::gamepad, QColor::fromRgba(theme::moderationDisabledInk));
        return;
    }
    // Scaled to cover the box, centred.
    const QSizeF source = picture.size();
    // The larger ratio fills the box in both directions; the smaller one would leave a gap. For a
    // 200 by 100 box and a 400 by 400 picture, scale is 0.5, cut is 400 by 200 and the cut starts
    // at (0, 100).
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
    // The selector uses the object name set above, so the border and fill stay on the card and do
    // not spread to its children. Renaming the object means changing both.
    setStyleSheet(QStringLiteral("#moderation_message_card{background:white;border:1px solid %1;"
                                 "border-radius:8px;}")
                      .arg(QColor(theme::moderationCardBorder).name()));
    setMinimumHeight(260);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the content centred
    // when the card is taller than it needs.
    column->addStretch(1);
    auto *iconRow = new QHBoxLayout;
    iconRow->addStretch(1);
    iconRow->addWidget(moderation_widgets::iconWidget(icon, QColor::fromRgba(theme::moderationMessageIcon), 44, this));
    iconRow->addStretch(1);
    column->addLayout(iconRow);
    column->addSpacing(14);
    m_title = moderation_widgets::plainLabel({},
                                             QStringLiteral("font-size:18px;font-weight:700;color:%1;"
                                                            "border:none;background:transparent;")
                                                 .arg(QColor(theme::moderationInk).name()),
                                             this);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_message = moderation_widgets::plainLabel({},
                                               QStringLiteral("color:%1;font-size:14px;border:none;"
                                                              "background:transparent;")
                                                   .arg(QColor(theme::moderationMutedText).name()),
                                               this);
    m_message->setAlignment(Qt::AlignCenter);
    column->addSpacing(8);
    column->addWidget(m_message);
    m_button = new QPushButton(this);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(
        QStringLiteral("QPushButton{border:1px solid %1;border-radius:18px;"
                       "padding:8px 18px;min-height:20px;background:white;color:%2;font-weight:600;}"
                       "QPushButton:hover{background:%3;}")
            .arg(QColor(theme::moderationOutlineButtonBorder).name(), QColor(theme::moderationInk).name(),
                 QColor(theme::moderationOutlineButtonHover).name()));
    // Connected once; the handler looks up m_action at click time, so setTexts can swap the action
    // without reconnecting.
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

// Replaces all the content at once, so nothing from an earlier call stays visible. A message
// without a value hides its label, whereas an empty string keeps the label in the layout.
void ModerationMessageCard::setTexts(const QString &title, const std::optional<QString> &message,
                                     const std::optional<QString> &buttonLabel, std::function<void()> action)
{
    m_title->setText(title);
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    m_action = std::move(action);
    // Tests the member because action has already been moved from and its own state can no longer
    // be relied on.
    const bool button = buttonLabel.has_value() && m_action;
    m_button->setText(buttonLabel.value_or(QString()));
    if (button) {
        QPixmap glyph(18, 18);
        // A new QPixmap has undefined content, so it is cleared before the icon is painted over
        // it.
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        p.setRenderHint(QPainter::Antialiasing);
        moderation_widgets::paintIcon(p, QRectF(0, 0, 18, 18), ModerationIcon::refresh,
                                      QColor::fromRgba(theme::moderationInk));
        // Painting has to be finished before the pixmap is passed to the icon.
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

// The button is disabled while loading, so a click cannot start a second refresh. m_timer is 0
// when no timer runs, which makes repeated calls with the same state harmless: no second timer
// starts and none is stopped twice.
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
    // With a tick every 40 ms, 24 degrees a step makes 15 steps, or about 600 ms, a turn. The
    // angle is not reset, so the next load carries on from where the last one stopped.
    m_angle = (m_angle + 24) % 360;
    update();
}

void ModerationRefreshButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // m_loading is tested as well because setState disables the button while loading, and it would
    // otherwise take the disabled fill behind the spinner.
    p.setBrush(isEnabled() || m_loading ? QColor::fromRgba(theme::moderationAccentFill)
                                        : QColor::fromRgba(theme::moderationDisabledFill));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    if (m_loading) {
        p.setPen(QPen(QColor::fromRgba(theme::moderationAccentInk), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start turns
        // the arc clockwise. At an angle of 24 the start is -384, and the span of 4320 leaves a
        // quarter open.
        p.drawArc(QRectF(12, 12, 20, 20), -m_angle * 16, 270 * 16);
        return;
    }
    const QColor ink = isEnabled() ? QColor::fromRgba(theme::moderationAccentInk)
                                   : QColor::fromRgba(theme::moderationDisabledAccentInk);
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
