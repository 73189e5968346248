/*
 * Parses launcher versions and ranks them, to decide whether an offered version is newer than the
 * running one. tryParse splits the text into numbers, prerelease identifiers and a build number,
 * and compareTo weighs them in that order, going on to the next part only on a tie. Text that
 * cannot be parsed yields no version, and isLauncherVersionNewer then answers false.
 */
#include "core/update/launcher_version.h"

#include <QRegularExpression>

#include <QStringView>

namespace velmoro {

namespace {

// Digits beyond the qint64 range give nullopt, which makes tryParse reject the whole version
// instead of comparing a wrong number.
std::optional<qint64> parseNumber(const QString &digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool isNumericIdentifier(const QString &identifier)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(identifier).hasMatch();
}

// Numeric identifiers compare by value at any length: without leading
// zeros, the shorter is smaller, and equal lengths compare digit by digit.
int compareNumericIdentifiers(const QString &a, const QString &b)
{
    const auto significant = [](const QString &digits) {
        qsizetype zeros = 0;
        // The last digit is kept even if it is zero, so "000" becomes "0" and "007" becomes "7".
        while (zeros + 1 < digits.size() && digits[zeros] == u'0')
            ++zeros;
        return QStringView(digits).mid(zeros);
    };
    const QStringView left = significant(a);
    const QStringView right = significant(b);
    // "11" against "9" is settled here by length; comparing them as text would put "9" higher.
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    const int order = left.compare(right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int sign(qint64 difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

int comparePrerelease(const QStringList &a, const QStringList &b)
{
    // A version without a prerelease ranks above one that has it, so 1.2.0 is newer than
    // 1.2.0-rc.1.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? 1 : -1);
    const qsizetype shared = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < shared; ++i) {
        if (a[i] == b[i])
            continue;
        const bool left = isNumericIdentifier(a[i]);
        const bool right = isNumericIdentifier(b[i]);
        if (left && right) {
            // "01" and "1" are the same number: the next identifier decides.
            if (const int order = compareNumericIdentifiers(a[i], b[i]))
                return order;
            continue;
        }
        if (!left && !right)
            return a[i] < b[i] ? -1 : 1;
        return left ? -1 : 1; // an integer ranks below a text
    }
    // With the shared identifiers equal, the longer list wins: "beta.1" ranks above "beta".
    return sign(a.size() - b.size());
}

} // namespace

std::optional<ParsedLauncherVersion> ParsedLauncherVersion::tryParse(const QString &text)
{
    // Accepts "1.4.0-beta.2+7" as numbers 1, 4, 0, prerelease "beta", "2" and build 7. The anchors
    // reject extra text, such as the "v" in "v1.4".
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(?:\\.\\d+)*)(?:-([0-9A-Za-z.-]+))?(?:\\+(\\d+))?$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    ParsedLauncherVersion version;
    for (const QString &part : match.captured(1).split(QLatin1Char('.'))) {
        const auto number = parseNumber(part);
        if (!number)
            return std::nullopt;
        version.numbers << *number;
    }
    if (match.hasCaptured(2) && !match.captured(2).isEmpty())
        version.prerelease = match.captured(2).split(QLatin1Char('.'));
    if (match.hasCaptured(3) && !match.captured(3).isEmpty()) {
        const auto build = parseNumber(match.captured(3));
        if (!build)
            return std::nullopt;
        version.build = *build;
    }
    return version;
}

int ParsedLauncherVersion::compareTo(const ParsedLauncherVersion &other) const
{
    const qsizetype length = std::max(numbers.size(), other.numbers.size());
    for (qsizetype i = 0; i < length; ++i) {
        // Missing places count as 0, so 1.2 equals 1.2.0 and ranks below 1.2.1.
        const qint64 left = i < numbers.size() ? numbers[i] : 0;
        const qint64 right = i < other.numbers.size() ? other.numbers[i] : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    if (const int byPrerelease = comparePrerelease(prerelease, other.prerelease))
        return byPrerelease;
    // The build number breaks the last tie: 1.2.0+8 is newer than 1.2.0+7.
    return build == other.build ? 0 : (build < other.build ? -1 : 1);
}

bool isLauncherVersionNewer(const QString &candidate, const QString &current)
{
    const auto left = ParsedLauncherVersion::tryParse(candidate);
    const auto right = ParsedLauncherVersion::tryParse(current);
    return left && right && left->compareTo(*right) > 0;
}

} // namespace velmoro
