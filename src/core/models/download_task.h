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

    explicit DownloadTask(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &id() const { return m_fields.id; }
    const QString &title() const { return m_fields.title; }
    const QString &currentVersion() const { return m_fields.currentVersion; }
    DownloadStatus status() const { return m_fields.status; }
    double progress() const { return m_fields.progress; }
    const QString &speedLabel() const { return m_fields.speedLabel; }
    const QString &remainingLabel() const { return m_fields.remainingLabel; }
    qint64 bytesDownloaded() const { return m_fields.bytesDownloaded; }
    qint64 totalBytes() const { return m_fields.totalBytes; }
    const std::optional<QString> &errorMessage() const { return m_fields.errorMessage; }

    // Every progress update after a failure clears the failure text.
    DownloadTask copyWith(const Changes &changes) const;

private:
    Fields m_fields;
};

} // namespace velmoro
