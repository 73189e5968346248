#pragma once
// A TCP relay on 127.0.0.1 in front of a fake: every byte goes through both
// ways, but when the fake ends a connection the client's side is left open
// until the client closes it (at most 60 s). So a TLS fake behind it ends
// its session with close_notify alone, as servers that wait for the
// client's own close do, and a client that waits for the TCP end hangs.

#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace velmoro::testing {

class TcpRelay : public QObject {
    Q_OBJECT
public:
    explicit TcpRelay(QObject *parent = nullptr);
    ~TcpRelay() override;

    bool start(quint16 targetPort); // any free port on 127.0.0.1; false when it cannot listen
    quint16 port() const;
    int connections() const;     // taken since start
    int openClientSides() const; // client connections still open

private:
    struct Link;
    void onNewConnection();
    void pump(QTcpSocket *from, QTcpSocket *to);
    void close(Link *link);

    QTcpServer *m_server = nullptr;
    quint16 m_target = 0;
    int m_connections = 0;
    QList<Link *> m_links;
};

} // namespace velmoro::testing
