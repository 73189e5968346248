/*
 * Builds the JSON a messenger backend would answer with and drives the page through the same list
 * clicks and wheel turns a user makes. A test fills the dialogs and messages first, then show()
 * signs in, creates the page and waits for its window; the accessors that go through the page need
 * that call to have happened. The fake routes read the struct's fields when a request arrives, so
 * later changes to them reach later answers. Helpers that wait return false on a timeout, leaving
 * the caller to fail the test.
 */
#pragma once
// A signed-in session over the fake backend with the messenger page shown:
// the dialogs it lists and the messages an opened dialog serves.
#include "await_task.h"
#include "session_fixture.h"
#include "wheel_events.h"

#include "core/state/messenger/messenger_controller.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_composer.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_message_list.h"
#include "ui/screens/messenger/messenger_page.h"

#include <QDateTime>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace velmoro::testing {

using Json = nlohmann::ordered_json;

inline qint64 msAgo(qint64 ms)
{
    return QDateTime::currentMSecsSinceEpoch() - ms;
}

// A time of 0 or an empty last text leaves its key out altogether, which gives a dialog without a
// last message rather than one with blank values.
inline Json chatDialog(qint64 id, const QString &title, qint64 atMs, int unread, const QString &last = {})
{
    Json dialog{{"id", id}, {"title", title.toStdString()}, {"unread", unread}};
    if (atMs != 0)
        dialog["lastMessageTime"] = atMs;
    if (!last.isEmpty())
        dialog["lastMessage"] = last.toStdString();
    return dialog;
}

// The default author "8" is the other person; "7" is the id that acceptSends() puts on the user's
// own messages. The result is a plain object, so a test can add fields such as "deleted" before
// serving it.
inline Json chatMessage(const QString &id, qint64 dialogId, qint64 atMs, const QString &text,
                        const QString &userId = "8")
{
    return {{"id", id.toStdString()},
            {"dialogId", dialogId},
            {"mills", atMs},
            {"text", text.toStdString()},
            {"userId", userId.toStdString()}};
}

// A signed-in session whose messenger lists `dialogs`; opening a dialog serves `messages`.
struct MessengerScreen {
    // Declared before the page so that it is destroyed after it: the page is built on this
    // fixture's session.
    SessionFixture f;
    Json dialogs = Json::array();
    Json messages = Json::array();
    bool hasMore = false;
    std::unique_ptr<MessengerPage> page;

    SessionController &signIn()
    {
        // The handler keeps this pointer, so the struct must stay at the same address once signed
        // in.
        f.backend.route("POST", "/messenger", [this](const FakeRequest &request) {
            const Json body = request.json();
            // A missing, non-numeric or zero dialogId counts as a plain listing and gets no
            // messages. Any other id gets the same messages, whichever dialog it names.
            const bool open = body.value("dialogId", Json(0)).is_number() && body.value("dialogId", Json(0)) != 0;
            return FakeReply::json({{"dialogs", dialogs},
                                    {"messages", open ? messages : Json::array()},
                                    {"messagesHasMore", open && hasMore}});
        });
        f.backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
        // QVERIFY leaves its function with a bare return, which a function returning a reference
        // can't have, hence the lambda. A failure is recorded, but signIn() still carries on to
        // its own return.
        [&] { QVERIFY(f.signIn({.login = "me", .accessToken = "t-1"}, "secret1")); }();
        return *f.session;
    }

    // The service takes every send into dialog 4 as "s1", after `delayMs`.
    void acceptSends(int delayMs = 0)
    {
        f.backend.route("POST", "/message/send", [delayMs](const FakeRequest &request) {
            // The body is const, so the lookups below can't add a missing key: the request must
            // hold both text and clientMessageId. The latter is echoed to tie the answer to the
            // send it belongs to.
            const Json body = request.json();
            FakeReply reply = FakeReply::json({{"message",
                                                {{"id", "s1"},
                                                 {"dialogId", 4},
                                                 {"mills", QDateTime::currentMSecsSinceEpoch()},
                                                 {"text", body["text"]},
                                                 {"userId", "7"},
                                                 {"clientMessageId", body["clientMessageId"]}}}});
            reply.delayBeforeHeadersMs = delayMs;
            return reply;
        });
    }

