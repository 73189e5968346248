#pragma once
// The friend row of the messenger's dialogs: a small avatar, the login, the
// playing line, and a trailing widget (a text, a checkbox or a button).

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_friend.h"

#include <QWidget>

#include <functional>

namespace velmoro {

// A 36-px circle with the first character of the trimmed login, or "?".
class MessengerSmallAvatar final : public QWidget {
public:
    explicit MessengerSmallAvatar(QString name, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
};

class MessengerFriendTile final : public QWidget {
public:
    MessengerFriendTile(const AppStrings &texts, const LauncherFriend &person, bool selected, QWidget *trailing,
                        std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

} // namespace velmoro
