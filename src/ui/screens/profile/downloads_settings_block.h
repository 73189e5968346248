#pragma once
// The state of the launcher's own files on the profile page.

#include "core/l10n/launcher_localizations.h"
#include "core/models/download_task.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace velmoro {

// One download task: title and status, progress, speed and remaining time,
// Cancel when it can be cancelled, and its error.
class DownloadTaskSettingsCard : public QWidget {
    Q_OBJECT
public:
    DownloadTaskSettingsCard(std::function<void(const QString &taskId)> onCancel, QWidget *parent = nullptr);
    void setTask(const AppStrings &texts, const DownloadTask &task, bool canCancel);
    const QString &taskId() const { return m_taskId; }
    QColor statusColour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void(const QString &)> m_onCancel;
    QString m_taskId;
    QColor m_colour;
    QLabel *m_title;
    QLabel *m_status;
    QProgressBar *m_progress;
    QLabel *m_speed;
    QLabel *m_remaining;
    QPushButton *m_cancel;
    QLabel *m_error;
};

// The launcher's files: the header with Reinstall all, the description and
// one card per task (or Ready). The button stands beside the header from
// 620 pixels of header width, under it below that.
class DownloadsSettingsBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 18;
    DownloadsSettingsBlock(std::function<void()> onReinstall, std::function<void(const QString &)> onCancel,
                           QWidget *parent = nullptr);
    void setContent(const AppStrings &texts, const QList<DownloadTask> &tasks,
                    const std::function<bool(const DownloadTask &)> &canCancel, bool busy);
    bool reinstallBesideHeader() const { return m_beside; }
    QList<DownloadTaskSettingsCard *> taskCards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void placeHeader();

    std::function<void()> m_onReinstall;
    std::function<void(const QString &)> m_onCancel;
    bool m_beside = true;
    QWidget *m_header;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_reinstall;
    QLabel *m_description;
    QWidget *m_ready;
    QLabel *m_readyLabel;
    QVBoxLayout *m_cardsColumn;
    QList<DownloadTaskSettingsCard *> m_cards;
};

} // namespace velmoro
