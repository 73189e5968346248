#pragma once
// One file of a manifest fetched to disk: streamed into "<target>.part",
// size and SHA-256 checked as the bytes arrive, renamed only after both pass.

#include "core/net/download_cancel_token.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

namespace velmoro {

using ByteProgress = std::function<void(qint64 chunkLength)>;

// What the finished file must be; checked while it streams in.
struct ExpectedFile {
    std::optional<qint64> size;
    std::optional<QString> sha256; // lower-case hex
};

struct DownloadTimings {
    std::chrono::milliseconds idleLimit{20000}; // opening, answer, and between two chunks
    std::chrono::milliseconds backoffStep{250}; // wait n x step before attempt n + 1
    int attempts = 3;
};

// Up to three attempts; retries only retryable failures. Throws
// DownloadCancelledException, RuntimeManifestException,
// DownloadTransportException or DownloadFileException.
QCoro::Task<> downloadFile(QNetworkAccessManager &network, QUrl uri, QString target, ByteProgress progress,
                           DownloadCancelTokenPtr token, ExpectedFile expected = {}, DownloadTimings timings = {});

// The text of a non-2xx answer: "Runtime backend request <path> returned HTTP <status>[: detail]".
QString httpFailureMessage(const QString &path, int status, const QByteArray &body);
bool isRetryableStatus(int status);

// The user agent of every launcher backend request.
inline constexpr const char *kLauncherUserAgent = "VelmoroLauncher/1.0";

} // namespace velmoro
