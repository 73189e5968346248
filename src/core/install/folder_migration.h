#pragma once
// Moving the downloaded content between install roots. Blocking file work:
// callers run it on a pool thread. Failures throw LauncherDataStoreException.

#include <QString>

namespace velmoro::folder_migration {

// Renames the source to the target; merges into an existing target; copies
// and deletes when a rename is impossible (another drive). No source: nothing.
void movePath(const QString &source, const QString &target);
// A file replaces the target file; a folder merges entry by entry.
void mergeInto(const QString &source, const QString &target);
// Copies files and folders; links are skipped.
void copyEntity(const QString &source, const QString &target);
// Deletes a file or a folder with all its content; nothing when missing.
void removeEntity(const QString &path);

} // namespace velmoro::folder_migration
