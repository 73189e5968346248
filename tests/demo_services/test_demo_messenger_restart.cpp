// Two players chatting through the demo services program, which is stopped
// and started again on the same port and data folder in the middle: it
// forgets every session, the players sign in again, and no message sent
// after that is missing from the other player's open chat.
#include "await_task.h"
#include "demo_services_process.h"
#include "session_fixture.h"

#include "core/backend/messenger_api.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/service_endpoints.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// The demo services on one port and data folder across restarts.
class RestartableDemoServices {
public:
    ~RestartableDemoServices() { stop(); }

    bool start()
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(QStringLiteral(VELMORO_DEMO_SERVICES_PROGRAM));
        m_process->setArguments(
            {QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--data"), m_data.path()});
        m_process->start();
        QByteArray output;
        while (!output.contains('\n') && m_process->waitForReadyRead(10000))
            output += m_process->readAllStandardOutput();
        const QByteArray marker = "listening on ";
        const qsizetype at = output.indexOf(marker);
        if (at < 0)
            return false;
        m_baseUrl = QUrl(QString::fromUtf8(output.mid(at + marker.size()).trimmed()));
        m_port = quint16(m_baseUrl.port());
        return m_port != 0;
    }
    void stop()
    {
        if (m_process)
            stopDemoServices(*m_process);
    }
    const QUrl &baseUrl() const { return m_baseUrl; }

private:
    QTemporaryDir m_data;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QUrl m_baseUrl;
};

struct Player {
    SessionFixture f;
    QString login;
    QString password;

    bool signIn(const QUrl &services)
    {
        f.adjustEndpoints = [services](ServiceEndpoints &endpoints) {
            endpoints = ServiceEndpoints::loopback(services, MessengerApi::webSocketUriFor(services));
        };
        return awaitTask(f.start(false).signIn(login, password));
    }
    MessengerController &messenger() { return *f.session->messenger(); }
    QString userId() const { return f.session->user()->userId(); }
    bool shows(const QString &text)
    {
        for (const MessengerMessagePtr &message : messenger().messages())
            if (message->text() == text && !message->pending())
                return true;
        return false;
    }
    bool signedInLive()
    {
        return f.session->messenger() && messenger().connection().isOpen() && !messenger().loading();
    }
};

} // namespace

class DemoMessengerRestartTest : public QObject {
    Q_OBJECT
private slots:
    void noMessageIsLostAcrossARestart()
    {
        RestartableDemoServices services;
        QVERIFY2(services.start(), "the demo services did not start");
        Player demo{{}, QStringLiteral("demo"), QStringLiteral("velmoro-demo")};
        Player player{{}, QStringLiteral("player"), QStringLiteral("player-demo")};
        QVERIFY(demo.signIn(services.baseUrl()));
        QVERIFY(player.signIn(services.baseUrl()));
        QTRY_VERIFY_WITH_TIMEOUT(demo.signedInLive() && player.signedInLive(), 10000);
        awaitTask(player.messenger().openDirectDialog(demo.userId()));
        awaitTask(demo.messenger().openDirectDialog(player.userId()));
        QVERIFY(player.messenger().activeDialogId() > 0);
        awaitTask(demo.messenger().sendMessage(QStringLiteral("before the restart")));
        QTRY_VERIFY_WITH_TIMEOUT(player.shows(QStringLiteral("before the restart")), 10000);

        services.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!player.messenger().connection().isOpen(), 10000);
        QVERIFY2(services.start(), "the demo services did not start again");
        // The player's connection comes back with its old token, which the service refuses.
        const qint64 restartedAt =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        const ReconnectingWebSocket &connection = player.messenger().connection();
        QTRY_VERIFY_WITH_TIMEOUT(connection.lastAttemptAtMs() >= restartedAt && !connection.isOpening(), 15000);

        // The restarted service knows no session: each player signs in again,
        // gets a new token, and opens the chat again.
        QVERIFY(player.signIn(services.baseUrl()));
        awaitTask(player.messenger().openDirectDialog(demo.userId()));
        QVERIFY(player.messenger().activeDialogId() > 0);
        QVERIFY(demo.signIn(services.baseUrl()));
        awaitTask(demo.messenger().openDirectDialog(player.userId()));
        // Sent at once, maybe before the player's connection has signed in again.
        awaitTask(demo.messenger().sendMessage(QStringLiteral("right after the restart")));
        QTRY_VERIFY_WITH_TIMEOUT(player.shows(QStringLiteral("right after the restart")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(player.signedInLive(), 10000);
        awaitTask(demo.messenger().sendMessage(QStringLiteral("later on")));
        QTRY_VERIFY_WITH_TIMEOUT(player.shows(QStringLiteral("later on")), 10000);
        // And back.
        awaitTask(player.messenger().sendMessage(QStringLiteral("got them all")));
        QTRY_VERIFY_WITH_TIMEOUT(demo.shows(QStringLiteral("got them all")), 10000);
        QCOMPARE(player.messenger().error(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(DemoMessengerRestartTest)
#include "test_demo_messenger_restart.moc"
