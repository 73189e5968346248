/*
 * Decides what the profile editor shows, accepts and saves, as free functions that keep no state
 * between calls apart from constant lookup data. Data enters through baseSettings and
 * initialEmail, which pick the best source at hand; the typed input then goes through
 * validateProfile, and settingsToSave lays it over the base settings. Both of these trim the texts
 * in the same way, so the lengths checked are the lengths saved. The current date or year is
 * handed in wherever it matters, so results depend on the arguments alone.
 */
#include "ui/screens/profile/profile_editor_rules.h"

#include "core/l10n/launcher_localizations.h"

#include <QHash>
#include <QRegularExpression>

namespace velmoro::profile_editor_rules {

// An unknown width counts as wide enough, and testing for it first keeps the dereference valid.
// The limit itself still opens a dialog.
bool opensAsDialog(std::optional<int> windowWidth)
{
    return !windowWidth || *windowWidth >= dialogMinWindowWidth;
}

bool usesTwoColumns(int bodyWidth)
{
    return bodyWidth >= twoColumnMinBodyWidth;
}

// Loaded settings win as a whole and are never mixed with the other sources. Without them the
// login and the real name are chosen separately: an empty profile login falls through to the user,
// while an empty real name from an existing profile is kept. Status, avatar and header have no
// second source.
LauncherProfileSettings baseSettings(const std::optional<LauncherProfileSettings> &loaded,
                                     const LauncherUserProfilePtr &profile, const std::optional<LauncherUser> &user)
{
    if (loaded)
        return *loaded;
    QString login;
    if (profile && !profile->login().isEmpty())
        login = profile->login();
    else if (user)
        login = user->login();
    QString realName;
    if (profile)
        realName = profile->realName();
    else if (user)
        realName = user->displayName();
    return LauncherProfileSettings({
        .login = login,
        .status = profile ? profile->status() : QString(),
        .realName = realName,
        .avatar = profile ? profile->avatar() : std::nullopt,
        .header = profile ? profile->header() : std::nullopt,
    });
}

// A binding decides alone, even when its email is empty; the user's address counts only without
// one.
QString initialEmail(const std::optional<LauncherEmailBinding> &binding, const std::optional<LauncherUser> &user)
{
    if (binding)
        return binding->email();
    if (user && user->email())
        return *user->email();
    return {};
}

// Works while the date is still half chosen. An unset month (0) is taken as January, so 31 days
// are offered, and an unset year as the current one: month 2, year 0 in 2025 gives 28.
int daysInMonth(int month, int year, int currentYear)
{
    const int m = month >= 1 && month <= 12 ? month : 1;
    const int y = year != 0 ? year : currentYear;
    return QDate(y, m, 1).daysInMonth();
}

// Only ever lowers the day, so an unset 0 stays 0. Day 31 becomes 30 once April is chosen, and 29
// February 2024 becomes 28 when the year changes to 2023.
int clampedDay(int day, int month, int year, int currentYear)
{
    return std::min(day, daysInMonth(month, year, currentYear));
}

// Newest first, with the current year included: a count of 3 in 2025 would give 2025, 2024, 2023.
QList<int> birthYears(int currentYear)
{
    QList<int> years;
    years.reserve(birthYearCount);
    for (int i = 0; i < birthYearCount; ++i)
        years << currentYear - i;
    return years;
}

// Each list starts at January, so month n is at index n - 1. Codes must match a key exactly; one
// with a region, such as "pt-BR", gets the English names.
QStringList monthNames(const QString &languageCode)
{
    static const QHash<QString, QStringList> names{
        {"uk",
         {"Січень", "Лютий", "Березень", "Квітень", "Травень", "Червень", "Липень", "Серпень", "Вересень", "Жовтень",
          "Листопад", "Грудень"}},
        {"ru",
         {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь",
          "Декабрь"}},
        {"en",
         {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
          "December"}},
        {"pl",
         {"Styczeń", "Luty", "Marzec", "Kwiecień", "Maj", "Czerwiec", "Lipiec", "Sierpień", "Wrzesień", "Październik",
          "Listopad", "Grudzień"}},
        {"fr",
         {"Janvier", "Février", "Mars", "Avril", "Mai", "Juin", "Juillet", "Août", "Septembre", "Octobre", "Novembre",
          "Décembre"}},
        {"de",
         {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
          "Dezember"}},
        {"es",
         {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
          "noviembre", "diciembre"}},
        {"tr",
         {"Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran", "Temmuz", "Ağustos", "Eylül", "Ekim", "Kasım",
          "Aralık"}},
        {"pt",
         {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro",
          "novembro", "dezembro"}},
        {"sl",
         {"januar", "februar", "marec", "april", "maj", "junij", "julij", "avgust", "september", "oktober", "november",
          "december"}},
        {"sk",
         {"január", "február", "marec", "apríl", "máj", "jún", "júl", "august", "september", "október", "november",
          "december"}},
        {"cs",
         {"leden", "únor", "březen", "duben", "květen", "červen", "červenec", "srpen", "září", "říjen", "listopad",
          "prosinec"}},
        {"et",
         {"jaanuar", "veebruar", "märts", "aprill", "mai", "juuni", "juuli", "august", "september", "oktoober",
          "november", "detsember"}},
        {"kk",
         {"Қаңтар", "Ақпан", "Наурыз", "Сәуір", "Мамыр", "Маусым", "Шілде", "Тамыз", "Қыркүйек", "Қазан", "Қараша",
          "Желтоқсан"}},
    };
    // The fallback is looked up in the same table, so the "en" entry has to stay, or an unknown
    // code would yield an empty list.
    return names.value(languageCode, names.value(QStringLiteral("en")));
}

namespace {

// Zero means a part is not chosen. The birth date is optional, but only as a whole: 12 / 0 / 1990
// counts two parts and is reported as incomplete.
std::optional<QString> profileRulesBirthError(int day, int month, int year, const AppStrings &texts, const QDate &today)
{
    const int chosen = int(day != 0) + int(month != 0) + int(year != 0);
    if (chosen == 0)
        return std::nullopt;
    // Must come before the QDate check, since a zero part also makes the date invalid and would
    // bring up the wrong message.
    if (chosen < 3)
        return texts.profileBirthIncompleteError();
    // QDate refuses what would overflow into the next month (31 April, 29 February of a common year).
    const QDate date(year, month, day);
    if (!date.isValid() || year > today.year())
        return texts.profileBirthInvalidError();
    return std::nullopt;
}

} // namespace

ProfileErrors validateProfile(const ProfileInput &input, const AppStrings &texts, const QDate &today)
{
    // Latin letters, digits and underscore only. "$" would also match before a final line break,
    // but trimming has removed that by the time the pattern runs.
    static const QRegularExpression allowedLogin(QStringLiteral("^[A-Za-z0-9_]+$"));
    ProfileErrors errors;
    const QString login = input.login.trimmed();
    // Length comes first, so a login that is both too short and badly spelt shows the length
    // message. An empty login ends up here too, if the minimum is above zero.
    if (login.size() < loginMinLength || login.size() > loginMaxLength)
        errors.login = texts.profileLoginError();
    else if (!allowedLogin.match(login).hasMatch())
        errors.login = texts.profileLoginAllowedError();
    if (input.realName.trimmed().size() > realNameMaxLength)
        errors.realName = texts.profileRealNameError();
    if (input.status.trimmed().size() > statusMaxLength)
        errors.status = texts.profileStatusError();
    errors.birthDate = profileRulesBirthError(input.day, input.month, input.year, texts, today);
    return errors;
}

// Checks nothing itself, so the input should have passed validateProfile first. A birth date left
// open is handed on as three zeros.
LauncherProfileSettings settingsToSave(const LauncherProfileSettings &base, const ProfileInput &input, int gender)
{
    return base.copyWith(input.login.trimmed(), {
                                                    .status = input.status.trimmed(),
                                                    .realName = input.realName.trimmed(),
                                                    .gender = gender,
                                                    .birthDay = input.day,
                                                    .birthMonth = input.month,
                                                    .birthYear = input.year,
                                                });
}

// Passwords are not trimmed, unlike the other inputs, so spaces count towards the length. The old
// password is checked first and hides any problem with the new one.
std::optional<QString> passwordError(const QString &oldPassword, const QString &newPassword, const AppStrings &texts)
{
    if (oldPassword.isEmpty())
        return texts.oldPassword();
    if (newPassword.size() < newPasswordMinLength)
        return texts.validationPasswordShort(newPasswordMinLength);
    return std::nullopt;
}

std::optional<QString> emailToSend(const QString &typed)
{
    // The Unicode option widens \s to spaces beyond ASCII, so a no-break space inside the address
    // is refused as well.
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QString email = typed.trimmed().toLower();
    if (!pattern.match(email).hasMatch())
        return std::nullopt;
    return email;
}

// The order sets the priority: a used-up change hides a pending one, and a pending one hides the
// confirmed state.
QString emailStateText(const std::optional<LauncherEmailBinding> &binding, const AppStrings &texts)
{
    if (!binding)
        return texts.emailNotConfirmed();
    if (binding->emailChangeUsed())
        return texts.emailChangeUsed();
    if (binding->pendingEmailChange())
        return texts.emailChangePending();
    if (binding->isConfirmedEmail())
        return texts.emailConfirmed();
    return texts.emailNotConfirmed();
}

// Looks at confirmation alone; whether a change is still possible is answered by
// emailChangeBlocked.
QString emailButtonText(const std::optional<LauncherEmailBinding> &binding, const AppStrings &texts)
{
    if (!binding || !binding->isConfirmedEmail())
        return texts.confirmEmail();
    return texts.changeEmail();
}

bool emailChangeBlocked(const std::optional<LauncherEmailBinding> &binding)
{
    return binding && binding->emailChangeUsed();
}

// Empty names are passed over like missing ones, so the result is never empty.
QString avatarName(const LauncherUserProfilePtr &profile, const std::optional<LauncherUser> &user)
{
    if (profile && !profile->displayName().isEmpty())
        return profile->displayName();
    if (user && !user->displayName().isEmpty())
        return user->displayName();
    return QStringLiteral("Velmoro");
}

} // namespace velmoro::profile_editor_rules
