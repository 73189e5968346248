#pragma once
// The toast of a notification window process: one incoming messenger message.
// It closes itself after a while; a click opens the messenger window.

#include "core/launch/process_start_exception.h"

#include <QTimer>
#include <QWidget>

#include <chrono>

namespace velmoro {

class SelfLauncher;
class ElidedText;

class NotificationWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultCloseAfter{8000};

    NotificationWindow(const QString &title, const QString &body, qint64 dialogId, SelfLauncher &launcher,
                       std::chrono::milliseconds closeAfter = defaultCloseAfter);
    ~NotificationWindow() override;

    QString title() const;
    QString body() const;
    qint64 dialogId() const { return m_dialogId; }
    bool closeTimerActive() const { return m_closeTimer.isActive(); }

    // Starts the messenger window and closes the toast, also when the start
    // fails; the failure is then thrown (ProcessStartException) for the root zone.
    void openMessenger();

signals:
    // The toast is gone; its process ends with it.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SelfLauncher &m_launcher;
    qint64 m_dialogId;
    QTimer m_closeTimer;
    ElidedText *m_title;
    ElidedText *m_body;
};

} // namespace velmoro
