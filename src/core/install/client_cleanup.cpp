/*
 * Finds the files below the client folder that are neither listed, protected nor hidden, and
 * deletes them. Files on disk and manifest entries are turned into keys by the same prefix cut, so
 * the two sides can be compared as plain strings. The walk over the folder ends before the first
 * deletion. The caller widens the protected paths with protectedPathsForJar beforehand, as the
 * deletion uses its list as given.
 */
#include "core/install/client_cleanup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace velmoro {

namespace {

// The folder as the start of its files' keys.
QString keyPrefix(const QString &folder)
{
    const QString root = QDir::fromNativeSeparators(QFileInfo(folder).absoluteFilePath());
    // The closing slash keeps "/client2/a" from counting as a file below "/client". A root folder
    // already ends with one.
    return root.endsWith(u'/') ? root : root + u'/';
}

QString keyBelow(const QString &prefix, const QString &file)
{
    const QString path = QDir::fromNativeSeparators(QFileInfo(file).absoluteFilePath());
    if (!path.startsWith(prefix))
        return {};
    return path.mid(prefix.size());
}

} // namespace

QString clientRelativeKey(const QString &folder, const QString &file)
{
    return keyBelow(keyPrefix(folder), file);
}

QSet<QString> listedClientKeys(const QString &folder, const QList<RuntimeManifestFile> &files)
{
    QSet<QString> keys;
    keys.reserve(files.size());
    const QString prefix = keyPrefix(folder);
    const QString root = confinedRoot(folder);
    for (const RuntimeManifestFile &file : files)
        keys.insert(keyBelow(prefix, confinedLocalPathIn(root, file.path)));
    return keys;
}

namespace {

// A protected path in key form: "\\" as "/", no empty or "." segments.
QString protectedKey(const QString &path)
{
    QStringList segments = QString(path).replace(u'\\', u'/').trimmed().split(u'/', Qt::SkipEmptyParts);
    // "./saves//world/" becomes "saves/world", the form the file keys have.
    segments.removeAll(QStringLiteral("."));
    return segments.join(u'/');
}

} // namespace

bool keepsClientFile(const QString &key, const QSet<QString> &listed, const QStringList &protectedPaths)
{
    if (listed.contains(key))
        return true;
    for (const QString &raw : protectedPaths) {
        const QString path = protectedKey(raw);
        // The added slash bounds the match: "saves" keeps "saves/a.dat" but not "saves2/a.dat". A
        // path that is empty after the clean-up protects nothing.
        if (!path.isEmpty() && (key == path || key.startsWith(path + u'/')))
            return true;
    }
    for (const QString &segment : key.split(u'/')) {
        // Folders count as well as the file name, so "a/.cache/b" is kept.
        if (segment.startsWith(u'.'))
            return true;
    }
    return false;
}

QStringList protectedPathsForJar(const QStringList &protectedPaths, const QString &entrypointJar)
{
    QStringList paths = protectedPaths;
    const QString jar = QString(entrypointJar).replace(u'\\', u'/');
    const qsizetype slash = jar.lastIndexOf(u'/');
    // A JAR directly in the client root has no folder to add, so the list comes back unchanged.
    if (slash <= 0)
        return paths;
    // The game folder is the JAR's folder + "game", so its data lives there.
    const QString jarFolder = jar.left(slash);
    for (const QString &path : protectedPaths) {
        // For the JAR "bin/app.jar" the protected path "saves" also gives "bin/saves".
        const QString nested = jarFolder + u'/' + protectedKey(path);
        if (!paths.contains(nested))
            paths.append(nested);
    }
    return paths;
}

QString deleteExtraClientFiles(const QString &folder, const std::function<QSet<QString>()> &listed,
                               const QStringList &protectedPaths)
{
    if (!QFileInfo(folder).isDir())
        return {};
    QStringList extra;
    std::optional<QSet<QString>> keys;
    const QString prefix = keyPrefix(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue; // links are not entries
        const QString key = keyBelow(prefix, file);
        if (key.isEmpty())
            continue;
        // This call may throw on a path that is not allowed. Nothing has been deleted by then,
        // because the deletions wait for the end of the walk.
        if (!keys)
            keys = listed();
        if (!keepsClientFile(key, *keys, protectedPaths))
            extra.append(file);
    }
    for (const QString &file : std::as_const(extra)) {
        // Stops at the first file that cannot be deleted; those removed before it stay removed.
        if (!QFile::remove(file))
            return QStringLiteral("Cannot delete %1").arg(QDir::toNativeSeparators(file));
    }
    return {};
}

} // namespace velmoro
