#include "core/update/launcher_version.h"

#include <QRegularExpression>

#include <stdexcept>

namespace velmoro {

namespace {

qint64 parseNumber(const QString &digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        throw std::out_of_range("Invalid launcher version number: " + digits.toStdString());
    return value;
}

std::optional<qint64> integerIdentifier(const QString &identifier)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(identifier).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = identifier.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

int sign(qint64 difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

int comparePrerelease(const QStringList &a, const QStringList &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? 1 : -1);
    const qsizetype shared = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < shared; ++i) {
        if (a[i] == b[i])
            continue;
        const auto left = integerIdentifier(a[i]);
        const auto right = integerIdentifier(b[i]);
        if (left && right)
            return left < right ? -1 : (left > right ? 1 : 0);
        if (!left && !right)
            return a[i] < b[i] ? -1 : 1;
        return left ? -1 : 1; // an integer ranks below a text
    }
    return sign(a.size() - b.size());
}

} // namespace

std::optional<ParsedLauncherVersion> ParsedLauncherVersion::tryParse(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(?:\\.\\d+)*)(?:-([0-9A-Za-z.-]+))?(?:\\+(\\d+))?$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    ParsedLauncherVersion version;
    for (const QString &part : match.captured(1).split(QLatin1Char('.')))
        version.numbers << parseNumber(part);
    if (match.hasCaptured(2) && !match.captured(2).isEmpty())
        version.prerelease = match.captured(2).split(QLatin1Char('.'));
    if (match.hasCaptured(3) && !match.captured(3).isEmpty())
        version.build = parseNumber(match.captured(3));
    return version;
}

int ParsedLauncherVersion::compareTo(const ParsedLauncherVersion &other) const
{
    const qsizetype length = std::max(numbers.size(), other.numbers.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 left = i < numbers.size() ? numbers[i] : 0;
        const qint64 right = i < other.numbers.size() ? other.numbers[i] : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    if (const int byPrerelease = comparePrerelease(prerelease, other.prerelease))
        return byPrerelease;
    return build == other.build ? 0 : (build < other.build ? -1 : 1);
}

bool isLauncherVersionNewer(const QString &candidate, const QString &current)
{
    const auto left = ParsedLauncherVersion::tryParse(candidate);
    const auto right = ParsedLauncherVersion::tryParse(current);
    return left && right && left->compareTo(*right) > 0;
}

} // namespace velmoro
