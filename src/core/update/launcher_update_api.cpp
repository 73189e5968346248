/*
 * Asks the update backend which launcher version is current and fetches the package it announces.
 * A caller awaits fetchCurrent first and then passes the address from its answer to downloadFile.
 * Both refuse a disallowed address before sending anything, and both report an HTTP refusal with
 * the same LauncherUpdateException text. JSON requests and file transfers share one network object
 * that belongs to m_http.
 */
#include "core/update/launcher_update_api.h"

#include "core/backend/backend_config.h"
#include "core/net/json_request.h"

namespace velmoro {

namespace {

[[noreturn]] void badStatus(int status)
{
    throw LauncherUpdateException(QStringLiteral("Launcher update backend returned HTTP %1.").arg(status));
}

} // namespace

// m_files borrows the network of m_http, so the header must keep declaring m_http before m_files:
// it is then created first and destroyed last.
LauncherUpdateApi::LauncherUpdateApi(QUrl baseUri, std::chrono::milliseconds timeout)
    : m_baseUri(std::move(baseUri))
    , m_timeout(timeout)
    , m_http(std::make_unique<JsonRequestClient>(m_baseUri, timeout))
    , m_files(std::make_unique<TransferContext>(&m_http->network()))
{}

// Defined here because the header only forward-declares JsonRequestClient, and unique_ptr needs
// the complete type to delete it.
LauncherUpdateApi::~LauncherUpdateApi() = default;

QUrl LauncherUpdateApi::defaultBaseUri()
{
    return LauncherBackendConfig::launcherBackendUri();
}

QCoro::Task<LauncherUpdateInfo> LauncherUpdateApi::fetchCurrent(RuntimePlatform platform, QString launcherVersion)
{
    launcher_update::ensureAllowedUri(m_baseUri);
    const QString endpoint =
        QString::fromLatin1("/v1/launcher/current/") + platform.os + QLatin1Char('/') + platform.arch;
    QueryItems query;
    query.append({QString::fromLatin1("version"), launcherVersion});
    HttpReply reply;
    try {
        reply = co_await m_http->get(endpoint, query);
    } catch (const TransportError &error) {
        throw LauncherUpdateException(error.message());
    }
    // The status is judged before the body, so a 404 with an HTML page is reported as HTTP 404 and
    // not as invalid JSON.
    if (reply.status < 200 || reply.status > 299)
        badStatus(reply.status);
    // A fixed text for a body that is not JSON: the parser's message quotes the reply.
    const JsonObjectReply accepted = acceptJsonObject(reply);
    if (accepted.rejection == ReplyRejection::notJson)
        throw LauncherUpdateException(accepted.parseError);
    if (!accepted.ok())
        throw LauncherUpdateException(QStringLiteral("Launcher update backend returned an invalid response."));
    co_return LauncherUpdateInfo::fromJson(accepted.object, m_baseUri);
}

QCoro::Task<> LauncherUpdateApi::downloadFile(QUrl uri, QString packageFile, ByteProgress progress,
                                              ExpectedFile expected)
{
    // fromJson has already checked the address it read, but this method is public and takes any
    // address.
    launcher_update::ensureAllowedUri(uri);
    // One attempt and no cancel: the update is all or nothing. The limit
    // between chunks also ends a package transfer that stalls for good.
    DownloadTimings timings;
    timings.idleLimit = m_timeout;
    timings.attempts = 1;
    auto neverCancelled = std::make_shared<DownloadCancelToken>();
    DownloadDestination destination;
    destination.kind = DownloadKind::updatePackage;
    // Only a status refusal is reworded here. DownloadCheckException must pass through, because
    // the manager's downloadPackage turns it into its own messages.
    try {
        co_await velmoro::downloadFile(*m_files, std::move(uri), std::move(packageFile), std::move(progress),
                                       std::move(neverCancelled), std::move(expected), timings, std::move(destination));
    } catch (const DownloadStatusException &error) {
        badStatus(error.status());
    }
}

} // namespace velmoro
