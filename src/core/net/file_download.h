#pragma once
// One file of a manifest fetched to disk: streamed into "<target>.part",
// size and SHA-256 checked as the bytes arrive, renamed only after both pass.

#include "core/net/address_policy.h"
#include "core/net/download_cancel_token.h"
#include "core/net/download_errors.h"
#include "platform/new_file.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

namespace velmoro {

// Bytes of the file that arrived; negative when a failed attempt takes its bytes back.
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

// The bytes arrived but are not the file expected: its size or its SHA-256
// differs. Retryable, like any damaged transfer.
class DownloadCheckException : public DownloadException {
public:
    enum class Check { size, sha256 };
    DownloadCheckException(const QString &message, Check check, qint64 received)
        : DownloadException(message, true)
        , m_check(check)
        , m_received(received)
    {}
    Check check() const { return m_check; }
    // Bytes received, or the declared length when that is larger.
    qint64 received() const { return m_received; }

private:
    Check m_check;
    qint64 m_received;
};

// The file request was answered with a status outside 200-299.
class DownloadStatusException : public DownloadException {
public:
    DownloadStatusException(const QString &message, int status, bool retryable)
        : DownloadException(message, retryable)
        , m_status(status)
    {}
    int status() const { return m_status; }

private:
    int m_status;
};

// Where an attempt's bytes go. The default is a new file on disk, created
// exclusively and never through a link; tests hand in one that fails.
class PartSink {
public:
    virtual ~PartSink() = default;
    virtual platform::FileResult create(const QString &path) = 0;
    virtual platform::FileResult write(const char *data, qint64 size) = 0;
    virtual platform::FileResult close() = 0;
};
using PartSinkFactory = std::function<std::unique_ptr<PartSink>()>;
std::unique_ptr<PartSink> newPartFile();

// The folders one run has already made and found inside their install
// folder: thousands of files in a few folders then resolve each folder's
// real path once. Shared by the run's workers, so thread-safe.
class CheckedFolders {
public:
    bool contains(const QString &folder, const QString &confinedTo) const;
    void insert(const QString &folder, const QString &confinedTo);

private:
    mutable std::mutex m_mutex;
    QSet<QString> m_keys;
};

namespace curl_connection {
class RunSettings;
}

struct DownloadDestination {
    // When set, the target's real folder (links resolved) must lie inside
    // this folder's real path before anything is created or written.
    QString confinedTo;
    PartSinkFactory sink;                    // empty: newPartFile
    std::shared_ptr<CheckedFolders> checked; // empty: every call checks and makes its folder
    // Trust and proxies shared by a run's files; empty: taken for this file.
    std::shared_ptr<curl_connection::RunSettings> settings;
    // A target that does not exist yet is written under its own name, and
    // removed again when the download fails; one that exists is replaced
    // only once the complete copy is on disk. Only for installers that
    // verify every file on each run, which finds and replaces a partial file
    // a killed process left. It spares a rename per file.
    bool inPlace = false;
};

// Up to three attempts; retries only network failures (a local write
// failure is final and names its cause). The transfer runs on libcurl, on
// the multi handle kept for `network` (so call it from `network`'s thread),
// through the proxy `network` would take for the address. A failed
// attempt's bytes are taken back out of `progress` (a negative chunk).
// Throws DownloadCancelledException,
// DownloadException, DownloadTransportException or
// DownloadFileException.
QCoro::Task<> downloadFile(QNetworkAccessManager &network, QUrl uri, QString target, ByteProgress progress,
                           DownloadCancelTokenPtr token, ExpectedFile expected = {}, DownloadTimings timings = {},
                           DownloadDestination destination = {});

// The text of a non-2xx answer: "Runtime backend request <path> returned HTTP <status>[: detail]".
QString httpFailureMessage(const QString &path, int status, const QByteArray &body);
bool isRetryableStatus(int status);

// The user agent of every launcher backend request.
inline constexpr const char *kLauncherUserAgent = address_policy::kUserAgent;

} // namespace velmoro
