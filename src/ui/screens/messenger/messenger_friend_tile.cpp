/*
 * Builds a clickable row for one friend, with avatar, login and, during play, a line about the
 * game. The friend is read once in the constructor, so a change of presence or selection needs a
 * new tile. Mouse and keyboard lead to the same callback, and without one the tile only displays.
 */
#include "ui/screens/messenger/messenger_friend_tile.h"

#include "ui/screens/messenger/messenger_avatar.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/friend_presence.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velmoro {

// Returned without a parent: the layout that takes it in gives it one, as the tile's row does.
MessengerAvatarView *messengerSmallAvatar(const LauncherFriend &person, NetworkImageCache *images)
{
    auto *avatar = new MessengerAvatarView(36, images);
    avatar->setObjectName(QStringLiteral("messenger_friend_avatar_") + person.userId());
    avatar->setPerson(person.login(), person.avatar() ? person.avatar()->bestUrl() : std::nullopt);
    return avatar;
}

MessengerFriendTile::MessengerFriendTile(const AppStrings &texts, const LauncherFriend &person,
                                         NetworkImageCache *images, bool selected, QWidget *trailing,
                                         std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("messenger_friend_tile_") + person.userId());
    setAttribute(Qt::WA_StyledBackground);
    // The rule names this one object, so the labels inside do not take on the background. It reads
    // objectName(), which therefore has to be set first.
    setStyleSheet(selected ? QStringLiteral("QWidget#%1 { background: %2; }")
                                 .arg(objectName(), QColor(theme::messengerFriendTileSelected).name())
                           : QString());
    setCursor(Qt::PointingHandCursor);
    // A Tab stop of its own: the row is what a tap chooses.
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(messengerSmallAvatar(person, images));
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *login = new QLabel(person.login());
    // A login containing markup characters is shown as written.
    login->setTextFormat(Qt::PlainText);
    login->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(login);
    if (friend_presence::isPlaying(person)) {
        auto *playing = new QLabel(friend_presence::label(texts, person));
        playing->setTextFormat(Qt::PlainText);
        playing->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::messengerPlayingText).name()));
        column->addWidget(playing);
    }
    // The stretch gives the texts all spare width and so pushes the trailing widget to the right
    // edge.
    row->addLayout(column, 1);
    // Adding it to the layout makes the tile its parent, so it is deleted with the tile.
    if (trailing)
        row->addWidget(trailing);
}

// The release must fall inside the tile, so dragging off before letting go cancels the tap.
void MessengerFriendTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

// Other keys, or any key when there is no callback, go to the base class, which leaves them for
// the parent widget.
void MessengerFriendTile::keyPressEvent(QKeyEvent *event)
{
    if (theme::isActivationKey(*event) && m_onTap)
        m_onTap();
    else
        QWidget::keyPressEvent(event);
}

} // namespace velmoro
