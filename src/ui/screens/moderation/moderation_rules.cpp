/*
 * Maps a moderation review and a few flags to the body kinds, column counts, strings and button
 * states that widgets display. No call leaves a result behind for another, so the functions can be
 * called in any order. Where a review value is empty, a placeholder or the id often stands in for
 * it, and the fixed wording goes through AppStrings. blockReason and launchButtonState both start
 * from review.canLaunch(), which keeps the displayed reason and the disabled button in step.
 */
#include "ui/screens/moderation/moderation_rules.h"

namespace velmoro::moderation_rules {

QueueBody queueBody(bool canModerate, bool loading, bool hasError, bool hasItems)
{
    if (!canModerate)
        return QueueBody::accessDenied;
    // Items already on hand win over loading and errors: a refresh that is running or has failed
    // keeps the list on screen because both tests require !hasItems.
    if (loading && !hasItems)
        return QueueBody::loading;
    if (hasError && !hasItems)
        return QueueBody::errorCard;
    if (hasItems)
        return QueueBody::entries;
    // Reached only with permission, no load running, no error and no items, so the queue is not
    // called empty while the answer is still unknown.
    return QueueBody::empty;
}

int queueColumns(bool isDesktop, int bodyWidth)
{
    // A desktop body of 1050 gives 2 columns and one of 1049 gives 1; without the desktop layout
    // even 1400 gives 1.
    return isDesktop && bodyWidth >= kGridMinWidth ? 2 : 1;
}

QString cardTitle(const AppStrings &texts, const ModerationReview &review)
{
    if (!review.game().name().isEmpty())
        return review.game().name();
    return texts.gameId() + QLatin1Char(' ') + review.gameId();
}

QString cardMetaLine(const AppStrings &texts, const ModerationReview &review)
{
    const QString version = review.versionName().isEmpty() ? QStringLiteral("-") : review.versionName();
    return version + QStringLiteral("  |  ") + texts.gameVersionId() + QLatin1Char(' ') + review.versionId();
}

QString descriptionText(const AppStrings &texts, const ModerationReview &review)
{
    return review.description().isEmpty() ? noDescriptionText(texts) : review.description();
}

// Shows the login even when a real name is known; developerName is the one that prefers the real
// name.
QString developerLine(const AppStrings &texts, const ModerationReview &review)
{
    const auto &developer = review.game().developer();
    return developer ? developer->login() : texts.moderationUnknownDeveloper();
}

// Falls back to the bare id, without the caption that cardTitle puts before it.
QString reviewTitle(const ModerationReview &review)
{
    return review.game().name().isEmpty() ? review.gameId() : review.game().name();
}

QString idBadgeText(const QString &caption, const QString &id)
{
    return caption + QStringLiteral(": ") + (id.isEmpty() ? QStringLiteral("-") : id);
}

// Keys are matched exactly, including case. A key without a caption is returned as it is, so a new
// field still gets a visible label.
QString fieldLabel(const AppStrings &texts, const QString &key)
{
    // "name" is captioned with the plural word for games, as the service's editors call it.
    if (key == QLatin1String("name"))
        return texts.pick(QStringLiteral("Ігри"), QStringLiteral("Игры"), QStringLiteral("Games"));
    if (key == QLatin1String("smallDescription") || key == QLatin1String("fullDescription"))
        return texts.pick(QStringLiteral("Опис гри"), QStringLiteral("Описание игры"),
                          QStringLiteral("Game description"));
    if (key == QLatin1String("categoryIds") || key == QLatin1String("categories"))
        return texts.pick(QStringLiteral("Категорії"), QStringLiteral("Категории"), QStringLiteral("Categories"));
    if (key == QLatin1String("screens"))
        return texts.pick(QStringLiteral("Скриншоти"), QStringLiteral("Скриншоты"), QStringLiteral("Screenshots"));
    if (key == QLatin1String("localizedContent"))
        return texts.pick(QStringLiteral("Локалізації"), QStringLiteral("Локализации"),
                          QStringLiteral("Localizations"));
    if (key == QLatin1String("v2Bundle"))
        return texts.pick(QStringLiteral("Документи V2"), QStringLiteral("Документы V2"),
                          QStringLiteral("V2 documents"));
    if (key == QLatin1String("icon"))
        return texts.pick(QStringLiteral("Іконка"), QStringLiteral("Иконка"), QStringLiteral("Icon"));
    return key;
}

QString formatDateTime(const QDateTime &moment)
{
    // Date and time must both come from the converted value, as the conversion can change the day:
    // 23:30 UTC on 5 March 2024 is "06.03.2024 01:30" at UTC+2.
    const QDateTime local = moment.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Each arg() call fills the lowest marker left, so the calls must stay in the order day,
    // month, year, hour, minute.
    return QStringLiteral("%1.%2.%3 %4:%5")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// A real name that is present but empty counts as missing, so the login is used then too.
QString developerName(const ModerationDeveloper &developer)
{
    const auto &real = developer.realName();
    return real && !real->isEmpty() ? *real : developer.login();
}

// pick takes its texts by position, here and below: Ukrainian, Russian, English. All three are
// plain strings, so the compiler would not notice a swap.
QString noRightsText(const AppStrings &t)
{
    return t.pick(QStringLiteral("Недостатньо прав для модераторської перевірки."),
                  QStringLiteral("Недостаточно прав для модераторской проверки."),
                  QStringLiteral("You do not have permission to run moderation reviews."));
}

QString refreshText(const AppStrings &t)
{
    return t.pick(QStringLiteral("Оновити"), QStringLiteral("Обновить"), QStringLiteral("Refresh"));
}

QString backToQueueText(const AppStrings &t)
{
    return t.pick(QStringLiteral("До черги"), QStringLiteral("К очереди"), QStringLiteral("Back to queue"));
}

QString snapshotBlockedText(const AppStrings &t)
{
    return t.pick(QStringLiteral("Заморожений знімок версії недоступний. Запуск перевірки заблоковано."),
                  QStringLiteral("Замороженный снимок версии недоступен. Запуск проверки заблокирован."),
                  QStringLiteral("The frozen version snapshot is unavailable. Review launch is blocked."));
}

QString idsBlockedText(const AppStrings &t)
{
    return t.pick(QStringLiteral("У версії немає коректних ID гри або версії."),
                  QStringLiteral("У версии нет корректных ID игры или версии."),
                  QStringLiteral("The review has no valid game or version ID."));
}

QString gameIdCaption(const AppStrings &t)
{
    return t.pick(QStringLiteral("ID гри"), QStringLiteral("ID игры"), QStringLiteral("Game ID"));
}

QString versionIdCaption(const AppStrings &t)
{
    return t.pick(QStringLiteral("ID версії"), QStringLiteral("ID версии"), QStringLiteral("Version ID"));
}

QString noDescriptionText(const AppStrings &t)
{
    return t.pick(QStringLiteral("Опис версії не вказано."), QStringLiteral("Описание версии не указано."),
                  QStringLiteral("No version description was provided."));
}

QString noDeveloperText(const AppStrings &t)
{
    return t.pick(QStringLiteral("Дані розробника відсутні"), QStringLiteral("Данные разработчика отсутствуют"),
                  QStringLiteral("Developer details unavailable"));
}

QString userIdCaption(const AppStrings &t)
{
    return t.pick(QStringLiteral("ID користувача"), QStringLiteral("ID пользователя"), QStringLiteral("User ID"));
}

QString cancelText(const AppStrings &t)
{
    return t.pick(QStringLiteral("Скасувати"), QStringLiteral("Отмена"), QStringLiteral("Cancel"));
}

namespace {

// The comparison is case-sensitive. An id added here takes both its title and its subtitle from
// AppStrings, so the texts must know it first.
bool worldTypeHasText(const QString &id)
{
    static const QStringList known{QStringLiteral("default"), QStringLiteral("flat"), QStringLiteral("largeBiomes"),
                                   QStringLiteral("amplified")};
    return known.contains(id);
}

} // namespace

QString worldTypeTitle(const AppStrings &texts, const QString &id)
{
    if (worldTypeHasText(id) || id.trimmed().isEmpty())
        return texts.worldTypeName(id);
    // The blank test above ensures that id.at(0) exists. A character outside the basic plane takes
    // two QChars, and upper-casing half of it would do nothing, so both are taken. "skyLands"
    // becomes "SkyLands", with the rest left alone.
    const qsizetype first = id.at(0).isHighSurrogate() && id.size() > 1 ? 2 : 1;
    return id.left(first).toUpper() + id.mid(first);
}

// Uses the same test as worldTypeTitle, so a row never pairs a raw id with a description meant for
// another type.
QString worldTypeSubtitle(const AppStrings &texts, const QString &id)
{
    if (worldTypeHasText(id) || id.trimmed().isEmpty())
        return texts.worldTypeDescription(id);
    return {};
}

std::optional<QString> blockReason(const AppStrings &texts, const ModerationReview &review)
{
    if (review.canLaunch())
        return std::nullopt;
    // Only a value equal to false gives the snapshot reason. Whatever else made canLaunch() false
    // ends in the text about ids.
    if (review.snapshotAvailable() == false)
        return snapshotBlockedText(texts);
    return idsBlockedText(texts);
}

LaunchButtonState launchButtonState(const ModerationReview &review, const LaunchInputs &in)
{
    LaunchButtonState state;
    state.launching = in.pageLaunching || in.sessionLaunchingThis;
    // A launch of some other game blocks the button without a spinner: anyLaunch alone gives
    // launching false and enabled false. A running game does the same.
    const bool blocked = state.launching || in.anyLaunch || in.gameRunning;
    const bool hasAction = review.canLaunch() && in.canModerate;
    state.enabled = !blocked && hasAction;
    return state;
}

} // namespace velmoro::moderation_rules
