#pragma once
// Client of the launcher backend's update endpoint and of the package
// download. Both accept only https, or plain http to a loopback host.
// The package travels the verified download path of every other file.

#include "core/install/runtime_platform.h"
#include "core/net/file_download.h"
#include "core/update/launcher_update_info.h"

#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace velmoro {

class JsonRequestClient;

class LauncherUpdateApi {
public:
    using ByteProgress = std::function<void(qint64 chunkLength)>;
    static constexpr std::chrono::milliseconds kTimeout{20000};

    explicit LauncherUpdateApi(QUrl baseUri = defaultBaseUri(), std::chrono::milliseconds timeout = kTimeout);
    ~LauncherUpdateApi();

    static QUrl defaultBaseUri();
    const QUrl &baseUri() const { return m_baseUri; }

    // GET /v1/launcher/current/<os>/<arch>?version=<running version>.
    QCoro::Task<LauncherUpdateInfo> fetchCurrent(RuntimePlatform platform, QString launcherVersion);

    // One attempt, without any header of our own and without a length
    // check: the body streams into "<packageFile>.part" with size and
    // SHA-256 checked as it arrives; only a package that passes both takes
    // the name `packageFile`. Throws "Launcher update backend returned HTTP
    // <status>." for a refusal and DownloadCheckException for a package that
    // is not the one expected; any other failure passes unchanged.
    QCoro::Task<> downloadFile(QUrl uri, QString packageFile, ByteProgress progress, ExpectedFile expected);

private:
    QUrl m_baseUri;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<JsonRequestClient> m_http;
    std::unique_ptr<TransferContext> m_files; // with the proxy of m_http
};

} // namespace velmoro