    // Dialog 4 with `count` one-line messages a second apart, the newest `newestAgoMs` ago.
    void longChat(int count, qint64 newestAgoMs = 60000)
    {
        dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        // Oldest first: with a count of 3 and the default age, m0 is 62000 ms old, m1 61000 and m2
        // 60000. Messages are appended while the dialogs are replaced, so the ids are unique only
        // within one call.
        for (int i = 0; i < count; ++i)
            messages.push_back(
                chatMessage(QString("m%1").arg(i), 4, msAgo(newestAgoMs + qint64(count - 1 - i) * 1000), "line"));
    }

    // Signs in by itself, so the routes and data that the first listing depends on must be set
    // before it.
    MessengerPage &show(QSize size = {1200, 800})
    {
        SessionController &session = signIn();
        page = std::make_unique<MessengerPage>(session, true);
        page->resize(size);
        page->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(page.get())); }();
        return *page;
    }

    MessengerController &messenger() { return *f.session->messenger(); }
    // A frame of the live connection of `type` carrying `message`, applied at once.
    void applyMessageFrame(const char *type, const Json &message)
    {
        messenger().applySocketFrame(QString::fromStdString(Json{{"type", type}, {"message", message}}.dump()));
    }
    MessengerDialogListModel &dialogModel() { return *page->dialogsPanel()->model(); }
    MessengerMessageListModel &messageModel() { return *page->chatPanel()->model(); }

    QStringList rowKeys()
    {
        QStringList keys;
        for (int row = 0; row < dialogModel().rowCount(); ++row)
            keys.append(dialogModel().index(row).data(MessengerDialogListModel::KeyRole).toString());
        return keys;
    }

    void clickDialog(const QString &key)
    {
        QListView *list = page->dialogsPanel()->list();
        const int row = dialogModel().rowOfKey(key);
        QVERIFY(row >= 0);
        // The row's rectangle is in viewport coordinates, so the click goes to the viewport and
        // the row must be scrolled into view.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(dialogModel().index(row)).center());
    }

    MessengerComposerInput *input() { return page->findChild<MessengerComposerInput *>("messenger_message_input"); }

    // Opens the dialog of `dialogId` from the list; true once its `messageCount` messages show.
    bool openChat(qint64 dialogId, int messageCount)
    {
        const QString key = QStringLiteral("messenger_dialog_%1").arg(dialogId);
        if (!QTest::qWaitFor([&] { return dialogModel().rowOfKey(key) >= 0; }))
            return false;
        clickDialog(key);
        // The row count alone could match the dialog open before, say when both have 4 messages,
        // so the active id and the first row's dialog are checked too. An expected count of 0 has
        // no first row to look at.
        return QTest::qWaitFor([&] {
            const int rows = messageModel().rowCount();
            return messenger().activeDialogId() == dialogId && rows == messageCount
                   && (rows == 0 || messageModel().messageAt(0)->dialogId() == dialogId);
        });
    }

    // Shows the page, opens chat 4 with its `held` messages at the end, and turns
    // the wheel ten notches up; true once the chat no longer follows the newest.
    bool scrollUpLongChat(int held)
    {
        // Calls show() itself, so longChat() comes before this and `held` must equal the count
        // given there.
        show({1200, 600});
        if (!openChat(4, held))
            return false;
        QListView *list = page->chatPanel()->list();
        QScrollBar *bar = list->verticalScrollBar();
        // Rows in the model don't mean the view has laid them out and moved to the end. Waiting
        // for both gives the wheel a known start and enough range above it.
        if (!QTest::qWaitFor([&] { return bar->maximum() > 1000 && bar->value() == bar->maximum(); }))
            return false;
        turnWheel(list->viewport(), 10);
        return QTest::qWaitFor([&] { return !messenger().openChatFollowsNewest(); });
    }
};

} // namespace velmoro::testing
