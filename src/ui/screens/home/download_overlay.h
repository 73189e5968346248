#pragma once
// The floating layer at the bottom of the shell: the primary download with its
// metrics and Cancel, and the running-game panel that leads to the game page.
// It keeps no state: every update rebuilds its texts from the session.

#include "core/models/download_task.h"
#include "core/models/launcher_game.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace velmoro {

class ElidedLabel;
class SessionController;

class DownloadOverlay : public QWidget {
    Q_OBJECT
public:
    DownloadOverlay(SessionController &session, QWidget *parent);
    // onOpenGame empty: no running-game panel (the messenger window).
    void setOptions(bool isDesktop, bool hasBottomMenu, int leftInset, std::function<void(LauncherGamePtr)> onOpenGame);
    // Updates the panels and places the layer over the parent's bottom edge.
    void refreshFromSession();

    // What the layer shows; the session is the one source, tests hand it in directly.
    struct Snapshot {
        QList<DownloadTask> downloads;
        LauncherGamePtr runningGame;
        std::optional<qint64> runningPid;
    };
    void refreshFrom(const Snapshot &snapshot);
    const QString &shownTaskId() const { return m_taskId; }
    // The widget whose picture the panels blur behind their tint (the page under the layer).
    void setBackdropSource(QWidget *source);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void captureBackdrop();
    QWidget *buildDownloadCard();
    QPushButton *buildCancelButton();
    QWidget *buildRunningCard();

    SessionController &m_session;
    bool m_desktop = true;
    bool m_bottomMenu = false;
    int m_leftInset = 0;
    std::function<void(LauncherGamePtr)> m_openGame;
    QString m_taskId;
    LauncherGamePtr m_runningGame;
    QPointer<QWidget> m_backdropSource;
    QImage m_backdrop; // the layer's area of the page, blurred
    QTimer *m_backdropTimer;

    QWidget *m_download;
    QLabel *m_downloadTitle;
    ElidedLabel *m_downloadItem;
    QLabel *m_percent;
    QPushButton *m_cancel;
    QProgressBar *m_bar;
    QLabel *m_metrics;
    QWidget *m_running;
    QLabel *m_runningTitle;
    QLabel *m_runningAction;
};

} // namespace velmoro
