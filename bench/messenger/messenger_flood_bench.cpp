// A peer floods the live connection: frames come over a real loopback
// WebSocket from a sender thread at a steady rate, into the whole home shell
// (the messenger window, or the main window on its messenger section) under
// the offscreen platform. A 4 ms heartbeat on the UI thread measures how long
// the window went without answering.
//   velmoro_messenger_flood_bench [rate per second] [seconds] [held messages] [case name part] [--smoke]
// --smoke runs every case for the seconds given, the 60 s ones too (a check that it still finishes).
//
// Cases:
//   open chat           every frame a new message of the open dialog
//   open chat, 60 s     the same for 60 s whatever the seconds given: a sustained flood
//   scrolled up, 60 s   the same with the reader ten wheel notches up: whether the
//                       row under the reader stays put, the rows held, the peak
//                       memory, how soon the newest shows once the reader is back
//                       at the end, and whether paging back then gives every
//                       message once, in order (run it alone for its own peak)
//   open chat, page size ignored  as open chat, with a service that answers
//                       every catch-up and every page back with up to 20 000
//                       messages where 50 were asked for
//   open chat, 60 s, page size ignored / scrolled up, 60 s, page size ignored
//                       the 60 s cases with that service (the scrolled-up one
//                       also pages back through it)
//   list, messenger w.  the chat closed: every frame a message of one of 200 dialogs (unread counts, notices)
//   list, main window   the same in the main window's messenger section
//
// The service behind it is stateful for the open chat: its latest page and
// older pages hold every message sent so far, so a controller that drops
// frames it cannot keep up with and catches up from the service still shows
// every message (the newest in the view, the rest as the reader scrolls back).
//
// Figures: frames the view absorbed per second (the newest message shown), the
// longest stall of the UI thread while the flood ran, the most frames queued
// for the controller, the catch-ups from the service, and how long after the
// last frame the view showed everything. Goals: 10 000 a second absorbed, no
// stall over 100 ms, the queue within its bound, everything shown (or caught
// up) within 1 s.
#include "await_task.h"
#include "session_fixture.h"
#include "threaded_fake_backend.h"
#include "wheel_events.h"

#include "core/state/messenger/messenger_controller.h"
#include "ui/app/home_composition.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_message_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

// How much longer than the goals the view may take to settle before a case
// counts as failed: a smoke run on a busy machine checks that it settles, not how soon.
int settleScale = 1;

constexpr qint64 kFloodBaseMs = 1'790'000'000'000;
constexpr int kFloodDialogs = 200;
// What a service that ignores the page size sends for a page of 50: the
// history back to this many messages (about 3 MB), catch-ups and pages back alike.
constexpr qsizetype kIgnoredPageSize = 20000;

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

// The open chat as the service holds it: `held` messages h0.., then the flood's f0...
struct FloodChat {
    int held = 0;
    qint64 newestHeldMs = 0;

    Json messageAt(qsizetype index) const
    {
        if (index < held)
            return floodMessage("h" + std::to_string(index), 1, kFloodBaseMs + qint64(index) * 1000,
                                "held message " + std::to_string(index) + " with a few words in it");
        const qsizetype i = index - held;
        return floodMessage("f" + std::to_string(i), 1, newestHeldMs + qint64(i + 1) * 10,
                            "flood number " + std::to_string(i));
    }
    // The place of a message id in the chat; -1 for none of ours.
    qsizetype indexOf(const QString &id) const
    {
        bool ok = false;
        const qsizetype n = id.mid(1).toLongLong(&ok);
        if (!ok || (!id.startsWith('h') && !id.startsWith('f')))
            return -1;
        return id.startsWith('h') ? n : held + n;
    }
    // Messages [from, to) and whether older ones remain.
    Json page(qsizetype from, qsizetype to) const
    {
        Json messages = Json::array();
        for (qsizetype i = std::max<qsizetype>(0, from); i < to; ++i)
            messages.push_back(messageAt(i));
        return messages;
    }
};

// Sends frames to the first client at `rate` a second, from its own thread.
class FloodSender final : public QThread {
public:
    FloodSender(std::function<QString(int)> frameAt, int total, int rate)
        : m_frameAt(std::move(frameAt))
        , m_total(total)
        , m_rate(rate)
    {}

    quint16 port() const { return m_port.load(); }
    bool connected() const { return m_connected.load(); }
    void go() { m_go.store(true); }
    bool done() const { return m_done.load(); }
    int sent() const { return m_sent.load(); }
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
            const qint64 due = std::min<qint64>(m_total, clock.elapsed() * m_rate / 1000 + 1);
            int sent = m_sent.load();
            while (sent < due) {
                client->sendTextMessage(m_frameAt(sent));
                m_sent.store(++sent); // the service holds what it has sent
            }
            client->flush();
            if (sent == m_total) {
                m_done.store(true);
                tick.stop();
            }
        });
        tick.start();
        exec();
        delete client;
    }

