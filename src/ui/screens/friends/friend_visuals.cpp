/*
 * Draws the shared pieces of the friends screens and the two widgets built on them. The free
 * functions keep no state and paint into the box they are given, while the button and the avatar
 * view hold their state in members that their paint handlers read afresh. An avatar's picture is
 * looked up in the image cache on each paint: until it is there the login's letter is drawn, and
 * the cache's imageReady signal asks for the paint that can find it.
 */
#include "ui/screens/friends/friend_visuals.h"

#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/network_image_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include <cmath>

namespace velmoro {

namespace friend_visuals {

void paintSpinner(QPainter &painter, const QRectF &box, int angle, const QColor &colour)
{
    // The shorter side decides, so a box that is not square still gets a round arc at its centre.
    // A 32 by 32 box gives an arc box of 29, inset by 1.5 on each side.
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2 + 1.5, box.center().y() - s / 2 + 1.5, s - 3, s - 3);
    theme::paintSpinnerArc(painter, r, angle, colour, std::max(2.0, s / 9));
}

void paintAvatar(QPainter &painter, const QRectF &box, double radius, const QString &login, const QImage &picture,
                 double letterPixelSize)
{
    // Zero or less means the size follows the box: a 44 pixel box gives 18.48, rounded to 18
    // below, and a 20 pixel box would give 8.4 and is raised to 10.
    const double size = letterPixelSize > 0 ? letterPixelSize : std::max(10.0, box.height() * 0.42);
    // The qualifier is needed: name lookup would otherwise stop at this namespace's own
    // paintAvatar, which takes other arguments.
    velmoro::paintAvatar(painter, box,
                         {QColor::fromRgba(lightOrange), QColor::fromRgba(darkOrange),
                          theme::launcherFont(int(std::lround(size)), QFont::ExtraBold), radius},
                         initialOf(login), picture);
}

void paintPresenceDot(QPainter &painter, const QRectF &box, bool online, double ring)
{
    // Callers go on painting with the same painter, so the pen, brush and hint set here must not
    // leak out.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(box);
    painter.setBrush(QColor::fromRgba(online ? green : theme::friendsOfflineDot));
    painter.drawEllipse(box.adjusted(ring, ring, -ring, -ring));
    painter.restore();
}

QImage avatarPicture(NetworkImageCache *images, const std::optional<LauncherUserImage> &avatar, int size,
                     double devicePixelRatio)
{
    // A null image is a normal answer here, and paintAvatar then falls back to the letter.
    if (!images || !avatar)
        return {};
    const std::optional<QString> url = avatar->bestUrl();
    if (!url)
        return {};
    return images->image(*url, NetworkImageCache::decodeWidth(size, devicePixelRatio));
}

} // namespace friend_visuals

FriendActionButton::FriendActionButton(FriendGlyph glyph, QColor colour, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_colour(std::move(colour))
    , m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    // sizeHint() and paintEvent() both measure with this font, so the width asked for matches the
    // text drawn.
    setFont(theme::launcherFont(14, QFont::Bold));
}

void FriendActionButton::setGlyph(FriendGlyph glyph)
{
    m_glyph = glyph;
    update();
}

void FriendActionButton::setLook(QColor colour, Look look)
{
    m_colour = std::move(colour);
    m_look = look;
    update();
}

void FriendActionButton::setBusy(bool busy)
{
    // Leaving early on an unchanged state keeps a repeated call from touching the running timer.
    // Being busy does not disable the button, so a caller that must not run twice needs its own
    // guard.
    if (busy == m_busy)
        return;
    m_busy = busy;
    theme::setSpinTimer(*this, m_spinTimer, busy, 40);
    update();
}

void FriendActionButton::setFixedLabelHeight(int height)
{
    // This changes the size hint and tells the layout; it does not fix the widget's size.
    m_height = height;
    updateGeometry();
}

QSize FriendActionButton::sizeHint() const
{
    if (text().isEmpty())
        return {m_height, m_height};
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // A label 100 pixels wide asks for 164. paintEvent() then has 163 after its half-pixel inset,
    // less 50 for icon, gap and padding, which leaves 113 and so room for the whole label.
    return {std::min(textWidth, 420) + 22 + 16 + 18 + 8, m_height};
}

void FriendActionButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spinTimer)
        return QAbstractButton::timerEvent(event);
    // A full turn takes 15 ticks, and the remainder keeps the angle below 360.
    m_angle = (m_angle + 24) % 360;
    update();
}

void FriendActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool round = text().isEmpty();
    const double radius = round ? box.height() / 2 : 10;
    QColor fill = Qt::transparent;
    QColor ink = m_colour;
    QColor border = Qt::transparent;
    switch (m_look) {
    case Look::filled:
        fill = m_colour;
        ink = Qt::white;
        break;
    case Look::tonal:
        fill = m_colour;
        fill.setAlpha(36);
        break;
    case Look::outlined:
        fill = Qt::white;
        border = QColor::fromRgba(theme::friendsOutline);
        break;
    case Look::plain:
        break;
    }
    if (!isEnabled())
        fill.setAlpha(fill.alpha() / 2);
    // Darkening an invisible fill would leave it invisible, so the plain look gets a shade of its
    // own under the mouse.
    if (underMouse() && isEnabled())
        fill = fill.alpha() ? fill.darker(106) : QColor::fromRgba(theme::friendsPressedShade);
    painter.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    const double iconSize = round ? std::min(22.0, box.height() * 0.55) : 20;
    if (round) {
        const QRectF icon(box.center().x() - iconSize / 2, box.center().y() - iconSize / 2, iconSize, iconSize);
        if (m_busy)
            friend_visuals::paintSpinner(painter, icon, m_angle, ink);
        else
            friend_visuals::paintGlyph(painter, icon, m_glyph, ink);
        return;
    }
    const QFontMetrics metrics(font());
    const int textWidth = std::min(metrics.horizontalAdvance(text()), int(box.width() - iconSize - 8 - 22));
    const double contentWidth = iconSize + 8 + textWidth;
    const double left = box.center().x() - contentWidth / 2;
    const QRectF icon(left, box.center().y() - iconSize / 2, iconSize, iconSize);
    if (m_busy)
        friend_visuals::paintSpinner(painter, icon, m_angle, ink);
    else
        friend_visuals::paintGlyph(painter, icon, m_glyph, ink);
    painter.setPen(ink);
    painter.setFont(font());
    const QRectF label(icon.right() + 8, box.top(), textWidth + 2, box.height());
    // Two centred lines at most when the label is long.
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                     metrics.elidedText(text(), Qt::ElideRight, textWidth * 2));
}

FriendAvatarView::FriendAvatarView(NetworkImageCache *images, int size, double radius, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
    , m_size(size)
    , m_radius(radius)
{
    setFixedSize(size, size);
    if (images)
        connect(images, &NetworkImageCache::imageReady, this, [this] { update(); });
}

void FriendAvatarView::setPerson(const QString &login, const std::optional<LauncherUserImage> &avatar,
                                 bool showPresence, bool online)
{
    m_login = login;
    m_avatar = avatar;
    m_showPresence = showPresence;
    m_online = online;
    update();
}

QString FriendAvatarView::letterShown() const
{
    return initialOf(m_login);
}

void FriendAvatarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box(0, 0, m_size, m_size);
    // The frame takes its width from the avatar, not from the widget: size 96 with a frame of 4
    // leaves a picture 88 wide. Adding the frame to the radius keeps both corners concentric.
    if (m_frame > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, m_radius + m_frame, m_radius + m_frame);
        box = box.adjusted(m_frame, m_frame, -m_frame, -m_frame);
    }
    const QImage picture =
        friend_visuals::avatarPicture(m_images.data(), m_avatar, int(box.width()), devicePixelRatioF());
    friend_visuals::paintAvatar(painter, box, m_radius, m_login, picture, m_letterSize);
    if (m_showPresence) {
        // A size of 44 gives the minimum dot of 13 with a ring of 2; a size of 96 gives 19.2 with
        // a ring of 3.
        const double dot = std::max(13.0, m_size * 0.2);
        friend_visuals::paintPresenceDot(painter, QRectF(m_size - dot, m_size - dot, dot, dot), m_online,
                                         dot > 16 ? 3 : 2);
    }
}

} // namespace velmoro
