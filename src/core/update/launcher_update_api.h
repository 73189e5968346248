#pragma once
// Client of the launcher backend's update endpoint and of the package
// download. Both accept only https, or plain http to a loopback host.

#include "core/install/runtime_platform.h"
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
    static constexpr int kMaxRedirects = 5;

    explicit LauncherUpdateApi(QUrl baseUri = defaultBaseUri(), std::chrono::milliseconds timeout = kTimeout);
    ~LauncherUpdateApi();

    static QUrl defaultBaseUri();
    const QUrl &baseUri() const { return m_baseUri; }

    // GET /v1/launcher/current/<os>/<arch>?version=<running version>.
    QCoro::Task<LauncherUpdateInfo> fetchCurrent(RuntimePlatform platform, QString launcherVersion);

    // One attempt: the body goes to `workingFile` (emptied first) chunk by
    // chunk. Limits apply to opening and to the answer, not between chunks.
    QCoro::Task<> downloadFile(QUrl uri, QString workingFile, ByteProgress progress);

private:
    QUrl m_baseUri;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<JsonRequestClient> m_http;
};

} // namespace velmoro