private:
    std::function<QString(int)> m_frameAt;
    int m_total;
    int m_rate;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_sent{0};
};

// The longest time the UI thread went without running a 4 ms timer, and the
// most frames queued for the controller at a beat.
class Heartbeat {
public:
    explicit Heartbeat(std::function<qsizetype()> queued)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(4);
        QObject::connect(&m_timer, &QTimer::timeout, [this, queued = std::move(queued)] {
            m_mostQueued = std::max(m_mostQueued, queued());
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
    qsizetype mostQueued() const { return m_mostQueued; }

private:
    qsizetype m_mostQueued = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct FloodCase {
    const char *name;
    bool messengerWindow;
    bool openChat;
    int seconds = 0; // 0: as given
    bool scrolledUp = false;
    // The service answers a catch-up with far more than the 50 asked for.
    bool ignoresPageSize = false;
};

// The process's peak resident memory so far, in MB; 0 when unknown.
double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The first index of the chat's messages `held` is a run of, or -1 when it is none.
qsizetype floodHeldRun(const QList<MessengerMessagePtr> &held, const FloodChat &chat)
{
    if (held.isEmpty())
        return -1;
    const qsizetype first = chat.indexOf(held.first()->id());
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (chat.indexOf(held[i]->id()) != first + i)
            return -1;
    }
    return first;
}

// The row at the middle of the list and where it is drawn.
struct FloodReading {
    QString id;
    int top = 0;
    bool operator==(const FloodReading &) const = default;
};

FloodReading floodReading(const MessengerChatPanel &panel)
{
    QListView *view = panel.list();
    const QModelIndex at = view->indexAt(view->viewport()->rect().center());
    if (!at.isValid())
        return {};
    return {panel.model()->rows().at(at.row())->id(), view->visualRect(at).top()};
}

// Whether the open chat's rows are a run of the service's messages up to the
// flood's last, with older ones still to load when the run starts later; -1
// when not, else the index of the first row.
qsizetype floodShownRun(const MessengerMessageListModel &model, const FloodChat &chat, qsizetype last)
{
    const QList<MessengerMessagePtr> &rows = model.rows();
    return !rows.isEmpty() && chat.indexOf(rows.last()->id()) == last ? floodHeldRun(rows, chat) : -1;
}

// After a flood into the chat of a reader who scrolled up: the reader goes
// back to the end, the newest shows, then the chat pages back to its first
// message. False when something was missing or out of order.
bool floodReturnAndPageBack(MessengerChatPanel &panel, MessengerController &messenger, const FloodChat &chat,
                            qsizetype last, std::function<void()> closeShell)
{
    QScrollBar *bar = panel.list()->verticalScrollBar();
    QElapsedTimer back;
    back.start();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    const auto newestShown = [&] {
        const QList<MessengerMessagePtr> &rows = panel.model()->rows();
        return !rows.isEmpty() && chat.indexOf(rows.last()->id()) == last && bar->value() == bar->maximum();
    };
    while (!newestShown() && back.elapsed() < 10000 * settleScale)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const bool shown = newestShown();
    const double shownMs = back.nsecsElapsed() / 1e6;
    if (!shown) {
        const QList<MessengerMessagePtr> &rows = panel.model()->rows();
        std::printf("    not at the newest: last row %lld of %lld, scrolled %d of %d\n",
                    static_cast<long long>(rows.isEmpty() ? -1 : chat.indexOf(rows.last()->id())),
                    static_cast<long long>(last), bar->value(), bar->maximum());
    }
    // The paging a reader's scrolling asks for, without the view: the reader is away from the end.
    closeShell();
    messenger.setOpenChatFollowsNewest(false);
    qsizetype first = floodHeldRun(messenger.messages(), chat);
    bool inOrder = first >= 0;
    int pages = 0;
    qsizetype mostHeld = messenger.messages().size();
    while (inOrder && messenger.hasMoreMessages()) {
        awaitTask(messenger.loadOlderMessages());
        ++pages;
        const qsizetype now = floodHeldRun(messenger.messages(), chat);
        inOrder = now >= 0 && now < first;
        first = now;
        mostHeld = std::max(mostHeld, messenger.messages().size());
    }
    const bool complete = inOrder && first == 0;
    std::printf("    back at the end: newest %s %.0f ms after; paged back %d pages (rows held at most %lld): %s\n",
                shown ? "shown" : "NOT shown", shownMs, pages, static_cast<long long>(mostHeld),
                complete ? "every message once, in order" : "NOT every message in order");
    return shown && complete;
}

// Runs one flood; false when the view never caught up.
bool runFlood(const FloodCase &c, int rate, int seconds, int held)
{
    if (c.seconds > 0)
        seconds = c.seconds;
    const int total = rate * seconds;
    const FloodChat chat{held, kFloodBaseMs + qint64(held) * 1000};
    const auto frameAt = [&chat, open = c.openChat](int i) {
        const int dialog = open ? 1 : 2 + (i * 7919) % (kFloodDialogs - 1);
        const qint64 at = chat.newestHeldMs + qint64(i + 1) * 10;
        const Json message =
            open ? chat.messageAt(chat.held + i)
                 : floodMessage("f" + std::to_string(i), dialog, at, "flood number " + std::to_string(i));
        return QString::fromStdString(Json{{"type", "message/notify"},
                                           {"message", message},
                                           {"dialog", floodDialog(dialog, at, open ? 0 : 1 + i / (kFloodDialogs - 1))}}
                                          .dump());
    };
    FloodSender sender(frameAt, total, rate);
    sender.start();
    while (sender.port() == 0)
        QThread::msleep(1);

    Json dialogs = Json::array();
    for (int id = 1; id <= kFloodDialogs; ++id)
        dialogs.push_back(floodDialog(id, kFloodBaseMs - qint64(id) * 60000, 0));
    // The messenger service answers from a thread of its own, as a real one is
    // another process: building its replies is no part of the stall measured.
    // Its longest build is shown apart; the handlers share only constants and atomics.
    std::atomic<qint64> serviceMostNs{0};
    std::atomic<qint64> chatLoads{0};
    ThreadedFakeBackend service;
    service.run([&](FakeBackend &backend) {
        backend.route("POST", "/messenger", [&](const FakeRequest &request) {
            QElapsedTimer building;
            building.start();
            const auto counted = qScopeGuard([&] {
                ++chatLoads;
                serviceMostNs.store(std::max(serviceMostNs.load(), building.nsecsElapsed())); // one writer
            });
            const bool open = request.json().value("dialogId", Json(0)) != Json(0);
            // Before the flood the whole chat; once it runs, the latest page with more before it.
            const qsizetype sent = sender.sent();
            const qsizetype end = c.openChat ? held + sent : held;
            // A service that ignores the page size sends far more than asked.
            const qsizetype from =
                sent > 0 ? std::max<qsizetype>(0, end - (c.ignoresPageSize ? kIgnoredPageSize : 50)) : 0;
            return FakeReply::json({{"dialogs", dialogs},
                                    {"messages", open ? chat.page(from, end) : Json::array()},
                                    {"messagesHasMore", open && from > 0}});
        });
        backend.route("POST", "/message/list", [&](const FakeRequest &request) {
            const QString before = QString::fromStdString(request.json().value("beforeMessageId", std::string()));
            const qsizetype end = std::max<qsizetype>(0, chat.indexOf(before));
            const qsizetype limit =
                c.ignoresPageSize ? kIgnoredPageSize : std::clamp<qsizetype>(request.json().value("limit", 50), 1, 100);
            return FakeReply::json({{"messages", chat.page(end - limit, end)}, {"hasMore", end - limit > 0}});
        });
        backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
    });
    SessionFixture f;
    f.adjustEndpoints = [&sender, &service](ServiceEndpoints &endpoints) {
        endpoints.messenger = service.baseUrl();
        endpoints.messengerWebSocket = QUrl(QStringLiteral("ws://127.0.0.1:%1/websocket").arg(sender.port()));
    };
    f.backend.route("POST", "/login/launcherPC", signInReply());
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
    while (!settled() && wait.elapsed() < 10000 * settleScale)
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

    FloodReading reading;
    if (c.scrolledUp) {
        turnWheel(panel->list()->viewport(), 10);
        reading = floodReading(*panel);
    }
    bool readingKept = true;
    qsizetype mostHeld = 0;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        mostHeld = std::max(mostHeld, messenger.messages().size());
        readingKept = readingKept && (!c.scrolledUp || floodReading(*panel) == reading);
    });
    watch.start();

