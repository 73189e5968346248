// A peer floods the live connection: frames come over a real loopback
// WebSocket from a sender thread at a steady rate, into the whole home shell
// (the messenger window, or the main window on its messenger section) under
// the offscreen platform. A 4 ms heartbeat on the UI thread measures how long
// the window went without answering.
//   velmoro_messenger_flood_bench [rate per second] [seconds] [held messages] [case name part]
//
// Cases:
//   open chat           every frame a new message of the open dialog
//   list, messenger w.  the chat closed: every frame a message of one of 200 dialogs (unread counts, notices)
//   list, main window   the same in the main window's messenger section
//
// Figures: frames the view absorbed per second, the longest stall of the UI
// thread while the flood ran, and how long after the last frame the view
// showed everything. Goals: 10 000 a second absorbed, no stall over 100 ms,
// everything shown within 1 s.
#include "await_task.h"
#include "session_fixture.h"

#include "core/state/messenger_controller.h"
#include "ui/app/home_composition.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_message_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

constexpr qint64 kFloodBaseMs = 1'790'000'000'000;
constexpr int kFloodDialogs = 200;

Json floodDialog(int id, qint64 atMs, int unread)
{
    return Json{{"id", id},
                {"title", "Player " + std::to_string(id)},
                {"lastMessage", "hello"},
                {"lastMessageTime", atMs},
                {"unread", unread},
                {"userId2", std::to_string(1000 + id)}};
}

Json floodMessage(const std::string &id, int dialogId, qint64 atMs, const std::string &text)
{
    return Json{{"id", id},     {"dialogId", dialogId}, {"fromUserId", "8"}, {"fromLogin", "nova"},
                {"text", text}, {"mills", atMs}};
}

// Sends prepared frames to the first client at `rate` a second, from its own thread.
class FloodSender final : public QThread {
public:
    FloodSender(QList<QString> frames, int rate)
        : m_frames(std::move(frames))
        , m_rate(rate)
    {}

    quint16 port() const { return m_port.load(); }
    bool connected() const { return m_connected.load(); }
    void go() { m_go.store(true); }
    bool done() const { return m_done.load(); }
    // Ends the thread's loop; the client's connection closes with it.
    void quitSoon() { quit(); }

protected:
    void run() override
    {
        QWebSocketServer server(QStringLiteral("flood"), QWebSocketServer::NonSecureMode);
        server.listen(QHostAddress::LocalHost);
        QWebSocket *client = nullptr;
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
            if (!client) {
                client = server.nextPendingConnection();
                m_connected.store(true);
            }
        });
        m_port.store(server.serverPort());
        QElapsedTimer clock;
        bool started = false;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &server, [&] {
            if (!client || !m_go.load())
                return;
            if (!started) {
                started = true;
                clock.start();
            }
            const qint64 due = std::min<qint64>(m_frames.size(), clock.elapsed() * m_rate / 1000 + 1);
            int sent = m_sent.load();
            while (sent < due)
                client->sendTextMessage(m_frames[sent++]);
            client->flush();
            m_sent.store(sent);
            if (sent == m_frames.size()) {
                m_done.store(true);
                tick.stop();
            }
        });
        tick.start();
        exec();
        delete client;
    }

private:
    QList<QString> m_frames;
    int m_rate;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_sent{0};
};

