/*
 * Ties together what a download test needs on both sides: serveFiles turns a map of paths and
 * contents into routes plus a matching file list, and serveGameManifest publishes such a list
 * under a version. The sizes and digests come from the very bytes that are served, so a client
 * that checks them accepts the files. The backend's port is not needed here, because the download
 * URLs are paths without a host.
 */
#pragma once
// Small helpers shared by the desktop tests: files on disk, digests and
// manifests served by the fake backend.

#include "await_task.h"
#include "fake_backend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <nlohmann/json.hpp>

namespace velmoro::testing {

inline QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile does not create folders, so without this a nested path would fail to open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Serves each file at /files/<path> and returns the manifest's "files" list.
inline nlohmann::ordered_json serveFiles(FakeBackend &backend, const QMap<QString, QByteArray> &files)
{
    auto list = nlohmann::ordered_json::array();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QByteArray route = "/files/" + it.key().toUtf8();
        backend.route("GET", route, FakeReply::bytes(it.value()));
        list.push_back({{"path", it.key().toStdString()},
                        {"size", it.value().size()},
                        {"sha256", sha256Hex(it.value()).toStdString()},
                        {"download_url", route.toStdString()}});
    }
    return list;
}

// Routes the current version and the game client manifest.
inline void serveGameManifest(FakeBackend &backend, const QString &version, const nlohmann::ordered_json &files,
                              const nlohmann::ordered_json &metadata = nlohmann::ordered_json::object())
{
    backend.route("GET", "/v1/game/current", FakeReply::json({{"current_version", version.toStdString()}}));
    nlohmann::ordered_json meta = metadata;
    // Set after the copy, so this version wins over a "version" key in the caller's metadata.
    meta["version"] = version.toStdString();
    backend.route(
        "GET", "/v1/manifest/game/" + version.toUtf8(),
        FakeReply::json(
            {{"target", "game/" + version.toStdString()}, {"metadata", meta}, {"files", files}, {"total_size", 0}}));
}

} // namespace velmoro::testing
