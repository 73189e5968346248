#pragma once
// File manifests of the launcher backend: the game client and the Java 17
// runtime, with the lenient readers their JSON needs.

#include "core/install/runtime_platform.h"
#include "core/net/remote_file.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"

#include <QByteArrayView>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmoro {

using RuntimeManifestFile = RemoteFile;
using GameClientManifestFile = RuntimeManifestFile;
using JavaRuntimeManifestFile = RuntimeManifestFile;

class GameClientManifest {
public:
    QString target;
    nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
    QList<GameClientManifestFile> files;
    qint64 totalSize = 0;

    QString version() const;
    QString entrypointJar() const;
    QStringList protectedPaths() const;
};

class JavaRuntimeManifest {
public:
    RuntimePlatform platform;
    nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
    QList<JavaRuntimeManifestFile> files;
    qint64 totalSize = 0;

    // Normalised on every read; throws RuntimeManifestException for a bad path.
    QString executablePath() const;
};

// Paths that belong to the game and survive every clean-up, in this order.
QStringList fixedProtectedPaths();

// "bin\\java" and "./bin//java" both give "bin/java.exe"; absolute paths or
// ".." segments throw a non-retryable RuntimeManifestException.
QString normalizeRuntimeExecutablePath(const QString &value);

// A JSON value taken as text: strings as they are, numbers and booleans in
// their JSON form; none for null, objects and lists (never dumped).
using lenient::jsonValueText;
// Integers as they are; other values parsed as text (sign, blanks, "0x" allowed); else 0.
qint64 lenientInteger(const nlohmann::ordered_json &value);
// The base path with one trailing "/" removed, then "/" unless the path has one.
QString joinUrlPath(const QString &basePath, const QString &path);
// A relative download address resolved against the backend's base address.
QUrl resolveDownloadUri(const QUrl &baseUri, const QString &text);

// Parsers; a "metadata" or "files" of the wrong kind fails with a non-retryable
// RuntimeManifestException naming the field.
GameClientManifest parseGameClientManifest(const nlohmann::ordered_json &root, const QUrl &baseUri);
JavaRuntimeManifest parseJavaRuntimeManifest(const nlohmann::ordered_json &root, const QUrl &baseUri,
                                             const RuntimePlatform &platform);

// The same manifests read straight from the reply bytes, entry by entry: a
// client of many thousand files never exists as a JSON tree beside its list.
// Same bounds as json_parse::parse; `failure` and `object` say why nothing
// was read (bytes not JSON, or JSON that is no object); the manifest's own
// faults throw as in the parsers above.
template <class Manifest> struct ManifestReading {
    json_parse::Failure failure = json_parse::Failure::none;
    bool object = true;
    Manifest manifest;
    bool ok() const { return failure == json_parse::Failure::none && object; }
};

ManifestReading<GameClientManifest> readGameClientManifest(QByteArrayView bytes, qint64 maxBytes, const QUrl &baseUri);
ManifestReading<JavaRuntimeManifest> readJavaRuntimeManifest(QByteArrayView bytes, qint64 maxBytes, const QUrl &baseUri,
                                                             const RuntimePlatform &platform);

// Confines a manifest path to the install folder: relative, not empty, no
// ".." segment, no drive or colon. Gives the native local path or throws a
// non-retryable RuntimeManifestException naming the path.
QString confinedLocalPath(const QString &installFolder, const QString &manifestPath);

// The same for many paths of one folder: the folder's own clean absolute
// path is made once (`confinedRoot`), not for every one of thousands of files.
QString confinedRoot(const QString &installFolder);
QString confinedLocalPathIn(const QString &root, const QString &manifestPath);

} // namespace velmoro
