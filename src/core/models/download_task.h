#pragma once

#include "core/models/download_status.h"

#include <QString>

#include <optional>

namespace velmoro {

// Progress record of one long-running preparation step ("launcher-update",
// "runtime-java17" or "client-velmoro").
class DownloadTask {
public:
  struct Fields {
    QString id;
    QString title;
    QString currentVersion;
    DownloadStatus status = DownloadStatus::queued;
    double progress = 0;
    QString speedLabel;
    QString remainingLabel;
    qint64 bytesDownloaded = 0;
    qint64 totalBytes = 0;
    std::optional<QString> errorMessage;
  };

  // What a copy changes; a field not given keeps its value, except
  // `errorMessage`, which a copy never carries over.
  struct Changes {
    std::optional<DownloadStatus> status;
    std::optional<double> progress;
    std::optional<QString> speedLabel;
    std::optional<QString> remainingLabel;
    std::optional<qint64> bytesDownloaded;
    std::optional<qint64> totalBytes;
    std::optional<QString> errorMessage;
  };

  explicit DownloadTask(Fields fields) : f_(std::move(fields)) {}

  const QString &id() const { return f_.id; }
  const QString &title() const { return f_.title; }
  const QString &currentVersion() const { return f_.currentVersion; }
  DownloadStatus status() const { return f_.status; }
  double progress() const { return f_.progress; }
  const QString &speedLabel() const { return f_.speedLabel; }
  const QString &remainingLabel() const { return f_.remainingLabel; }
  qint64 bytesDownloaded() const { return f_.bytesDownloaded; }
  qint64 totalBytes() const { return f_.totalBytes; }
  const std::optional<QString> &errorMessage() const { return f_.errorMessage; }

  // Every progress update after a failure clears the failure text.
  DownloadTask copyWith(const Changes &changes) const;

private:
  Fields f_;
};

} // namespace velmoro
