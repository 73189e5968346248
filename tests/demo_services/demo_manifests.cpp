// Demo services: the Java 17 runtime manifest and the game client manifest,
// with real files under the demo's data folder, so an install from the demo
// really downloads, verifies and probes.
#include "demo_registry.h"

#include "velmoro_standin_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace {

using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using Json = nlohmann::ordered_json;

// Publishes two installable trees, a runtime and a game client, each as a set of files on disk
// plus a manifest with sizes, digests and download routes. serveTree does the shared work, and the
// two register functions wrap its list in their own manifest and add the route for it. The
// manifests are built once at start, so they describe the bytes as they were then. This version
// string feeds the "current" reply, the client manifest and its route, which must agree for an
// install to find its way.
const char *kGameVersion = "1.0.0";

// Creates the parent folders first, since QFile does not, and replaces an existing file. A short
// write counts as failure.
bool writeDemoFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray runtimeJava()
{
#ifdef Q_OS_WIN
    return QByteArray(); // the demo runtime is a Linux stand-in
#else
    // Stands in for java.exe: hands everything to the system's Java 17.
    return "#!/bin/sh\nexec " + QByteArray(VELMORO_SYSTEM_JAVA) + " \"$@\"\n";
#endif
}

// Reads the whole JAR into memory, because serveTree needs its bytes for the size and digest. A
// missing JAR gives a warning and does not stop the service.
QByteArray standInJar()
{
    QFile jar(QStringLiteral(VELMORO_STANDIN_CLIENT_JAR));
    if (!jar.open(QIODevice::ReadOnly))
        qWarning("demo manifests: stand-in client JAR missing at %s (build the velmoro_standin_client target)",
                 VELMORO_STANDIN_CLIENT_JAR);
    return jar.readAll();
}

// Writes the files and serves each one; gives the manifest's "files" list.
Json serveTree(FakeBackend &backend, const QString &folder, const QByteArray &routePrefix,
               const QList<QPair<QString, QByteArray>> &files, qint64 &total)
{
    Json list = Json::array();
    for (const auto &[path, bytes] : files) {
        // The relative path is used three times, for the local file, the route and the manifest
        // entry: "bin/java.exe" under "/demo-files/java17/" is served at
        // "/demo-files/java17/bin/java.exe".
        const QString local = folder + u'/' + path;
        writeDemoFile(local, bytes);
        const QByteArray route = routePrefix + path.toUtf8();
        // Reads the file again for each request, so the handler holds only its path and not the
        // content. A file deleted while the service runs answers 404.
        backend.route("GET", route, [local](const velmoro::testing::FakeRequest &) {
            QFile file(local);
            return file.open(QIODevice::ReadOnly) ? FakeReply::bytes(file.readAll()) : FakeReply::text("gone", 404);
        });
        // Hashes the bytes in memory, not the file on disk, so a file edited by hand later no
        // longer matches its manifest entry.
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        list.push_back({{"path", path.toStdString()},
                        {"size", bytes.size()},
                        {"sha256", digest.toStdString()},
                        {"download_url", route.toStdString()}});
        // Adds to the caller's total and never resets it, so the caller must start from zero.
        total += bytes.size();
    }
    return list;
}

// The file list must be built before the manifest, because "total_size" is filled in while the
// files are served.
void registerRuntime(FakeBackend &backend, const QString &folder)
{
    qint64 total = 0;
    const Json files = serveTree(
        backend, folder, "/demo-files/java17/",
        {{"bin/java.exe", runtimeJava()}, {"release", "JAVA_VERSION=\"17\"\nIMPLEMENTOR=\"Velmoro demo\"\n"}}, total);
    const Json manifest = {{"target", "java17"},
                           {"metadata", {{"runtime", {{"executable", "bin/java"}}}}},
                           {"total_size", total},
                           {"files", files}};
    backend.route("GET", "/v1/manifest/runtime/java17/windows/x64", FakeReply::json(manifest));
}

void registerClient(FakeBackend &backend, const QString &folder)
{
    qint64 total = 0;
    const Json files = serveTree(backend, folder, "/demo-files/client/",
                                 {{"Velmoro-client.jar", standInJar()},
                                  {"standin.properties", "runMs=15000\nscreenshot=1\nstdout=Demo world loaded\n"}},
                                 total);
    // One operand must be a std::string, since two plain C strings cannot be joined with +.
    const Json manifest = {{"target", std::string("game/") + kGameVersion},
                           {"metadata", {{"version", kGameVersion}, {"entrypoint", {{"jar", "Velmoro-client.jar"}}}}},
                           {"total_size", total},
                           {"files", files}};
    // An install takes two steps: it reads the current version here, then asks for the manifest
    // whose path ends in that version.
    backend.route("GET", "/v1/game/current", FakeReply::json({{"current_version", kGameVersion}}));
    backend.route("GET", QByteArray("/v1/manifest/game/") + kGameVersion, FakeReply::json(manifest));
}

const velmoro::demo::DemoModuleRegistration registration("manifests", [](FakeBackend &backend,
                                                                         const velmoro::demo::DemoContext &context) {
    // Each tree gets its own folder below the data folder, so files with the same name in both
    // cannot overwrite each other.
    const QString root = context.dataFolder + QStringLiteral("/manifests");
    registerRuntime(backend, root + QStringLiteral("/java17"));
    registerClient(backend, root + QStringLiteral("/client"));
});

} // namespace
