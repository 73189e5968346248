#pragma once
// Launcher versions: dotted numbers, an optional pre-release after "-" and
// an optional build number after "+" (1.4.2-rc.1+38).

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmoro {

struct ParsedLauncherVersion {
    QList<qint64> numbers;
    QStringList prerelease;
    qint64 build = 0;

    // None when the text does not match; throws std::out_of_range for a
    // number that does not fit 64 bits.
    static std::optional<ParsedLauncherVersion> tryParse(const QString &text);
    int compareTo(const ParsedLauncherVersion &other) const;
};

// False when either text is not a version.
bool isLauncherVersionNewer(const QString &candidate, const QString &current);

} // namespace velmoro
