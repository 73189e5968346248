#pragma once
// The profile editor's rules without widgets: where it opens, its columns,
// the values it starts from, the date lists, and the checks run before
// anything is sent.

#include "core/models/launcher_email_binding.h"
#include "core/models/launcher_profile_settings.h"
#include "core/models/launcher_user.h"
#include "core/models/launcher_user_profile.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmoro {

class AppStrings;

namespace profile_editor_rules {

inline constexpr int dialogMinWindowWidth = 700;
inline constexpr int twoColumnMinBodyWidth = 820;
inline constexpr int loginMinLength = 3;
inline constexpr int loginMaxLength = 15;
inline constexpr int realNameMaxLength = 30;
inline constexpr int statusMaxLength = 150;
inline constexpr int newPasswordMinLength = 6;
inline constexpr int birthYearCount = 100;

// A window of unknown width counts as wide.
bool opensAsDialog(std::optional<int> windowWidth);
bool usesTwoColumns(int bodyWidth);

// The settings the editor starts from, and which a save is built on.
LauncherProfileSettings baseSettings(const std::optional<LauncherProfileSettings> &loaded,
                                     const LauncherUserProfilePtr &profile, const std::optional<LauncherUser> &user);
QString initialEmail(const std::optional<LauncherEmailBinding> &binding, const std::optional<LauncherUser> &user);

// The last day of the month (January for 0) of the year (the current year for 0).
int daysInMonth(int month, int year, int currentYear);
// The chosen day, pulled down to the month's last day when it went over.
int clampedDay(int day, int month, int year, int currentYear);
// The current year first, then each year before it, 100 in all.
QList<int> birthYears(int currentYear);
// January to December in the language of the texts (English for codes without a list).
QStringList monthNames(const QString &languageCode);

struct ProfileInput {
    QString login;
    QString realName;
    QString status;
    int day = 0;
    int month = 0;
    int year = 0;
};

struct ProfileErrors {
    std::optional<QString> login;
    std::optional<QString> realName;
    std::optional<QString> status;
    std::optional<QString> birthDate;
    bool passed() const { return !login && !realName && !status && !birthDate; }
};

// Every check on the trimmed texts; `today` is the local date.
ProfileErrors validateProfile(const ProfileInput &input, const AppStrings &texts, const QDate &today);
// The base copied with the trimmed texts, gender and date; images stay.
LauncherProfileSettings settingsToSave(const LauncherProfileSettings &base, const ProfileInput &input, int gender);

// Neither password is trimmed.
std::optional<QString> passwordError(const QString &oldPassword, const QString &newPassword, const AppStrings &texts);
// The trimmed, lower-cased address when it looks like one.
std::optional<QString> emailToSend(const QString &typed);

QString emailStateText(const std::optional<LauncherEmailBinding> &binding, const AppStrings &texts);
// "Confirm email" until the address is confirmed, then "Change email".
QString emailButtonText(const std::optional<LauncherEmailBinding> &binding, const AppStrings &texts);
bool emailChangeBlocked(const std::optional<LauncherEmailBinding> &binding);

// The name whose first character the avatar shows.
QString avatarName(const LauncherUserProfilePtr &profile, const std::optional<LauncherUser> &user);

} // namespace profile_editor_rules
} // namespace velmoro
