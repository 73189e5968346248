/*
 * Fetches manifests from the launcher backend and hands file downloads to the shared downloader. A
 * manifest request passes through getReply(), which turns transport errors and bad statuses into
 * RuntimeManifestException; the body is then parsed and refuseUnreadable() rejects what could not
 * be read. The game client needs two requests in order, since the first names the version that the
 * second asks for. The methods are coroutines that use members after suspending, so the object
 * must outlive its running tasks.
 */
#include "core/install/runtime_manifest_api.h"

#include "core/backend/backend_config.h"
#include "core/install/runtime_manifest_exception.h"

#include <QRegularExpression>

namespace velmoro {

using Json = nlohmann::ordered_json;

QUrl RuntimeManifestApi::defaultBaseUri()
{
    return LauncherBackendConfig::launcherBackendUri();
}

// m_http is built from the member because the parameter has been moved from by then; m_baseUri
// must therefore be declared ahead of m_http.
RuntimeManifestApi::RuntimeManifestApi(QUrl baseUri, std::chrono::milliseconds timeout)
    : m_baseUri(std::move(baseUri))
    , m_timeout(timeout)
    , m_http(m_baseUri, timeout)
{}

// The path is taken by value so that the coroutine keeps its own copy across the wait; it is
// needed again for the error text.
QCoro::Task<HttpReply> RuntimeManifestApi::getReply(QString path)
{
    HttpReply reply;
    try {
        // Each step (open, status, body) has the full limit; the body is size-capped.
        reply = co_await m_http.get(path);
    } catch (const TransportError &error) {
        throw RuntimeManifestException(error.message(), false);
    }
    // Anything outside 200 to 299 is a failure here, including a redirect status that gets this
    // far. The status also decides whether the exception is marked retryable.
    if (reply.status < 200 || reply.status > 299)
        throw RuntimeManifestException(httpFailureMessage(m_http.requestUrl(path).path(), reply.status, reply.body),
                                       isRetryableStatus(reply.status));
    co_return reply;
}

void RuntimeManifestApi::refuseUnreadable(const QString &requestPath, const HttpReply &reply,
                                          json_parse::Failure failure, bool object)
{
    // Tested before `object`, which can also be false merely because parsing stopped before the
    // root value was seen.
    if (failure != json_parse::Failure::none)
        throw RuntimeManifestException(QStringLiteral("Runtime backend returned invalid JSON for %1: %2")
                                           .arg(requestPath, replyNotJsonText(reply.host, failure)),
                                       false);
    if (!object)
        throw RuntimeManifestException(
            QStringLiteral("Runtime backend returned an invalid response for %1.").arg(requestPath), false);
}

QCoro::Task<Json> RuntimeManifestApi::getJson(QString path)
{
    const HttpReply reply = co_await getReply(path);
    auto parsed = json_parse::parse(reply.body, JsonRequestClient::maxReplyBytes);
    refuseUnreadable(m_http.requestUrl(path).path(), reply, parsed.failure, parsed.value.is_object());
    co_return std::move(parsed.value);
}

QCoro::Task<GameClientManifest> RuntimeManifestApi::fetchGameManifest()
{
    const Json current = co_await getJson(QStringLiteral("/v1/game/current"));
    const auto it = current.find("current_version");
    const QString version = it == current.end() ? QString() : jsonValueText(*it).value_or(QString()).trimmed();
    if (version.isEmpty())
        throw RuntimeManifestException(QStringLiteral("The runtime backend has no current game version configured."),
                                       false);
    // The version becomes part of the next request's path, so characters such as "/", "?" and
    // blanks are refused: "1.4.2" passes, "1/2" does not.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (!allowed.match(version).hasMatch())
        throw RuntimeManifestException(
            QStringLiteral("The runtime backend returned an invalid game version: ") + version, false);
    const QString path = QStringLiteral("/v1/manifest/game/") + version;
    // Declared outside the block so that the reply's bytes are released at its end while the
    // manifest lives on.
    GameClientManifest manifest;
    {
        // Read entry by entry: a tree of a large client's reply weighs more than its list of files.
        const HttpReply reply = co_await getReply(path);
        auto reading = readGameClientManifest(reply.body, JsonRequestClient::maxReplyBytes, m_baseUri);
        refuseUnreadable(m_http.requestUrl(path).path(), reply, reading.failure, reading.object);
        manifest = std::move(reading.manifest);
    }
    // An exact comparison: a manifest that names no version, in its metadata or its target, fails
    // here as well.
    if (manifest.version() != version)
        throw RuntimeManifestException(QStringLiteral("Game manifest version mismatch: expected %1, received %2.")
                                           .arg(version, manifest.version()),
                                       false);
    co_return manifest;
}

QCoro::Task<JavaRuntimeManifest> RuntimeManifestApi::fetchJava17Manifest(RuntimePlatform platform)
{
    const QString path = QStringLiteral("/v1/manifest/runtime/java17/%1/%2").arg(platform.os, platform.arch);
    const HttpReply reply = co_await getReply(path);
    auto reading = readJavaRuntimeManifest(reply.body, JsonRequestClient::maxReplyBytes, m_baseUri, platform);
    refuseUnreadable(m_http.requestUrl(path).path(), reply, reading.failure, reading.object);
    // A member of a local is not moved implicitly on return; without std::move the whole file list
    // would be copied.
    co_return std::move(reading.manifest);
}

QCoro::Task<> RuntimeManifestApi::downloadFile(QUrl uri, QString target, ByteProgress progress,
                                               DownloadCancelTokenPtr token, ExpectedFile expected)
{
    DownloadTimings timings;
    // Only the idle limit follows this object's timeout; the other timings keep their defaults.
    timings.idleLimit = m_timeout;
    // The namespace is spelled out because the plain name would find this method itself.
    co_await velmoro::downloadFile(m_files, std::move(uri), std::move(target), std::move(progress), std::move(token),
                                   std::move(expected), timings);
}

} // namespace velmoro
