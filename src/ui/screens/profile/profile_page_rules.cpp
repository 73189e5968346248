/*
 * Pure functions that turn the user, profile, friends and download state into the names, counts
 * and colours the page shows. They keep no state, so they can be called in any order.
 */
#include "ui/screens/profile/profile_page_rules.h"

#include "ui/theme/launcher_theme.h"

namespace velmoro::profile_page {

ShownNames shownNames(const std::optional<LauncherUser> &user, const LauncherUserProfilePtr &profile)
{
    ShownNames names;
    if (profile)
        names.displayName = profile->displayName();
    else if (user)
        names.displayName = user->displayName();
    else
        names.displayName = QStringLiteral("Velmoro Player");
    if (profile)
        names.login = profile->login();
    else if (user)
        names.login = user->login();
    else
        names.login = QStringLiteral("player");
    // The id comes from the signed-in user alone, even when the profile supplied both names.
    names.userIdText = user ? user->userId() : QStringLiteral("-");
    return names;
}

QString statusLine(const QString &status, const AppStrings &texts)
{
    const QString trimmed = status.trimmed();
    return trimmed.isEmpty() ? texts.readyToPlay() : trimmed;
}

bool countsOnline(const LauncherFriend &friendEntry)
{
    const auto &presence = friendEntry.presence();
    if (!presence)
        return false;
    // A friend who is playing counts whatever the state text says; upper-casing makes "online" and
    // "Online" match too.
    return presence->isPlaying() || presence->state().toUpper() == QLatin1String("ONLINE");
}

int onlineCount(const QList<LauncherFriend> &friends)
{
    int count = 0;
    for (const LauncherFriend &entry : friends)
        count += countsOnline(entry) ? 1 : 0;
    return count;
}

QColor downloadStatusColour(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::complete:
        return QColor::fromRgba(theme::profileGreen);
    case DownloadStatus::failed:
        return QColor::fromRgba(theme::errorRed);
    case DownloadStatus::cancelled:
        return QColor::fromRgba(theme::downloadCancelledStatus);
    // Unfinished states share the orange below. With no default label, compilers can warn when a
    // new status is not listed.
    case DownloadStatus::queued:
    case DownloadStatus::downloading:
    case DownloadStatus::paused:
    case DownloadStatus::verifying:
        break;
    }
    return QColor::fromRgba(theme::launcherOrange);
}

bool isCompactWidth(int width)
{
    // The limit itself is not compact: 619 is, 620 is not.
    return width < compactBelow;
}

} // namespace velmoro::profile_page
