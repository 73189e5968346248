#pragma once
// A live WebSocket that keeps itself connected. It owns the socket: an open
// that does not finish within the open limit is aborted; every loss (failed
// or timed-out open, end of the stream, stream error) aborts and deletes the
// socket and arms the one reconnect timer, which retries after the same
// delay for ever. Only text frames are delivered; binary frames are dropped.
//
// Signals report what the network did. The owner's own calls (open, restart,
// stop, dispose) emit nothing, so a slot may call any of them safely. After
// stop() nothing reconnects until the next open(); after dispose() nothing is
// started or emitted again, also not from a loss or frame that was already on
// its way.
//
// Typical use in a controller:
//   m_live = new ReconnectingWebSocket({}, this);
//   connect(m_live, &ReconnectingWebSocket::connected, this, [this] { m_live->sendText(authFrame()); });
//   connect(m_live, &ReconnectingWebSocket::textReceived, this, &Controller::applyFrame);
//   m_live->open(QNetworkRequest(webSocketUrl));

#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <functional>

namespace velmoro {

struct ReconnectingWebSocketOptions {
    std::chrono::milliseconds openLimit = std::chrono::seconds(12);
    std::chrono::milliseconds reconnectDelay = std::chrono::seconds(5);
    // Monotonic milliseconds; stamps attempts and the pending reconnect. Empty: the steady clock.
    std::function<qint64()> clock;
    // Bounds the socket itself applies: a frame whose header announces more, or
    // a message that grows past it, is refused before its payload is buffered,
    // and the connection is dropped and made anew.
    quint64 maxIncomingFrameBytes = 32ULL * 1024 * 1024;
    quint64 maxIncomingMessageBytes = 32ULL * 1024 * 1024;
};

class ReconnectingWebSocket : public QObject {
    Q_OBJECT
public:
    using Options = ReconnectingWebSocketOptions;

    enum class LossReason { openFailed, openTimedOut, streamEnded, streamError };
    Q_ENUM(LossReason)

    explicit ReconnectingWebSocket(Options options = {}, QObject *parent = nullptr);
    ~ReconnectingWebSocket() override;

    // wss to any host; plain ws only to a loopback host (the owner's frames
    // carry credentials).
    static bool isAllowedAddress(const QUrl &url);

    // Remembers the request and connects now unless a connection is open or
    // opening; a pending reconnect is replaced by this attempt. False (and
    // nothing started) after dispose() or for an address we refuse.
    bool open(const QNetworkRequest &request);
    bool open(const QUrl &url) { return open(QNetworkRequest(url)); }
    // Drops the current connection, if any, and connects again at once with
    // the remembered request (e.g. to authenticate as someone else).
    void restart();
    // Drops the current connection and connects again after the reconnect
    // delay, as after a loss (e.g. when the service refused our sign-in).
    void reconnectLater();
    // Drops the connection and the pending reconnect; open() resumes.
    void stop();
    // As stop(), for good.
    void dispose();

    // Sends one text frame on the open connection; false when none is open.
    bool sendText(const QString &frame);

    bool isOpen() const { return m_socket && m_opened; }
    bool isOpening() const { return m_socket && !m_opened; }
    bool isReconnectPending() const { return m_reconnectTimer.isActive(); }
    bool isStopped() const { return m_stopped; }
    bool isDisposed() const { return m_disposed; }
    int attemptCount() const { return m_attempts; }
    // Clock time of the latest attempt's start; -1 before the first.
    qint64 lastAttemptAtMs() const { return m_lastAttemptAtMs; }
    // Clock time the pending reconnect is due; -1 when none is pending.
    qint64 reconnectDueAtMs() const { return isReconnectPending() ? m_reconnectDueAtMs : -1; }
    // The held socket's own incoming bounds; 0 while no socket is held.
    quint64 socketFrameLimit() const { return m_socket ? m_socket->maxAllowedIncomingFrameSize() : 0; }
    quint64 socketMessageLimit() const { return m_socket ? m_socket->maxAllowedIncomingMessageSize() : 0; }

signals:
    void connected();
    // The connection (or the attempt to open one) was lost; a reconnect is
    // pending unless stop() or dispose() came first.
    void disconnected(velmoro::ReconnectingWebSocket::LossReason reason, const QString &detail);
    void textReceived(const QString &frame);

private:
    qint64 now() const;
    void startAttempt();
    void onOpened(int attempt);
    void onLost(int attempt, LossReason reason, const QString &detail);
    void dropSocket();
    void scheduleReconnect();

    Options m_options;
    QNetworkRequest m_request;
    bool m_hasRequest = false;
    QPointer<QWebSocket> m_socket; // not a child: it may be mid-signal when we go
    bool m_opened = false;
    bool m_stopped = false;
    bool m_disposed = false;
    int m_attempts = 0;
    int m_currentAttempt = 0; // 0 while no socket is held
    qint64 m_lastAttemptAtMs = -1;
    qint64 m_reconnectDueAtMs = -1;
    QTimer m_openTimer;
    QTimer m_reconnectTimer;
};

} // namespace velmoro
