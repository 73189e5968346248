/*
 * Each accepted client is paired with its own socket to the target in a Link, and every signal
 * from either socket leads to pump() or to the end of the pair. The two ends are treated
 * differently: when the target disconnects, a timer starts and the client stays connected, while a
 * client's disconnect closes both. m_links holds the live pairs, and close() is the one place that
 * frees them.
 */
#include "tcp_relay.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace velmoro::testing {

namespace {

constexpr qint64 kBuffer = 256 * 1024;
constexpr int kLeftOpenMs = 60000;
constexpr int kMaxLinks = 32;

} // namespace

struct TcpRelay::Link {
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QTimer *leftOpen = nullptr;
};

TcpRelay::TcpRelay(QObject *parent)
    : QObject(parent)
{}

TcpRelay::~TcpRelay()
{
    // close() takes the link out of the list, which is what ends this loop.
    while (!m_links.isEmpty())
        close(m_links.first());
}

bool TcpRelay::start(quint16 targetPort)
{
    m_target = targetPort;
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &TcpRelay::onNewConnection);
    }
    // A second call keeps the listening port and changes only the target, which applies to
    // connections accepted from then on.
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TcpRelay::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

int TcpRelay::connections() const
{
    return m_connections;
}

int TcpRelay::openClientSides() const
{
    return int(std::count_if(m_links.begin(), m_links.end(), [](const Link *link) {
        return link->client->state() == QAbstractSocket::ConnectedState;
    }));
}

void TcpRelay::onNewConnection()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        ++m_connections;
        // A connection over the limit is dropped at once but still counted in connections().
        if (m_links.size() >= kMaxLinks) {
            client->abort();
            client->deleteLater();
            continue;
        }
        auto *link = new Link;
        link->client = client;
        link->upstream = new QTcpSocket;
        link->leftOpen = new QTimer;
        link->leftOpen->setSingleShot(true);
        link->leftOpen->setInterval(kLeftOpenMs);
        m_links.append(link);
        client->setReadBufferSize(kBuffer);
        link->upstream->setReadBufferSize(kBuffer);
        connect(link->leftOpen, &QTimer::timeout, this, [this, link] { close(link); });
        connect(client, &QTcpSocket::readyRead, this, [this, link] { pump(link->client, link->upstream); });
        connect(client, &QTcpSocket::bytesWritten, this, [this, link] { pump(link->upstream, link->client); });
        connect(link->upstream, &QTcpSocket::connected, this, [this, link] { pump(link->client, link->upstream); });
        connect(link->upstream, &QTcpSocket::readyRead, this, [this, link] { pump(link->upstream, link->client); });
        connect(link->upstream, &QTcpSocket::bytesWritten, this, [this, link] { pump(link->client, link->upstream); });
        // The fake has ended: pass on what it sent, and leave the client's side open.
        connect(link->upstream, &QTcpSocket::disconnected, this, [link] {
            link->client->write(link->upstream->readAll());
            link->leftOpen->start();
        });
        // While the timer runs, the target has ended normally, and aborting here would close the
        // side that has to stay open.
        connect(link->upstream, &QTcpSocket::errorOccurred, this, [link] {
            if (link->upstream->state() == QAbstractSocket::UnconnectedState && !link->leftOpen->isActive())
                link->client->abort(); // the fake is not there: refuse, as it would
        });
        // Deferred: this runs inside the socket's own signal.
        connect(client, &QTcpSocket::disconnected, this,
                [this, link] { QTimer::singleShot(0, this, [this, link] { close(link); }); });
        link->upstream->connectToHost(QHostAddress::LocalHost, m_target);
    }
}

void TcpRelay::pump(QTcpSocket *from, QTcpSocket *to)
{
    if (from->state() == QAbstractSocket::UnconnectedState && from->bytesAvailable() == 0)
        return;
    // Nothing is read yet, so early client bytes stay in their socket until the upstream's
    // connected signal pumps again.
    if (to->state() != QAbstractSocket::ConnectedState)
        return;
    // Stopping at a full write queue, with the read buffers capped too, slows a fast sender to the
    // receiver's pace; bytesWritten resumes the copy.
    while (from->bytesAvailable() > 0 && to->bytesToWrite() < kBuffer)
        to->write(from->read(64 * 1024));
}

void TcpRelay::close(Link *link)
{
    // The timer and a deferred disconnect can both ask for the same link; the second finds it gone
    // from the list.
    if (!m_links.removeOne(link))
        return;
    for (QTcpSocket *socket : {link->client, link->upstream}) {
        // Handlers go before abort(), which emits disconnected and would otherwise run lambdas
        // that use the link freed below.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    link->leftOpen->disconnect(this);
    link->leftOpen->deleteLater();
    delete link;
}

} // namespace velmoro::testing
