// Messenger screen figures under the offscreen platform: opening a chat of
// 1 000, 5 000 and 10 000 messages in the chat panel (built, laid out, scrolled
// to the end and painted; the open chat keeps its bound of them), reading it
// back one screen at a time, and appending one message to the open chat at
// its bound (the pending copy of a send: model diff, row insert, the oldest
// row's removal, layout and one paint of the list).
//   velmoro_messenger_screen_bench [appends]
//
// Goals: an appended message within 16 ms; the open time growing with the
// rows on screen, not with the messages held.
#include "await_task.h"
#include "session_fixture.h"

#include "core/backend/messenger_api.h"
#include "core/state/messenger/messenger_controller.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_message_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

constexpr qint64 kScreenBenchBaseMs = 1'790'000'000'000;

Json screenBenchMessages(int count)
{
    Json messages = Json::array();
    for (int i = 0; i < count; ++i) {
        const bool mine = i % 3 == 0;
        // A few per minute, so grouping, day chips and wrapping all occur.
        std::string text = "Message " + std::to_string(i) + ": see you at the harbour tonight";
        if (i % 7 == 0)
            text += ", and bring the lanterns, the long ones, we need light for the whole dock";
        messages.push_back({{"id", "m" + std::to_string(i)},
                            {"dialogId", 1},
                            {"mills", kScreenBenchBaseMs + qint64(i) * 40'000},
                            {"text", text},
                            {"userId", mine ? "7" : "8"},
                            {"fromLogin", mine ? "me" : "nova"}});
    }
    return messages;
}

double screenBenchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Waits until nothing is queued, so one step's work does not land in the next.
void screenBenchSettle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int appends = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

    SessionFixture f;
    Json messages = Json::array();
    f.backend.route("POST", "/login/launcherPC",
                    FakeReply::json({{"type", "success"}, {"userId", "7"}, {"token", "t-1"}, {"login", "me"}}));
    f.backend.route("POST", "/messenger", [&messages](const FakeRequest &request) {
        const bool open = request.json().value("dialogId", Json(0)) != Json(0);
        const Json dialogs = Json::array({{{"id", 1}, {"title", "nova"}, {"unread", 0}}});
        return FakeReply::json(
            {{"dialogs", dialogs}, {"messages", open ? messages : Json::array()}, {"messagesHasMore", false}});
    });
    f.backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
    SessionController &session = f.start(false);
    if (!awaitTask(session.signIn("me", "secret1")) || !session.messenger()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    MessengerController &messenger = *session.messenger();

    std::printf("messenger screen bench (offscreen), panel 860 x 760, %d appends\n", appends);
    for (const int count : {1000, 5000, 10000}) {
        messages = screenBenchMessages(count);
        awaitTask(messenger.refresh(1));
        // The open chat keeps its bound of them, the newest.
        const qsizetype held = std::min<qsizetype>(
            {qsizetype(count), MessengerControllerOptions{}.maxOpenChatMessages, MessengerApi::messagesKept});
        if (messenger.messages().size() != held) {
            std::fprintf(stderr, "the controller holds %lld messages, not %lld\n",
                         static_cast<long long>(messenger.messages().size()), static_cast<long long>(held));
            return 1;
        }
        // Open: the panel built over the held messages, laid out, scrolled to the end and painted.
        std::vector<double> opens, rows, layouts, paints;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            auto panel = std::make_unique<MessengerChatPanel>(session);
            panel->resize(860, 760);
            panel->show();
            panel->setMessenger(&messenger);
            const qint64 rowsDone = timer.nsecsElapsed();
            QListView *list = panel->list();
            list->doItemsLayout();
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            const qint64 layoutDone = timer.nsecsElapsed();
            panel->repaint();
            // Rows whose measured height differs from its estimate are laid out again after the paint.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            panel->repaint();
            const qint64 paintDone = timer.nsecsElapsed();
            opens.push_back(paintDone / 1e6);
            rows.push_back(rowsDone / 1e6);
            layouts.push_back((layoutDone - rowsDone) / 1e6);
            paints.push_back((paintDone - layoutDone) / 1e6);
            screenBenchSettle();
        }
        std::printf("open %5d messages (%5lld held)   median %8.2f ms   min %8.2f ms   (rows %.2f, layout %.2f, "
                    "paint %.2f)\n",
                    count, static_cast<long long>(held), screenBenchMedian(opens),
                    *std::min_element(opens.begin(), opens.end()), screenBenchMedian(rows), screenBenchMedian(layouts),
                    screenBenchMedian(paints));
    }

    // Append: the panel stays open over the 10 000-message chat; each send adds the pending copy at once.
    auto panel = std::make_unique<MessengerChatPanel>(session);
    panel->resize(860, 760);
    panel->show();
    panel->setMessenger(&messenger);
    // As the messenger page does: the panel follows the controller's notifications.
    QObject::connect(&messenger, &MessengerController::changed, panel.get(), &MessengerChatPanel::updateFromState);
    QListView *list = panel->list();
    list->doItemsLayout();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    screenBenchSettle();

    // Reading back: one screen up at a time from the end, each step painted (rows
    // sized by an estimate are measured then and the list laid out again).
    std::vector<double> scrolls;
    for (int step = 0; step < 20; ++step) {
        QElapsedTimer timer;
        timer.start();
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->value() - list->viewport()->height());
        list->viewport()->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        list->viewport()->repaint();
        scrolls.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("scroll up one screen       median %8.2f ms   max %8.2f ms\n", screenBenchMedian(scrolls),
                *std::max_element(scrolls.begin(), scrolls.end()));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    screenBenchSettle();
    std::vector<double> times;
    const qsizetype heldBefore = messenger.messages().size();
    for (int i = 0; i < appends; ++i) {
        const qsizetype before = messenger.messages().size();
        QElapsedTimer timer;
        timer.start();
        const QString text = QStringLiteral("one more line, number %1").arg(i);
        auto sending = messenger.sendMessage(text);
        // Until the new row is in the list and laid out (the chat at its
        // bound lets its oldest row go: the list need not grow), then painted
        // once; the eased scroll to it then runs on its own.
        MessengerMessageListModel &rows = *panel->model();
        while ((rows.rowCount() == 0 || rows.messageAt(rows.rowCount() - 1)->text() != text) && timer.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        list->viewport()->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
        // At its bound the chat may let an older row go for it.
        if (rows.rowCount() == 0 || rows.messageAt(rows.rowCount() - 1)->text() != text
            || messenger.messages().size() > before + 1) {
            std::fprintf(stderr, "append %d did not add a row: %d rows, the last %s, %lld held\n", i, rows.rowCount(),
                         rows.rowCount() ? qPrintable(rows.messageAt(rows.rowCount() - 1)->text()) : "none",
                         static_cast<long long>(messenger.messages().size()));
            return 1;
        }
        awaitTask(std::move(sending));
        screenBenchSettle();
    }
    std::printf("append to %lld messages   median %8.2f ms   max %8.2f ms   goal <= 16 ms   (%lld held after)\n",
                static_cast<long long>(heldBefore), screenBenchMedian(times),
                *std::max_element(times.begin(), times.end()), static_cast<long long>(messenger.messages().size()));
    return 0;
}