    const int startCounter = messenger.notificationCounter();
    const qint64 startLoads = chatLoads.load();
    // What the view shows once it has caught up: every message, or the newest
    // ones in a run with the rest to load on scrolling back.
    const auto caughtUp = [&] {
        if (!sender.done() || messenger.queuedSocketFrames() > 0 || messenger.catchingUp())
            return false;
        if (c.scrolledUp)
            return true; // until the reader goes back to the end
        if (c.openChat) {
            QScrollBar *bar = panel->list()->verticalScrollBar();
            const qsizetype first = floodShownRun(*panel->model(), chat, held + total - 1);
            return first >= 0 && (first == 0 || messenger.hasMoreMessages()) && bar->value() == bar->maximum();
        }
        return messenger.notificationCounter() - startCounter == total;
    };
    const auto newestShown = [&] {
        const QList<MessengerMessagePtr> &rows = panel->model()->rows();
        return rows.isEmpty() ? 0 : int(std::max<qsizetype>(0, chat.indexOf(rows.last()->id()) - held + 1));
    };
    Heartbeat heartbeat([&messenger] { return messenger.queuedSocketFrames(); });
    heartbeat.start();
    QElapsedTimer flood;
    flood.start();
    sender.go();
    // Processed as the launcher's own loop would; the stall is what the heartbeat saw.
    while (!sender.done() && flood.elapsed() < qint64(seconds) * 1000 * 20)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double floodMs = flood.nsecsElapsed() / 1e6;
    const int absorbedDuringFlood = c.openChat ? newestShown() : messenger.notificationCounter() - startCounter;
    QElapsedTimer after;
    after.start();
    while (!caughtUp() && after.elapsed() < 5000 * settleScale)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double afterMs = after.nsecsElapsed() / 1e6;
    const double longest = heartbeat.longestMs();
    watch.stop();
    bool ok = caughtUp();
    std::printf("%-22s %6d frames in %7.0f ms   absorbed %7.0f/s   longest stall %7.1f ms   queued at most %5lld   "
                "catch-ups %3lld   shown all %s %7.0f ms after the last   rows %lld   peak memory %.0f MB\n",
                c.name, total, floodMs, absorbedDuringFlood * 1000.0 / std::max(1.0, floodMs), longest,
                static_cast<long long>(heartbeat.mostQueued()), static_cast<long long>(chatLoads.load() - startLoads),
                ok ? "" : "NOT", afterMs, static_cast<long long>(panel->model()->rowCount()), peakMemoryMb());
    if (c.ignoresPageSize)
        std::printf("    the service's longest reply took %.1f ms to build on its own thread\n",
                    serviceMostNs.load() / 1e6);
    if (!ok && c.openChat) {
        QScrollBar *bar = panel->list()->verticalScrollBar();
        std::printf("    rows %d of %d, scrolled %d of %d, held %lld\n", panel->model()->rowCount(), held + total,
                    bar->value(), bar->maximum(), static_cast<long long>(messenger.messages().size()));
    }
    if (c.scrolledUp) {
        std::printf("    reader's row %s (%s at %d), rows held at most %lld\n", readingKept ? "kept in place" : "MOVED",
                    qPrintable(reading.id), reading.top, static_cast<long long>(mostHeld));
        ok = floodReturnAndPageBack(*panel, messenger, chat, held + total - 1, [&shell] { shell.reset(); }) && ok
             && readingKept && !reading.id.isEmpty();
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
    QStringList args = app.arguments().mid(1);
    // A smoke run (CI): every case for the seconds given, the long ones too.
    const bool smoke = args.removeAll(QStringLiteral("--smoke")) > 0;
    if (smoke)
        settleScale = 20;
    const int rate = args.size() > 0 ? std::max(10, args[0].toInt()) : 10000;
    const int seconds = args.size() > 1 ? std::max(1, args[1].toInt()) : 10;
    const int held = args.size() > 2 ? std::max(0, args[2].toInt()) : 2000;
    const QString only = args.value(3);
    std::printf("messenger flood bench (offscreen, 1280 x 800): %d frames a second for %d s, %d messages held\n", rate,
                seconds, held);
    bool ok = true;
    for (const FloodCase &c :
         {FloodCase{"open chat", true, true}, FloodCase{"open chat, 60 s", true, true, 60},
          FloodCase{"scrolled up, 60 s", true, true, 60, true},
          FloodCase{"open chat, page size ignored", true, true, 0, false, true},
          FloodCase{"open chat, 60 s, page size ignored", true, true, 60, false, true},
          FloodCase{"scrolled up, 60 s, page size ignored", true, true, 60, true, true},
          FloodCase{"list, messenger window", true, false}, FloodCase{"list, main window", false, false}}) {
        if (!QString::fromLatin1(c.name).contains(only))
            continue;
        FloodCase run = c;
        if (smoke)
            run.seconds = 0;
        ok = runFlood(run, rate, seconds, held) && ok;
    }
    return ok ? 0 : 1;
}
