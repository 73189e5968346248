#pragma once
// Small helpers shared by the desktop tests: files on disk, digests and
// manifests served by the fake backend.

#include "fake_backend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace velmoro::testing {

// QCoro::waitFor never returns when the task throws; this one rethrows.
template <typename T> T await(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        auto guarded = [](QCoro::Task<T> inner, std::exception_ptr &error) -> QCoro::Task<> {
            try {
                co_await inner;
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(guarded(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        auto guarded = [](QCoro::Task<T> inner, std::optional<T> &out, std::exception_ptr &error) -> QCoro::Task<> {
            try {
                out.emplace(co_await inner);
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(guarded(std::move(task), result, failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

inline QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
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
    meta["version"] = version.toStdString();
    backend.route(
        "GET", "/v1/manifest/game/" + version.toUtf8(),
        FakeReply::json(
            {{"target", "game/" + version.toStdString()}, {"metadata", meta}, {"files", files}, {"total_size", 0}}));
}

} // namespace velmoro::testing
