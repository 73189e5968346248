#pragma once
// One file of a manifest fetched to disk: streamed into "<target>.part",
// size and SHA-256 checked as the bytes arrive, renamed only after both pass.

#include "core/net/address_policy.h"
#include "core/net/download_cancel_token.h"
#include "core/net/download_errors.h"
#include "core/net/part_file.h"
#include "core/net/transfer_context.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QCoro/QCoroTask>

namespace velmoro {

// Bytes of the file that arrived; negative when a failed attempt takes its bytes back.
using ByteProgress = std::function<void(qint64 chunkLength)>;

// A manifest's file, whose request sends the user agent and whose length
// is checked against the declared one; or the update package, fetched
// without any header of our own and without a length check (its size and
// digest are checked all the same).
enum class DownloadKind { manifestFile, updatePackage };

struct DownloadTimings {
    std::chrono::milliseconds idleLimit{20000}; // opening, answer, and between two chunks
    std::chrono::milliseconds backoffStep{250}; // wait n x step before attempt n + 1
    int attempts = 3;
};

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
    DownloadKind kind = DownloadKind::manifestFile;
};

// Up to `timings.attempts` attempts, each through "<target>.part", renamed
// only once complete and checked; retries only what is retryable (a local
// write failure is final and names its cause). The transfer runs on
// libcurl, on the multi of `context` (so call it from the context's
// thread), through the proxy its source would take for the address. A
// failed attempt's bytes are taken back out of `progress` (a negative
// chunk). Throws a DownloadException.
QCoro::Task<> downloadFile(TransferContext &context, QUrl uri, QString target, ByteProgress progress,
                           DownloadCancelTokenPtr token, ExpectedFile expected = {}, DownloadTimings timings = {},
                           DownloadDestination destination = {});

// The text of a non-2xx answer: "Runtime backend request <path> returned HTTP <status>[: detail]".
QString httpFailureMessage(const QString &path, int status, const QByteArray &body);
bool isRetryableStatus(int status);

// The user agent of every launcher backend request.
inline constexpr const char *kLauncherUserAgent = address_policy::kUserAgent;

} // namespace velmoro
