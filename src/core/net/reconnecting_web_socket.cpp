#include "core/net/reconnecting_web_socket.h"

#include "core/net/address_policy.h"
#include "platform/openssl_functions.h"

#include <QWebSocket>

namespace velmoro {

ReconnectingWebSocket::ReconnectingWebSocket(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Precise: a coarse timer may fire 5% early, over half a second on the open limit.
    m_openTimer.setSingleShot(true);
    m_openTimer.setTimerType(Qt::PreciseTimer);
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_openTimer, &QTimer::timeout, this, [this] {
        onLost(m_currentAttempt, LossReason::openTimedOut, QStringLiteral("The connection did not open in time."));
    });
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (!m_disposed && !m_stopped)
            startAttempt();
    });
}

ReconnectingWebSocket::~ReconnectingWebSocket()
{
    m_disposed = true;
    dropSocket();
}

bool ReconnectingWebSocket::isAllowedAddress(const QUrl &url)
{
    // The WebSocket form of the one address policy: wss is https, ws is http.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))
        return false;
    QUrl asHttp(url);
    asHttp.setScheme(scheme == QLatin1String("wss") ? QStringLiteral("https") : QStringLiteral("http"));
    return address_policy::isAllowed(asHttp);
}

bool ReconnectingWebSocket::open(const QNetworkRequest &request)
{
    if (m_disposed || !isAllowedAddress(request.url()))
        return false;
    m_request = request;
    m_hasRequest = true;
    m_stopped = false;
    if (!m_socket)
        startAttempt();
    return true;
}

void ReconnectingWebSocket::restart()
{
    if (m_disposed || !m_hasRequest)
        return;
    dropSocket();
    m_stopped = false;
    startAttempt();
}

void ReconnectingWebSocket::reconnectLater()
{
    if (m_disposed || m_stopped || !m_hasRequest)
        return;
    dropSocket();
    scheduleReconnect();
}

void ReconnectingWebSocket::stop()
{
    m_stopped = true;
    m_reconnectTimer.stop();
    dropSocket();
}

void ReconnectingWebSocket::dispose()
{
    m_disposed = true;
    stop();
}

bool ReconnectingWebSocket::sendText(const QString &frame)
{
    if (!isOpen())
        return false;
    m_socket->sendTextMessage(frame);
    return true;
}

qint64 ReconnectingWebSocket::now() const
{
    if (m_options.clock)
        return m_options.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ReconnectingWebSocket::startAttempt()
{
    if (m_disposed || m_socket || !m_hasRequest)
        return;
    m_reconnectTimer.stop();
    const int attempt = ++m_attempts;
    m_currentAttempt = attempt;
    m_lastAttemptAtMs = now();
    m_opened = false;

    // An encrypted open sets up Qt's TLS, and with it OpenSSL.
    platform::setUpOpenSsl();
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr);
    m_socket = socket;
    socket->setMaxAllowedIncomingFrameSize(m_options.maxIncomingFrameBytes);
    socket->setMaxAllowedIncomingMessageSize(m_options.maxIncomingMessageBytes);
    // Queued, so handlers never run inside the socket's own emission (they
    // abort and delete it) and an owner call never emits synchronously. Each
    // handler checks its attempt is still the current one.
    const auto queued = Qt::QueuedConnection;
    connect(
        socket, &QWebSocket::connected, this, [this, attempt] { onOpened(attempt); }, queued);
    connect(
        socket, &QWebSocket::disconnected, this,
        [this, attempt] { onLost(attempt, m_opened ? LossReason::streamEnded : LossReason::openFailed, {}); }, queued);
    const auto onError = [this, attempt](QAbstractSocket::SocketError) {
        const QString detail = m_socket ? m_socket->errorString() : QString();
        onLost(attempt, m_opened ? LossReason::streamError : LossReason::openFailed, detail);
    };
    // A refused frame (too large, malformed) makes the socket close on its own;
    // it would then read on until the service answers the close, so we drop it.
    connect(
        socket, &QWebSocket::aboutToClose, this,
        [this, attempt] {
            const bool normal = !m_socket || m_socket->closeCode() == QWebSocketProtocol::CloseCodeNormal;
            const QString detail = m_socket ? m_socket->closeReason() : QString();
            const LossReason reason =
                !m_opened ? LossReason::openFailed : (normal ? LossReason::streamEnded : LossReason::streamError);
            onLost(attempt, reason, detail);
        },
        queued);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(socket, &QWebSocket::errorOccurred, this, onError, queued);
#else
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, onError, queued);
#endif
    // Binary frames are not connected at all: the service speaks text only.
    connect(
        socket, &QWebSocket::textMessageReceived, this,
        [this, attempt](const QString &frame) {
            if (!m_disposed && attempt == m_currentAttempt && m_opened)
                emit textReceived(frame);
        },
        queued);

    m_openTimer.start(m_options.openLimit);
    socket->open(m_request);
}

void ReconnectingWebSocket::onOpened(int attempt)
{
    if (m_disposed || attempt != m_currentAttempt || !m_socket)
        return;
    m_openTimer.stop();
    m_opened = true;
    emit connected();
}

void ReconnectingWebSocket::onLost(int attempt, LossReason reason, const QString &detail)
{
    if (m_disposed || attempt == 0 || attempt != m_currentAttempt)
        return;
    dropSocket();
    scheduleReconnect();
    emit disconnected(reason, detail); // last: a slot may stop, dispose or delete us
}

void ReconnectingWebSocket::dropSocket()
{
    m_openTimer.stop();
    m_opened = false;
    m_currentAttempt = 0;
    QWebSocket *socket = m_socket.data();
    m_socket = nullptr;
    if (!socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void ReconnectingWebSocket::scheduleReconnect()
{
    if (m_disposed || m_stopped || m_reconnectTimer.isActive())
        return;
    m_reconnectDueAtMs = now() + m_options.reconnectDelay.count();
    m_reconnectTimer.start(m_options.reconnectDelay);
}

} // namespace velmoro
