/*
 * Turns the session's version list into the ready-made choices of the version dialog, and filters
 * world types for the other dialog. sortKey() gives each version one number, compareNewestFirst()
 * orders by it, and choicesOf() relies on that order to pick the newest entries. Nothing here
 * keeps state between calls.
 */
#include "ui/screens/game/game_version_choice.h"

#include "core/utils/semantic_version.h"

#include <algorithm>

namespace velmoro::game_version_choice {

qint64 sortKey(const LauncherGameVersion &version)
{
    const std::optional<QDateTime> &moment = version.productionAt() ? version.productionAt() : version.date();
    if (moment && moment->isValid())
        return moment->toMSecsSinceEpoch();
    if (!version.id())
        return 0;
    const QString &id = *version.id();
    // Only a plain run of decimal digits counts as a number.
    if (id.isEmpty() || !std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    // An id too long for 64 bits fails here and gives 0, like an id that is no number.
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    return ok ? number : 0;
}

int compareNewestFirst(const LauncherGameVersion &a, const LauncherGameVersion &b)
{
    const qint64 keyA = sortKey(a);
    const qint64 keyB = sortKey(b);
    // Newer means the larger key: keys 200 and 100 give -1, so a goes first.
    return keyB < keyA ? -1 : (keyB > keyA ? 1 : 0);
}

VersionChoices choicesOf(const GameVersionPickerData &data)
{
    VersionChoices choices;
    choices.latestCoreVersion = data.latestCoreVersion;
    choices.sorted = data.versions;
    // Versions with equal keys, such as several with key 0, keep the order they arrived in.
    std::stable_sort(
        choices.sorted.begin(), choices.sorted.end(),
        [](const LauncherGameVersion &a, const LauncherGameVersion &b) { return compareNewestFirst(a, b) < 0; });
    for (const LauncherGameVersion &version : choices.sorted) {
        // The two tests are independent, so one version can be both the production choice and a
        // development entry. The first production hit is the newest because the list is already
        // sorted.
        const bool production = version.isProduction() || version.status() == LauncherGameVersion::kMainStatus;
        if (production && !choices.production)
            choices.production = version;
        if (version.isDevelopment())
            choices.development.append(version);
    }
    if (!choices.development.isEmpty()) {
        choices.newestDevelopmentCore = choices.development.first().coreVersion();
        if (data.latestCoreVersion)
            choices.outdatedCore =
                isSemanticVersionOlder(choices.newestDevelopmentCore.value_or(QString()), *data.latestCoreVersion);
    }
    return choices;
}

QStringList offeredWorldTypes(const QStringList &allowed)
{
    QStringList offered;
    // Allowed types flat, other, flat give just flat.
    for (const QString &type : allowed)
        if ((type == QLatin1String("default") || type == QLatin1String("flat")) && !offered.contains(type))
            offered.append(type);
    if (offered.isEmpty())
        offered = {QStringLiteral("default"), QStringLiteral("flat")};
    return offered;
}

QString formatDate(const QDateTime &moment)
{
    // Day 5 of month 3 starts with 05.03, both padded to two digits.
    const QDate day = moment.date();
    return QStringLiteral("%1.%2.%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

} // namespace velmoro::game_version_choice
