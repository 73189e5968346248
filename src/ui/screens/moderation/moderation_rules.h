#pragma once
// The moderation page's decisions as pure functions: which body the queue
// shows, how many columns the entries take, the texts of a card and of a
// review, and whether the review can be launched now. Widgets only apply them.

#include "core/l10n/launcher_localizations.h"
#include "core/models/moderation_review.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmoro::moderation_rules {

// The queue body: the first case that applies, in this order.
enum class QueueBody { accessDenied, loading, errorCard, entries, empty };
QueueBody queueBody(bool canModerate, bool loading, bool hasError, bool hasItems);

// Two columns only in the wide layout from a body width of 1050.
inline constexpr int kGridMinWidth = 1050;
inline constexpr int kGridCellHeight = 245;
int queueColumns(bool isDesktop, int bodyWidth);

// Width rules of the review view.
inline bool bannerSideBySide(int width)
{
    return width >= 650;
}
inline bool detailsSideBySide(int width)
{
    return width >= 720;
}
inline bool compactDiffRows(int width)
{
    return width < 680;
}

// Queue card texts.
QString cardTitle(const AppStrings &texts, const ModerationReview &review);
QString cardMetaLine(const AppStrings &texts, const ModerationReview &review);
QString descriptionText(const AppStrings &texts, const ModerationReview &review);
QString developerLine(const AppStrings &texts, const ModerationReview &review);

// Review texts.
QString reviewTitle(const ModerationReview &review);
QString idBadgeText(const QString &caption, const QString &id);
QString fieldLabel(const AppStrings &texts, const QString &fieldKey);
// dd.MM.yyyy HH:mm in local time.
QString formatDateTime(const QDateTime &moment);
QString developerName(const ModerationDeveloper &developer);

// Inline texts.
QString noRightsText(const AppStrings &texts);
QString refreshText(const AppStrings &texts);
QString backToQueueText(const AppStrings &texts);
QString snapshotBlockedText(const AppStrings &texts);
QString idsBlockedText(const AppStrings &texts);
QString gameIdCaption(const AppStrings &texts);
QString versionIdCaption(const AppStrings &texts);
QString noDescriptionText(const AppStrings &texts);
QString noDeveloperText(const AppStrings &texts);
QString userIdCaption(const AppStrings &texts);
QString cancelText(const AppStrings &texts);

// The title and subtitle of a world type row. An id the texts know nothing of
// is shown as itself (first letter upper-cased) with no subtitle, so it never
// passes for "Default".
QString worldTypeTitle(const AppStrings &texts, const QString &id);
QString worldTypeSubtitle(const AppStrings &texts, const QString &id);

// The reason shown under the banner text when the review cannot be launched;
// the missing snapshot wins over missing ids.
std::optional<QString> blockReason(const AppStrings &texts, const ModerationReview &review);

// The launch button of one review.
struct LaunchButtonState {
    bool launching = false; // shows the spinner and the "launching" label
    bool enabled = false;
};
struct LaunchInputs {
    bool pageLaunching = false;        // a launch started from this page runs
    bool sessionLaunchingThis = false; // the session launches this review's game
    bool anyLaunch = false;            // the session launches some game
    bool gameRunning = false;
    bool canModerate = false;
};
LaunchButtonState launchButtonState(const ModerationReview &review, const LaunchInputs &inputs);

} // namespace velmoro::moderation_rules
