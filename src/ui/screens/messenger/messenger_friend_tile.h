#pragma once
// The friend row of the messenger's dialogs: a small avatar, the login, the
// playing line, and a trailing widget (a text, a checkbox or a button).

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_friend.h"

#include <QWidget>

#include <functional>

namespace velmoro {

class MessengerAvatarView;
class NetworkImageCache;

// A 36-px circle with the friend's picture over the first character of the
// trimmed login (or "?"); the letter alone without a usable picture.
MessengerAvatarView *messengerSmallAvatar(const LauncherFriend &person, NetworkImageCache *images);

class MessengerFriendTile final : public QWidget {
public:
    MessengerFriendTile(const AppStrings &texts, const LauncherFriend &person, NetworkImageCache *images, bool selected,
                        QWidget *trailing, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
};

} // namespace velmoro
