#pragma once
// The open chat of dialog 3 over a stateful service: its history, every
// message it sent, oldest first, with its latest page and the pages before a
// message served from it, 50 at most; and floods that outrun the batches.
#include "messenger_test_fixture.h"

#include <functional>

namespace velmoro::testing {

// Dialogs 3 (open, with m1 and m2), 4 and 5, newest first.
inline MessengerController &startWithOpenDialog(MessengerRig &rig)
{
    rig.serveList(
        MessengerJson::array({dialogJson(3, "Cid", 3000), dialogJson(4, "Dee", 2000), dialogJson(5, "Eve", 1000)}),
        MessengerJson::array({messageJson("m1", 3, 100, "one"), messageJson("m2", 3, 200, "two")}));
    auto &messenger = rig.start();
    awaitTask(messenger.openDialogById(3));
    if (!QTest::qWaitFor([&] { return rig.backend.requestsTo("/dialog/read").size() == 1; }, 3000))
        QTest::qFail("the open's read mark never came", __FILE__, __LINE__);
    rig.backend.clearRequests();
    return messenger;
}

// The service as it is: `history`, every message it sent, oldest first (m1
// and m2 of dialog 3 to begin with; it must outlive the rig's requests); its
// latest page and the pages before a message are served from it, 50 at most.
inline FakeReply latestHistoryPage(const MessengerJson &history,
                                   const MessengerJson &otherDialogs = MessengerJson::array())
{
    const size_t from = history.size() > 50 ? history.size() - 50 : 0;
    MessengerJson page = MessengerJson::array();
    for (size_t i = from; i < history.size(); ++i)
        page.push_back(history[i]);
    MessengerJson dialogs = otherDialogs;
    dialogs.push_back(dialogJson(3, "Cid", 3000));
    return FakeReply::json(messengerList(dialogs, page, from > 0));
}

// The up to 50 messages of `history` before the request's "beforeMessageId".
inline FakeReply olderHistoryPage(const MessengerJson &history, const FakeRequest &request)
{
    const std::string before = request.json().value("beforeMessageId", std::string());
    size_t end = 0;
    while (end < history.size() && history[end]["id"] != before)
        ++end;
    const size_t from = end > 50 ? end - 50 : 0;
    MessengerJson page = MessengerJson::array();
    for (size_t i = from; i < end; ++i)
        page.push_back(history[i]);
    return FakeReply::json({{"messages", page}, {"hasMore", from > 0}});
}

inline void serveHistory(MessengerRig &rig, MessengerJson &history)
{
    history = MessengerJson::array({messageJson("m1", 3, 100, "one"), messageJson("m2", 3, 200, "two")});
    rig.backend.route("POST", "/messenger", [&history](const FakeRequest &) { return latestHistoryPage(history); });
    rig.backend.route("POST", "/message/list",
                      [&history](const FakeRequest &request) { return olderHistoryPage(history, request); });
}

// The open chat of startWithOpenDialog over the service of serveHistory, connected.
inline MessengerController &startWithHistory(MessengerRig &rig, MessengerJson &history)
{
    auto &messenger = startWithOpenDialog(rig);
    if (!rig.waitConnected())
        QTest::qFail("the connection never opened", __FILE__, __LINE__);
    serveHistory(rig, history);
    return messenger;
}

// Bursts of messages into the open chat, each kept in `history`, until one
// outruns the batches and the chat is caught up; the number sent. `alongside`
// runs after each, with its number.
inline int floodPastTheQueueBound(MessengerRig &rig, MessengerController &messenger, MessengerJson &history,
                                  const std::function<void(int)> &alongside = {})
{
    int sent = 0;
    for (int burst = 0; burst < 30 && rig.backend.requestsTo("/messenger").isEmpty(); ++burst) {
        for (int i = 0; i < 200; ++i, ++sent) {
            history.push_back(messageJson(QString("f%1").arg(sent), 3, 10000 + sent, "flood"));
            rig.push(messageFrame("message/notify", history.back()));
            if (alongside)
                alongside(sent);
        }
        const QString last = QString("f%1").arg(sent - 1);
        if (!QTest::qWaitFor(
                [&] {
                    return messenger.messages().value(messenger.messages().size() - 1)->id() == last
                           || !rig.backend.requestsTo("/messenger").isEmpty();
                },
                10000))
            break;
    }
    return sent;
}

// Every older page loaded.
inline void loadEveryOlderPage(MessengerController &messenger)
{
    for (int page = 0; page < 400 && messenger.hasMoreMessages(); ++page)
        awaitTask(messenger.loadOlderMessages());
}

inline QStringList historyIds(const MessengerJson &history)
{
    QStringList ids;
    for (const auto &message : history)
        ids << QString::fromStdString(message["id"].get<std::string>());
    return ids;
}

} // namespace velmoro::testing
