/*
 * Runs a real messenger controller against a local HTTP and WebSocket backend. The builders make
 * the JSON that the rig serves as replies or pushes as frames, and the small readers turn the
 * controller's lists into ids that tests can compare. Set the rig's tuning fields first, then call
 * start(), which copies them into the controller's options; waitConnected() comes after that,
 * since it needs a controller. Clock and message times share one fixed base, so order and age do
 * not depend on when a test runs.
 */
#pragma once
// A messenger controller over the fake backend, with a short reconnect delay
// and a fixed local clock, and small builders for the service's JSON:
//
//   MessengerRig rig;
//   rig.serveList({dialogJson(3, "Ann", 1000)});
//   auto &messenger = rig.start();          // initialize() awaited: list loaded, socket connecting
//   messenger.applySocketFrame(frameText(messageFrame("message/notify", messageJson("m1", 3, 2000, "hi"))));

#include "await_task.h"
#include "client_lifetime.h"
#include "fake_backend.h"
#include "sample_users.h"

#include "core/backend/messenger_api.h"
#include "core/state/messenger/messenger_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

namespace velmoro::testing {

using MessengerJson = nlohmann::ordered_json;

// 2026-12-15 12:00 local time, the rig's clock; message times below count from it.
inline QDateTime messengerBaseTime()
{
    // This is local time, so the matching epoch value differs between time zones. Compare against
    // messengerMs() rather than a literal number.
    return QDateTime(QDate(2026, 12, 15), QTime(12, 0));
}

inline qint64 messengerMs(qint64 offsetMs)
{
    // An offset of 3000 means 12:00:03 on the rig's clock.
    return messengerBaseTime().toMSecsSinceEpoch() + offsetMs;
}

// A dialog as the service lists it; `atMs` (from the rig's clock) 0 = no last-message time.
inline MessengerJson dialogJson(qint64 id, const QString &title, qint64 atMs = 0, int unread = 0,
                                const MessengerJson &extra = MessengerJson::object())
{
    // With atMs 0 the time field is left out altogether, so a dialog at exactly the base time
    // cannot be built this way; use 1 instead.
    MessengerJson dialog{{"id", id}, {"title", title.toStdString()}, {"unread", unread}};
    if (atMs != 0)
        dialog["lastMessageTime"] = messengerMs(atMs);
    // Runs last, so a key in `extra` replaces the value set above: {"unread", 5} wins over the
    // `unread` argument.
    for (const auto &[key, value] : extra.items())
        dialog[key] = value;
    return dialog;
}

inline MessengerJson messageJson(const QString &id, qint64 dialogId, qint64 atMs, const QString &text,
                                 const MessengerJson &extra = MessengerJson::object())
{
    // Unlike in dialogJson(), the time is always written, so atMs 0 means exactly the base time.
    // Keys in `extra` override these fields too.
    MessengerJson message{
        {"id", id.toStdString()}, {"dialogId", dialogId}, {"mills", messengerMs(atMs)}, {"text", text.toStdString()}};
    for (const auto &[key, value] : extra.items())
        message[key] = value;
    return message;
}

inline MessengerJson messengerList(const MessengerJson &dialogs, const MessengerJson &messages = MessengerJson::array(),
                                   bool hasMore = false)
{
    // nlohmann reads a list of pairs that each start with a string as an object, so this is one
    // object with three keys.
    return {{"dialogs", dialogs}, {"messages", messages}, {"messagesHasMore", hasMore}};
}

inline FakeReply delayedJson(const MessengerJson &body, int delayMs)
{
    FakeReply reply = FakeReply::json(body);
    // The delay comes before the headers, so the client sees no part of the reply until it has
    // passed.
    reply.delayBeforeHeadersMs = delayMs;
    return reply;
}

inline QString frameText(const MessengerJson &frame)
{
    return QString::fromStdString(frame.dump());
}

inline MessengerJson messageFrame(const QString &type, const MessengerJson &message,
                                  const std::optional<MessengerJson> &dialog = std::nullopt)
{
    // Without a dialog the frame has no "dialog" key at all, which is not the same as a null one.
    MessengerJson frame{{"type", type.toStdString()}, {"message", message}};
    if (dialog)
        frame["dialog"] = *dialog;
    return frame;
}

inline QList<qint64> dialogIds(const MessengerController &messenger)
{
    // Keeps the controller's order, so a comparison checks the sorting as well as the contents.
    QList<qint64> ids;
    for (const MessengerDialogPtr &dialog : messenger.dialogs())
        ids.append(dialog->id());
    return ids;
}

inline QStringList messageIds(const MessengerController &messenger)
{
    QStringList ids;
    for (const MessengerMessagePtr &message : messenger.messages())
        ids.append(message->id());
    return ids;
}

// Gives null when the id is not listed, so check the result before using it.
inline MessengerDialogPtr listedDialog(const MessengerController &messenger, qint64 id)
{
    for (const MessengerDialogPtr &dialog : messenger.dialogs()) {
        if (dialog->id() == id)
            return dialog;
    }
    return nullptr;
}

// Members are destroyed in reverse order after the destructor body, so the backend, declared
// first, outlives the controller and the client that talk to it.
struct MessengerRig {
    FakeBackend backend;
    std::unique_ptr<MessengerApi> api;
    ControllerPtr<MessengerController> controller;
    std::chrono::milliseconds reconnectDelay{300};
    // Both bounds start at the controller's own defaults; a test can set smaller ones before
    // start() to reach them with few messages.
    qsizetype maxQueuedFrames = MessengerControllerOptions{}.maxQueuedFrames;
    qsizetype maxOpenChatMessages = MessengerControllerOptions{}.maxOpenChatMessages;
    std::chrono::milliseconds catchUpRetryDelay{20};
    std::chrono::milliseconds refreshPageSpacing{20};

