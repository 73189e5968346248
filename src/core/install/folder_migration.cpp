/*
 * Moves a file or a folder tree by a rename where that works, otherwise by copying and then
 * deleting. The copy and the merge walk the tree recursively and write each file through copyFile.
 * The source is deleted only after the whole copy or merge has succeeded, so a failure up to that
 * point throws and leaves the source in place.
 */
#include "core/install/folder_migration.h"

#include "core/install/launcher_data_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmoro::folder_migration {

namespace {

[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw LauncherDataStoreException(what + QStringLiteral(": ") + QDir::toNativeSeparators(path));
}

void makeParent(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        fail(QStringLiteral("Cannot create folder"), parent);
}

void copyFile(const QString &source, const QString &target)
{
    makeParent(target);
    // QFile::copy refuses to overwrite, so an existing target file has to go first.
    if (QFileInfo(target).isFile() && !QFile::remove(target))
        fail(QStringLiteral("Cannot replace file"), target);
    if (!QFile::copy(source, target))
        fail(QStringLiteral("Cannot copy file"), source);
}

QFileInfoList directEntries(const QString &folder)
{
    // Hidden and system entries must be asked for by name: an entry left out here would not be
    // copied, yet would vanish with the source.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
}

} // namespace

void removeEntity(const QString &path)
{
    const QFileInfo info(path);
    // exists() looks through a link and is false for one whose target is gone; the second test
    // lets such a link be deleted too.
    if (!info.exists() && !info.isSymLink())
        return;
    // A link to a folder is removed as a link. Recursive removal would empty the folder it points
    // to.
    const bool removed = (info.isDir() && !info.isSymLink()) ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        fail(QStringLiteral("Cannot delete"), path);
}

void copyEntity(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    // Asked before isFile and isDir, which answer for the link's target.
    if (info.isSymLink())
        return;
    if (info.isFile())
        return copyFile(source, target);
    if (!info.isDir())
        return;
    if (!QDir().mkpath(target))
        fail(QStringLiteral("Cannot create folder"), target);
    for (const QFileInfo &entry : directEntries(source))
        copyEntity(entry.filePath(), target + u'/' + entry.fileName());
}

void mergeInto(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return copyEntity(source, target);
    if (info.isFile())
        return copyFile(source, target);
    if (!info.isDir())
        return copyEntity(source, target);
    if (!QDir().mkpath(target))
        fail(QStringLiteral("Cannot create folder"), target);
    // With a and b in the source and b and c in the target, the result holds the source's a and b
    // and the target's own c.
    for (const QFileInfo &entry : directEntries(source))
        mergeInto(entry.filePath(), target + u'/' + entry.fileName());
}

void movePath(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (!info.exists())
        return;
    if (QFileInfo::exists(target)) {
        mergeInto(source, target);
        return removeEntity(source);
    }
    // A rename does not create missing parent folders.
    makeParent(target);
    if (QDir().rename(source, target))
        return;
    copyEntity(source, target); // another drive: copy, then delete
    removeEntity(source);
}

} // namespace velmoro::folder_migration
