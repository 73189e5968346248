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

    // None when the text does not match or a number or the build does not
    // fit 64 bits (such a text is no version we can order).
    static std::optional<ParsedLauncherVersion> tryParse(const QString &text);
    int compareTo(const ParsedLauncherVersion &other) const;
};

// False when either text is not a version.
bool isLauncherVersionNewer(const QString &candidate, const QString &current);

} // namespace velmoro