    ~MessengerRig()
    {
        // The controller was built on *api, so it has to go before the client is handed over for
        // retirement.
        controller.reset();
        retireClient(std::move(api));
    }

    MessengerRig()
    {
        // The servers start before their addresses are read for the client. The two default
        // replies let start() succeed in tests that serve nothing themselves.
        backend.start();
        backend.startWebSocket();
        api = std::make_unique<MessengerApi>(backend.baseUrl(), backend.webSocketUrl(), std::chrono::seconds(5));
        backend.route("POST", "/dialog/read", FakeReply::json(MessengerJson::object()));
        serveList(MessengerJson::array());
    }

    void serveList(const MessengerJson &dialogs, const MessengerJson &messages = MessengerJson::array(),
                   bool hasMore = false)
    {
        backend.route("POST", "/messenger", FakeReply::json(messengerList(dialogs, messages, hasMore)));
    }

    // Builds the controller; `initialize` awaited unless told otherwise.
    MessengerController &start(LauncherUser user = sampleUser(), bool initialize = true)
    {
        MessengerControllerOptions options;
        options.connection.reconnectDelay = reconnectDelay;
        options.maxQueuedFrames = maxQueuedFrames;
        options.maxOpenChatMessages = maxOpenChatMessages;
        options.catchUpRetryDelay = catchUpRetryDelay;
        options.refreshPageSpacing = refreshPageSpacing;
        // The clock stands still: however long a test waits, the controller reads the same time.
        options.clock = [] { return messengerBaseTime(); };
        // The options are handed over here, so changing a rig field afterwards has no effect on
        // this controller.
        controller = makeController<MessengerController>(*api, std::move(user), std::move(options));
        // With `initialize` false the caller gets the controller untouched and has to await
        // initialize() itself.
        if (initialize)
            awaitTask(controller->initialize());
        return *controller;
    }

    // Waits for the open connection and its auth frame; false when none came.
    bool waitConnected(int clients = 1)
    {
        // The number of clients must match exactly, so a surplus connection also keeps this
        // waiting until the 5 seconds are over. Requires start() to have run.
        return QTest::qWaitFor(
            [&] { return backend.webSocketClientCount() == clients && controller->connection().isOpen(); }, 5000);
    }

    // Sends a frame from the service to every open connection.
    void push(const MessengerJson &frame) { backend.pushWebSocketFrame(frameText(frame)); }

    // Bodies of the requests to one path, parsed.
    QList<MessengerJson> bodies(const QByteArray &path) const
    {
        // The bodies are parsed into a list of their own, so clearing the backend's requests later
        // does not change it.
        QList<MessengerJson> list;
        for (const FakeRequest &request : backend.requestsTo(path))
            list.append(request.json());
        return list;
    }
};

} // namespace velmoro::testing