// The longest time the UI thread went without running a 4 ms timer.
class Heartbeat {
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(4);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            if (qEnvironmentVariableIsSet("FLOOD_BENCH_STALLS") && now - m_last > 25'000'000)
                std::printf("    stall %.1f ms at %.0f ms\n", (now - m_last) / 1e6, now / 1e6);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double longestMs() const { return m_longest / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct FloodCase {
    const char *name;
    bool messengerWindow;
    bool openChat;
};

// Runs one flood; false when the view never caught up.
bool runFlood(const FloodCase &c, int rate, int seconds, int held)
{
    const int total = rate * seconds;
    QList<QString> frames;
    frames.reserve(total);
    const qint64 newest = kFloodBaseMs + qint64(held) * 1000;
    for (int i = 0; i < total; ++i) {
        const int dialog = c.openChat ? 1 : 2 + (i * 7919) % (kFloodDialogs - 1);
        const qint64 at = newest + qint64(i + 1) * 10;
        frames.append(QString::fromStdString(
            Json{{"type", "message/notify"},
                 {"message", floodMessage("f" + std::to_string(i), dialog, at, "flood number " + std::to_string(i))},
                 {"dialog", floodDialog(dialog, at, c.openChat ? 0 : 1 + i / (kFloodDialogs - 1))}}
                .dump()));
    }
    FloodSender sender(std::move(frames), rate);
    sender.start();
    while (sender.port() == 0)
        QThread::msleep(1);

    SessionFixture f;
    f.adjustEndpoints = [&sender](ServiceEndpoints &endpoints) {
        endpoints.messengerWebSocket = QUrl(QStringLiteral("ws://127.0.0.1:%1/websocket").arg(sender.port()));
    };
    Json dialogs = Json::array();
    for (int id = 1; id <= kFloodDialogs; ++id)
        dialogs.push_back(floodDialog(id, kFloodBaseMs - qint64(id) * 60000, 0));
    Json messages = Json::array();
    for (int i = 0; i < held; ++i)
        messages.push_back(floodMessage("h" + std::to_string(i), 1, kFloodBaseMs + qint64(i) * 1000,
                                        "held message " + std::to_string(i) + " with a few words in it"));
    f.backend.route("POST", "/login/launcherPC", signInReply());
    f.backend.route("POST", "/messenger", [&](const FakeRequest &request) {
        const bool open = request.json().value("dialogId", Json(0)) != Json(0);
        return FakeReply::json(
            {{"dialogs", dialogs}, {"messages", open ? messages : Json::array()}, {"messagesHasMore", false}});
    });
    f.backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
    SessionController &session = f.start(false);
    awaitTask(session.updateLanguage(QStringLiteral("en")));
    if (!awaitTask(session.signIn("ann", "secret")) || !session.messenger()) {
        std::fprintf(stderr, "sign-in failed\n");
        return false;
    }
    HomeShell::Options options;
    options.startInMessenger = true;
    options.messengerWindowMode = c.messengerWindow;
    auto shell = std::make_unique<HomeShell>(session, composeHomePages(), std::move(options));
    QObject::connect(&session, &SessionController::changed, shell.get(), &HomeShell::refresh);
    shell->resize(1280, 800);
    shell->show();
    MessengerController &messenger = *session.messenger();
    if (c.openChat)
        awaitTask(messenger.openDialogById(1));
    const auto settled = [&] {
        return sender.connected() && messenger.connection().isOpen() && !messenger.loading()
               && (!c.openChat || messenger.messages().size() == held);
    };
    QElapsedTimer wait;
    wait.start();
    while (!settled() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    auto *panel = shell->findChild<MessengerChatPanel *>();
    auto *list = shell->findChild<MessengerDialogsPanel *>();
    if (!settled() || !panel || !list) {
        std::fprintf(stderr, "%s: the shell did not settle\n", c.name);
        sender.quitSoon();
        sender.wait();
        return false;
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    const int startCounter = messenger.notificationCounter();
    // What the view shows once it has caught up.
    const auto caughtUp = [&] {
        if (!sender.done())
            return false;
        if (c.openChat) {
            QScrollBar *bar = panel->list()->verticalScrollBar();
            return panel->model()->rowCount() == held + total && bar->value() == bar->maximum();
        }
        return messenger.notificationCounter() - startCounter == total;
    };
    Heartbeat heartbeat;
    heartbeat.start();
    QElapsedTimer flood;
    flood.start();
    sender.go();
    // Processed as the launcher's own loop would; the stall is what the heartbeat saw.
    while (!sender.done() && flood.elapsed() < qint64(seconds) * 1000 * 20)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double floodMs = flood.nsecsElapsed() / 1e6;
    const int absorbedDuringFlood =
        c.openChat ? int(panel->model()->rowCount()) - held : messenger.notificationCounter() - startCounter;
    QElapsedTimer after;
    after.start();
    while (!caughtUp() && after.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double afterMs = after.nsecsElapsed() / 1e6;
    const double longest = heartbeat.longestMs();
    const bool ok = caughtUp();
    std::printf("%-22s %6d frames in %7.0f ms   absorbed %7.0f/s   longest stall %7.1f ms   shown all %s %7.0f ms "
                "after the last\n",
                c.name, total, floodMs, absorbedDuringFlood * 1000.0 / std::max(1.0, floodMs), longest, ok ? "" : "NOT",
                afterMs);
    if (!ok && c.openChat) {
        QScrollBar *bar = panel->list()->verticalScrollBar();
        std::printf("    rows %d of %d, scrolled %d of %d, held %lld\n", panel->model()->rowCount(), held + total,
                    bar->value(), bar->maximum(), static_cast<long long>(messenger.messages().size()));
    }
    std::fflush(stdout);
    shell.reset();
    sender.quitSoon();
    sender.wait();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    const int rate = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int held = argc > 3 ? std::max(0, std::atoi(argv[3])) : 2000;
    const QString only = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    std::printf("messenger flood bench (offscreen, 1280 x 800): %d frames a second for %d s, %d messages held\n", rate,
                seconds, held);
    bool ok = true;
    for (const FloodCase &c : {FloodCase{"open chat", true, true}, FloodCase{"list, messenger window", true, false},
                               FloodCase{"list, main window", false, false}}) {
        if (QString::fromLatin1(c.name).contains(only))
            ok = runFlood(c, rate, seconds, held) && ok;
    }
    return ok ? 0 : 1;
}
