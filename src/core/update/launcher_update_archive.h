#pragma once
// Checks an update archive before the launcher hands it to the replacement
// script and ends: a package the script would refuse must fail while the
// launcher still runs and can report it.

#include <QString>
#include <QStringList>

namespace velmoro::update_archive {

// Entry names from the ZIP central directory; throws LauncherUpdateException
// for a file that is not a readable ZIP archive.
QStringList entryNames(const QString &archivePath);

// Relative, no ".." segment, no drive letter, no leading separator ("\"
// counts as a separator, as it does on Windows).
bool isConfinedEntry(const QString &name);

// Throws LauncherUpdateException naming the first entry that would leave the
// staging folder.
void ensureConfined(const QString &archivePath);

} // namespace velmoro::update_archive
