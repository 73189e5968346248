#pragma once
// Pure rules of the profile and settings page: the names it shows, the
// friends it counts, the download status colours and its breakpoints.

#include "core/l10n/launcher_localizations.h"
#include "core/models/download_task.h"
#include "core/models/launcher_friend.h"
#include "core/models/launcher_user.h"
#include "core/models/launcher_user_profile.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace velmoro::profile_page {

// Below this width the profile card and the downloads header are compact.
constexpr int compactBelow = 620;
// The profile card's side paddings.
constexpr int cardSidePadding = 18;
constexpr int friendAvatarLimit = 8;

struct ShownNames {
    QString displayName;
    QString login;
    QString userIdText;
};
// The profile's, else the signed-in user's, else the placeholders.
ShownNames shownNames(const std::optional<LauncherUser> &user, const LauncherUserProfilePtr &profile);

// The trimmed status, or the ready-to-play line when it is blank.
QString statusLine(const QString &status, const AppStrings &texts);

bool countsOnline(const LauncherFriend &friendEntry);
int onlineCount(const QList<LauncherFriend> &friends);

QColor downloadStatusColour(DownloadStatus status);

bool isCompactWidth(int width);

} // namespace velmoro::profile_page
