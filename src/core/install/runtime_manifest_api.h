#pragma once
// Client of the launcher backend's runtime endpoints: the current game
// version, the game client manifest, the Java 17 manifest and file downloads.

#include "core/install/runtime_manifest.h"
#include "core/net/download_cancel_token.h"
#include "core/net/file_download.h"
#include "core/net/json_request.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>

#include <QCoro/QCoroTask>

namespace velmoro {

class RuntimeManifestApi {
public:
    static QUrl defaultBaseUri();

    explicit RuntimeManifestApi(QUrl baseUri = defaultBaseUri(),
                                std::chrono::milliseconds timeout = std::chrono::seconds(20));

    const QUrl &baseUri() const { return m_baseUri; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    QNetworkAccessManager &httpClient() { return m_http.network(); }

    QCoro::Task<GameClientManifest> fetchGameManifest();
    QCoro::Task<JavaRuntimeManifest> fetchJava17Manifest(RuntimePlatform platform);
    // One file through this client's own transfers, on its thread.
    QCoro::Task<> downloadFile(QUrl uri, QString target, ByteProgress progress, DownloadCancelTokenPtr token,
                               ExpectedFile expected = {});

private:
    QCoro::Task<HttpReply> getReply(QString path);
    QCoro::Task<nlohmann::ordered_json> getJson(QString path);
    // Throws for a body that is not JSON or not an object.
    static void refuseUnreadable(const QString &requestPath, const HttpReply &reply, json_parse::Failure failure,
                                 bool object);

    QUrl m_baseUri;
    std::chrono::milliseconds m_timeout;
    JsonRequestClient m_http;
    // File downloads take their proxy from the JSON client's manager.
    TransferContext m_files{&m_http.network()};
};

} // namespace velmoro
