#pragma once
// Deletes local files of the client folder that the manifest no longer lists,
// keeping the game's own data and hidden files.

#include "core/install/runtime_manifest.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmoro {

// The key of a file below the folder: its relative path with "/"; empty
// when the file does not lie below the folder.
QString clientRelativeKey(const QString &folder, const QString &file);

// The keys of the manifest's files, built from the same confined local
// paths the check pass uses: "./lib//a.jar", "lib\\a.jar" and "lib/a.jar"
// are one file. Throws like confinedLocalPath for a path that is not allowed.
QSet<QString> listedClientKeys(const QString &folder, const QList<RuntimeManifestFile> &files);

// Whether a key is kept: listed, protected (a protected path equals it or is
// a "/"-bounded prefix of it), or with a segment that begins with ".".
// Protected paths count from the client root and from the entry JAR's
// folder, where the game keeps its data.
bool keepsClientFile(const QString &key, const QSet<QString> &listed, const QStringList &protectedPaths);

// The protected paths from the client root plus the same paths below the
// folder of the entry JAR when it lies in a subfolder.
QStringList protectedPathsForJar(const QStringList &protectedPaths, const QString &entrypointJar);

// Lists every file (links not followed, folders kept) and deletes the ones
// not kept. The listed keys are asked for once the first file is found: a
// first install has none to compare. Blocking: run it on a pool thread.
// Gives the first failure text.
QString deleteExtraClientFiles(const QString &folder, const std::function<QSet<QString>()> &listed,
                               const QStringList &protectedPaths);

} // namespace velmoro
