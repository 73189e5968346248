// Messenger client against the fake backend: request bodies and headers of
// every operation, the reply rules and error-code table, missing results, the
// avatar form and the live connection's opening.
#include "await_task.h"
#include "fake_backend.h"
#include "sample_users.h"

#include "core/backend/messenger_api.h"
#include "core/net/json_request.h"
#include "core/state/backend_clients.h"
#include "core/state/service_endpoints.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <functional>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::failureText;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using velmoro::testing::FakeRequest;
using Json = nlohmann::ordered_json;

namespace {

// The token holds '+' and '/', characters that URL or form encoding would change, so the byte
// comparisons of bodies and form parts show it travels as it is. The failure tests search error
// texts for "tok" to catch a leak of it; a new token must keep that piece, or those checks would
// pass without checking.
LauncherUser demoUser()
{
    return velmoro::testing::sampleUser({.userId = "7", .login = "demo", .accessToken = "tok+en/1"});
}

LauncherGame sampleGame()
{
    LauncherGame::Fields fields;
    fields.id = QStringLiteral("g-1");
    fields.title = QStringLiteral("Sky");
    return LauncherGame(std::move(fields));
}

// The request id is the one field the tests vary: the operation table passes a null string and
// expects "requestId":"" in the body, inviteCarriesTheServersRequest passes "r-9" and expects it
// back.
LauncherGameServer sampleServer(QString requestId)
{
    LauncherGameServer::Fields fields;
    fields.id = QStringLiteral("s-2");
    fields.instance = 3;
    fields.requestId = std::move(requestId);
    return LauncherGameServer(std::move(fields));
}

// A reply that every operation accepts.
Json fullReply()
{
    // The messages come as an object with the newer one first (m2 at 2000, then m1 at 1000), while
    // the expected snapshots read "m1,m2". A client that kept the reply's order would therefore
    // fail. The two "more" flags differ in kind, one the text "yes" and one a boolean, and both
    // list reads must report more.
    return Json::parse(R"({"type":"success",
        "dialog":{"id":5,"title":"Five"},
        "message":{"id":"m1","dialogId":5,"text":"hi","mills":1000},
        "dialogs":[{"id":5},{"id":2}],
        "messages":{"b":{"id":"m2","dialogId":5,"mills":2000},"a":{"id":"m1","dialogId":5,"mills":1000}},
        "messagesHasMore":"yes","hasMore":true})");
}

using Call = std::function<QCoro::Task<QString>(MessengerApi &, LauncherUser)>;

// Ids are joined in the order the snapshot holds them, so a comparison of the words also checks
// sorting. An empty list leaves nothing after its label, as in "dialogs ; messages m1,m2; more
// yes".
QString describeSnapshot(const MessengerSnapshot &snapshot)
{
    QStringList dialogs;
    for (const MessengerDialog &dialog : snapshot.dialogs)
        dialogs << QString::number(dialog.id());
    QStringList messages;
    for (const MessengerMessage &message : snapshot.messages)
        messages << message.id();
    return QStringLiteral("dialogs %1; messages %2; more %3")
        .arg(dialogs.join(QLatin1Char(',')), messages.join(QLatin1Char(',')),
             snapshot.hasMore ? QStringLiteral("yes") : QStringLiteral("no"));
}

QString describeDialog(const MessengerDialog &dialog)
{
    return QStringLiteral("dialog %1").arg(dialog.id());
}

// The dialog is optional in a message result, so its absence gets words of its own instead of a
// dereference of an empty optional.
QString describeResult(const MessengerMessageResult &result)
{
    return QStringLiteral("message %1, %2")
        .arg(result.message.id(), result.dialog ? describeDialog(*result.dialog) : QStringLiteral("no dialog"));
}

// One row of the table that drives both requestsOfEveryOperation and missingResults. A new row is
// picked up by both, so its fields must fit the reply of each. The name goes into the failure
// output, as the loops would otherwise not tell which row broke.
struct Operation {
    const char *name;
    QByteArray path;
    QByteArray body; // exact bytes sent
    // Operations return different types (a dialog, an optional dialog, a message result, a
    // snapshot). Turning each into a string lets them share one signature and one comparison.
    Call call;       // its result in words
    QString result;  // with fullReply()
    QString missing; // failure when the reply has no result; empty: none
};

// The first two keys of every body.
const QByteArray kUser = R"("userId":"7","accessToken":"tok+en/1")";
// These words follow from the ids in fullReply(): dialog 5 and message m1. Change the ids there
// and these must change too.
const QString kDialogResult = QStringLiteral("dialog 5");
const QString kMessageResult = QStringLiteral("message m1, dialog 5");
const QString kNoDialog = QStringLiteral("Dialog was not returned.");
const QString kNoMessage = QStringLiteral("Message was not returned.");

// This wrapper and the three below take the task by value, so it lives in the coroutine's own
// frame until the await is done. A failure of the API call is rethrown at co_await and leaves
// through the wrapper's task, which is how failureOf can still see its type.
QCoro::Task<QString> dialogOf(QCoro::Task<MessengerDialog> task)
{
    const MessengerDialog dialog = co_await task;
    co_return describeDialog(dialog);
}

QCoro::Task<QString> resultOf(QCoro::Task<MessengerMessageResult> task)
{
    const MessengerMessageResult result = co_await task;
    co_return describeResult(result);
}

QCoro::Task<QString> snapshotOf(QCoro::Task<MessengerSnapshot> task)
{
    const MessengerSnapshot snapshot = co_await task;
    co_return describeSnapshot(snapshot);
}

// An empty optional is a valid outcome here, not a failure: markDialogRead may succeed without a
// dialog, and missingResults relies on that.
QCoro::Task<QString> readDialogOf(QCoro::Task<std::optional<MessengerDialog>> task)
{
    const std::optional<MessengerDialog> dialog = co_await task;
    co_return dialog ? describeDialog(*dialog) : QStringLiteral("no dialog");
}

QList<Operation> operations()
{
    using A = MessengerApi;
    using U = LauncherUser;
    // Bodies are compared byte for byte, so the order of keys is part of what is checked, as are
    // empty values: updateGroupAdmins with no ids must send "adminIds":[] and not drop the key.
    // fetchMessagesPage gets the same reply as fetchMessenger, yet its expected words list no
    // dialogs, because a page of messages leaves them out.
    return {
        {"fetchMessenger",
         "/messenger",
         "{" + kUser + R"(,"dialogId":5,"messagesLimit":50})",
         [](A &api, U user) { return snapshotOf(api.fetchMessenger(5, user)); },
         QStringLiteral("dialogs 5,2; messages m1,m2; more yes"),
         {}},
        {"fetchMessagesPage",
         "/message/list",
         "{" + kUser + R"(,"dialogId":5,"beforeMessageId":"m9","limit":50})",
         [](A &api, U user) { return snapshotOf(api.fetchMessagesPage(QStringLiteral("m9"), 5, user)); },
         QStringLiteral("dialogs ; messages m1,m2; more yes"),
         {}},
        {"markDialogRead",
         "/dialog/read",
         "{" + kUser + R"(,"dialogId":5})",
         [](A &api, U user) { return readDialogOf(api.markDialogRead(5, user)); },
         kDialogResult,
         {}},
        {"getDialogByUserId", "/message/getDialogId/byUserId2", "{" + kUser + R"(,"userId2":"42"})",
         [](A &api, U user) { return dialogOf(api.getDialogByUserId(user, QStringLiteral("42"))); }, kDialogResult,
         kNoDialog},
        {"openOfficialDialog", "/official/dialog", "{" + kUser + R"(,"language":"uk"})",
         [](A &api, U user) { return dialogOf(api.openOfficialDialog(QStringLiteral("uk"), user)); }, kDialogResult,
         QStringLiteral("Official dialog was not returned.")},
        {"sendMessage", "/message/send",
         "{" + kUser + R"(,"text":"Привіт \"ok\" 😀","dialogId":5,"clientMessageId":"c-1"})",
         [](A &api, U user) {
             return resultOf(api.sendMessage(QStringLiteral("c-1"), 5, QStringLiteral("Привіт \"ok\" 😀"), user));
         },
         kMessageResult, kNoMessage},
        {"sendGameInvite", "/message/game-invite/send",
         "{" + kUser
             + R"(,"dialogId":5,"gameId":"g-1","serverId":"s-2","instance":3,"requestId":"","clientMessageId":"c-2"})",
         [](A &api, U user) {
             // The null request id must still be sent as an empty string, with the key in its
             // place between instance and clientMessageId.
             return resultOf(api.sendGameInvite(QStringLiteral("c-2"), 5, sampleGame(), sampleServer({}), user));
         },
         kMessageResult, QStringLiteral("Game invite was not returned.")},
        {"editMessage", "/message/edit", "{" + kUser + R"(,"messageId":"m1","text":"new"})",
         [](A &api, U user) { return resultOf(api.editMessage(QStringLiteral("m1"), QStringLiteral("new"), user)); },
         kMessageResult, kNoMessage},
        {"deleteMessage", "/message/delete", "{" + kUser + R"(,"messageId":"m1"})",
         [](A &api, U user) { return resultOf(api.deleteMessage(QStringLiteral("m1"), user)); }, kMessageResult,
         kNoMessage},
        {"pinMessage", "/message/pin", "{" + kUser + R"(,"messageId":"m1","pinned":false})",
         [](A &api, U user) { return resultOf(api.pinMessage(QStringLiteral("m1"), false, user)); }, kMessageResult,
         kNoMessage},
        {"createGroupDialog", "/dialog/group/create", "{" + kUser + R"(,"title":"Crew","memberIds":["a","b"]})",
         [](A &api, U user) {
             // The blanks around the title are there to be trimmed: "  Crew " goes out as "Crew".
             return dialogOf(
                 api.createGroupDialog({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("  Crew "), user));
         },
         kDialogResult, kNoDialog},
        {"updateGroupDialog", "/dialog/group/update",
         "{" + kUser + R"(,"dialogId":5,"title":"Crew","description":"We fly"})",
         [](A &api, U user) {
             // Title and description are both trimmed, line breaks included: " Crew" becomes
             // "Crew" and "We fly \n" becomes "We fly".
             return dialogOf(api.updateGroupDialog(5, QStringLiteral(" Crew"), QStringLiteral("We fly \n"), user));
         },
         kDialogResult, kNoDialog},
        {"addGroupMembers", "/dialog/group/members/add", "{" + kUser + R"(,"dialogId":5,"memberIds":["c"]})",
         [](A &api, U user) { return dialogOf(api.addGroupMembers(5, {QStringLiteral("c")}, user)); }, kDialogResult,
         kNoDialog},
        {"removeGroupMembers", "/dialog/group/members/remove", "{" + kUser + R"(,"dialogId":5,"memberIds":["c"]})",
         [](A &api, U user) { return dialogOf(api.removeGroupMembers(5, {QStringLiteral("c")}, user)); }, kDialogResult,
         kNoDialog},
        {"updateGroupAdmins", "/dialog/group/admins/update", "{" + kUser + R"(,"dialogId":5,"adminIds":[]})",
         [](A &api, U user) { return dialogOf(api.updateGroupAdmins({}, 5, user)); }, kDialogResult, kNoDialog},
    };
}

// A call that should fail with the text of MessengerApiException, or a note saying what happened instead.
QString failureOf(MessengerApi &api, const Call &call, const LauncherUser &user)
{
    return failureText<MessengerApiException>(call(api, user));
}

// What a controller does: await the opening, then listen before anything else runs.
QCoro::Task<MessengerApi::WebSocketPtr> openAndListen(MessengerApi &api, std::shared_ptr<QStringList> heard)
{
    auto opening = api.connectWebSocket();
    MessengerApi::WebSocketPtr socket = co_await opening;
    // No suspension lies between the await's return and this connect, so the event loop cannot
    // deliver a frame in between. The socket is also the context object, so the connection ends
    // with it, and the handler holds its own share of the list, which may outlive this coroutine.
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived, socket.get(),
                     [heard](const QString &frame) { heard->append(frame); });
    co_return socket;
}

} // namespace

// All tests share one backend, one client and one user. A reply set by a test stays in force until
// another replaces it, also across clearRequests(), so a test that makes requests sets its own
// reply first and must not count on what the test before it left.
class MessengerApiTest : public QObject {
    Q_OBJECT

private:
    // Declared before the client and therefore destroyed after it, so the client goes while its
    // backend still exists.
    FakeBackend m_backend;
    std::unique_ptr<MessengerApi> m_api;
    const LauncherUser m_user = demoUser();

    // Whatever path is asked gets the same reply, which lets one loop run over many operations.
    // The lambda holds its own copy, so the caller's reply may go out of scope. A second call
    // replaces the first.
    void replyEverywhere(const FakeReply &reply)
    {
        m_backend.setFallback([reply](const FakeRequest &) { return reply; });
    }

    // The reply rules are the same for every call; the list read is the simplest to drive.
    QString failureOfReply(const FakeReply &reply)
    {
        // The reply stays set after the call. replyFailures builds on this: it sends its list
        // reads to the same reply without setting it again.
        replyEverywhere(reply);
        return failureText<MessengerApiException>(m_api->markDialogRead(5, m_user));
    }

private slots:
    // Both listeners are started before their addresses are handed to the client. A failed check
    // here makes QtTest skip the test functions, so they need not ask again whether the backend
    // runs.
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        QVERIFY(m_backend.startWebSocket());
        m_api = std::make_unique<MessengerApi>(m_backend.baseUrl(), m_backend.webSocketUrl());
    }

    // QtTest runs this before each test function and each data row. Without it, lookups such as
    // requests().isEmpty() or requestsTo(...).last() could see what an earlier test sent.
    void init() { m_backend.clearRequests(); }

    void requestsOfEveryOperation()
    {
        replyEverywhere(FakeReply::json(fullReply()));
        for (const Operation &operation : operations()) {
            // Cleared for each row, so that the count of one below means this operation sent
            // exactly one request, with no retry and no side call.
            m_backend.clearRequests();
            QCOMPARE(awaitTask(operation.call(*m_api, m_user)), operation.result);
            const QList<FakeRequest> sent = m_backend.requests();
            QVERIFY2(sent.size() == 1, operation.name);
            const FakeRequest &request = sent.first();
            QVERIFY2(request.method == "POST", operation.name);
            QVERIFY2(request.path == operation.path, operation.name);
            // The query must be empty and, further down, the authorization header absent: the
            // token travels in the body, not in the address or a header.
            QVERIFY2(request.rawQuery.isEmpty(), operation.name);
            QCOMPARE(QString::fromUtf8(request.body), QString::fromUtf8(operation.body));
            QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
            // The length counts bytes, not characters. In the sendMessage row the six Cyrillic
            // letters take 12 bytes and the emoji 4, so a length taken from the QString would be
            // too small.
            QCOMPARE(request.header("content-length"), QByteArray::number(operation.body.size()));
            QCOMPARE(request.header("accept"), QByteArray("application/json"));
            QCOMPARE(request.header("user-agent"), QByteArray("VelmoroLauncher/1.0"));
            QVERIFY2(request.header("authorization").isEmpty(), operation.name);
        }
    }

    void inviteCarriesTheServersRequest()
    {
        replyEverywhere(FakeReply::json(fullReply()));
        awaitTask(
            m_api->sendGameInvite(QStringLiteral("c"), 5, sampleGame(), sampleServer(QStringLiteral("r-9")), m_user));
        // The counterpart of the table's invite, whose server has no request id: a set one must
        // reach the body unchanged.
        QCOMPARE(m_backend.requestsTo("/message/game-invite/send").last().json()["requestId"], Json("r-9"));
    }

    void missingResults()
    {
        // A success without the operation's result; list reads skip what is not there.
        replyEverywhere(FakeReply::json(Json::parse(R"({"type":"success","dialog":{"id":0},"message":{"id":"x"}})")));
        // The reply holds a dialog with id 0 and a message without a dialogId, and both must count
        // as not returned. Rows with an empty text, the two list reads and markDialogRead, have no
        // failure for this case and are skipped; two of them are checked after the loop for an
        // empty result instead.
        for (const Operation &operation : operations()) {
            if (operation.missing.isEmpty())
                continue;
            QCOMPARE(failureOf(*m_api, operation.call, m_user), operation.missing);
        }
        QVERIFY(!awaitTask(m_api->markDialogRead(5, m_user)));
        const MessengerSnapshot snapshot = awaitTask(m_api->fetchMessenger(0, m_user));
        QVERIFY(snapshot.dialogs.isEmpty() && snapshot.messages.isEmpty() && !snapshot.hasMore);
    }

    // A list or a page of older messages far longer than asked (a service
    // that ignores the page size) keeps only its newest messages, in any
    // order the service sends them, and tells that older ones are to load;
    // its failures read as a short one's do.
    void aLongListReplyKeepsItsNewest_data()
    {
        QTest::addColumn<int>("messages");
        // The value 0 never reaches the client: the test puts MessengerApi::messagesKept in its
        // place before the call.
        QTest::addColumn<int>("keep"); // 0: the client's default
        QTest::addColumn<int>("kept");
        // The first row fits whole, so nothing is cut and the service's flag decides. In the
        // second the caller's limit cuts; in the third the client's own limit does. At about 100
        // bytes a message, 30000 of them make some 3 MB.
        QTest::newRow("a page") << 50 << 0 << 50;
        QTest::newRow("10 000, a page asked") << 10000 << 50 << 50;
        QTest::newRow("past two megabytes") << 30000 << 0 << int(MessengerApi::messagesKept);
    }
    void aLongListReplyKeepsItsNewest()
    {
        QFETCH(int, messages);
        QFETCH(int, keep);
        QFETCH(int, kept);
        // The list runs from the newest message to the oldest, so what arrives last is what must
        // be dropped. Each date is the base plus i, all different, which makes the expected ids
        // exact.
        Json list = Json::array();
        for (int i = messages; i > 0; --i)
            list.push_back({{"id", "m" + std::to_string(i)},
                            {"dialogId", 5},
                            {"mills", 1'790'000'000'000 + i},
                            {"text", std::string(40, 'x')}});
        // Being skipped, this item must not take one of the kept places: the first row still
        // yields 50 messages, not 49.
        list.push_back({{"id", 7}}); // no dialog: skipped
        // The service's own flag is read on a page; past one, the cut says there are more.
        {
            // True for the 50-message row alone. The longer replies say there is no more, so a
            // true hasMore can come there only from the cut. Both flag names carry the same value,
            // so one reply serves either kind of read.
            const bool more = messages == 50;
            replyEverywhere(FakeReply::json({{"dialogs", Json::array({{{"id", 5}, {"title", "Ann"}}})},
                                             {"messages", list},
                                             {"messagesHasMore", more},
                                             {"hasMore", more}}));
            for (const bool olderPage : {false, true}) {
                const qsizetype keeping = keep ? keep : MessengerApi::messagesKept;
                const MessengerSnapshot snapshot =
                    awaitTask(olderPage ? m_api->fetchMessagesPage("m0", 5, m_user, keeping)
                                        : m_api->fetchMessenger(5, m_user, keeping));
                QCOMPARE(snapshot.messages.size(), kept);
                // With 10000 messages and 50 kept, the first id is 10000 - 50 + 1, so m9951, and
                // the last is m10000. With 50 of 50 it is m1 to m50.
                QCOMPARE(snapshot.messages.first().id(),
                         QStringLiteral("m%1").arg(messages - kept + 1)); // oldest first
                QCOMPARE(snapshot.messages.last().id(), QStringLiteral("m%1").arg(messages));
                // The reply carries a dialog in both cases; a page of older messages leaves it
                // out.
                QCOMPARE(snapshot.dialogs.size(), olderPage ? 0 : 1);
                // Comes out true in each row, for different reasons: in the first because the
                // service said so, in the others because kept is less than messages.
                QCOMPARE(snapshot.hasMore, more || kept < messages);
            }
        }
        list.push_back({{"id", "m0"}, {"dialogId", 5}});
        // An error reply that also drags the long list along: the error must win over the
        // messages, and code 4 gives the same text as in the errorCodes table.
        replyEverywhere(FakeReply::json({{"type", "error"}, {"error", 4}, {"messages", list}}));
        QCOMPARE(failureText<MessengerApiException>(m_api->fetchMessenger(5, m_user)),
                 QStringLiteral("Dialog was not found."));
        QCOMPARE(failureText<MessengerApiException>(m_api->fetchMessagesPage("m0", 5, m_user)),
                 QStringLiteral("Dialog was not found."));
    }

    // Past the size bound of other replies (32 MiB), a list reply is still
    // read as it arrives, to its newest messages; memory follows what is kept.
    void aListReplyPastTheReplyBoundYieldsItsNewest()
    {
        Json list = Json::array();
        const std::string text(10000, 'x');
        // 3600 texts of 10000 characters are 36 000 000 bytes, above the 33 554 432 of 32 MiB.
        const int count = 3600;
        for (int i = count; i > 0; --i)
            list.push_back(
                {{"id", "m" + std::to_string(i)}, {"dialogId", 5}, {"mills", 1'790'000'000'000 + i}, {"text", text}});
        const FakeReply reply = FakeReply::json({{"messages", list}, {"messagesHasMore", false}});
        // Guards the premise. Should the bound be raised past this body, the test fails here
        // instead of passing without testing anything.
        QVERIFY(reply.body.size() > JsonRequestClient::maxReplyBytes);
        replyEverywhere(reply);
        const MessengerSnapshot snapshot = awaitTask(m_api->fetchMessenger(5, m_user, 50));
        QCOMPARE(snapshot.messages.size(), 50);
        // The first kept is 3600 - 50 + 1, so m3551. The service's flag is false in this reply, so
        // the true hasMore below comes from the cut.
        QCOMPARE(snapshot.messages.first().id(), QStringLiteral("m%1").arg(count - 50 + 1));
        QCOMPARE(snapshot.messages.last().id(), QStringLiteral("m%1").arg(count));
        QVERIFY(snapshot.hasMore);
    }

    // A list reply whose body breaks off, goes silent or never comes fails
    // once, with the host named, and leaves no read waiting for it.
    void aBrokenListReplyFailsOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed without a reply") << "closed";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("silent mid-body") << "silent";
    }
    void aBrokenListReplyFailsOnce()
    {
        QFETCH(QString, how);
        // At 46 bytes or more a message, the body is over 900 000 bytes, so the stall after 100000
        // falls well inside the list.
        Json list = Json::array();
        for (int i = 0; i < 20000; ++i)
            list.push_back({{"id", "m" + std::to_string(i)}, {"dialogId", 5}, {"mills", 1'790'000'000'000 + i}});
        FakeReply reply = FakeReply::json({{"messages", list}});
        reply.closeWithoutReply = how == "closed";
        reply.truncateBody = how == "cut";
        // The value -1 leaves the stall off for the other two rows.
        reply.stallAfterBodyBytes = how == "silent" ? 100000 : -1;
        replyEverywhere(reply);
        // A client of its own with a short limit, so that the silent row fails after about half a
        // second a read and not after the shared client's longer time-out.
        MessengerApi quick(m_backend.baseUrl(), m_backend.webSocketUrl(), std::chrono::milliseconds(500));
        // More failures than the client reads at once: none leaves its read waiting.
        for (int i = 0; i < 6; ++i) {
            // Odd rounds read a page, even rounds the messenger, so each kind of list read fails
            // three times on the same client.
            const bool olderPage = i % 2;
            const QString text = olderPage
                                     ? failureText<MessengerApiException>(quick.fetchMessagesPage("m1", 5, m_user))
                                     : failureText<MessengerApiException>(quick.fetchMessenger(5, m_user));
            QVERIFY2(text.contains(QLatin1String("127.0.0.1")), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("tok")), qPrintable(text));
        }
        // The same client must still read a good reply after the six failures; a read left waiting
        // would show here. The one message has no date and counts all the same.
        replyEverywhere(FakeReply::json({{"messages", Json::array({{{"id", "m1"}, {"dialogId", 5}}})}}));
        QCOMPARE(awaitTask(quick.fetchMessenger(5, m_user)).messages.size(), 1);
    }

    // The client can go while a list reply is still coming in: the read on
    // its worker ends with it rather than holding the client's end for ever.
    void theClientGoesWhileAListReplyComesIn()
    {
        FakeReply stalled = FakeReply::json({{"messages", Json::array({{{"id", "m1"}, {"dialogId", 5}}})}});
        // Ten bytes end before the body's first value, so the reply has begun but cannot finish.
        stalled.stallAfterBodyBytes = 10;
        replyEverywhere(stalled);
        auto api = std::make_unique<MessengerApi>(m_backend.baseUrl(), m_backend.webSocketUrl());
        // The task is held in a variable and not awaited: the read has to be under way when the
        // client is destroyed.
        auto reading = api->fetchMessenger(5, m_user);
        // Waits until the request has reached the backend. Without this the client might be gone
        // before anything was sent, and the test would not cover a read in progress.
        QTRY_VERIFY(!m_backend.requestsTo("/messenger").isEmpty());
        QElapsedTimer clock;
        clock.start();
        api.reset();
        // Below the client's usual 12 s time-out, so it shows that destruction ends the read
        // itself and does not sit the time-out through.
        QVERIFY(clock.elapsed() < 10000);
    }

    // Kept as the whole list read and cut to its newest would keep them: by
    // date, equal dates in the reply's order, from a list or an object, the
    // last of a repeated key.
    void theNewestKeptAreThoseOfAWholeRead()
    {
        // 400 messages share 97 dates, so equal dates are common: (i * 7919) % 97 gives 0 for i =
        // 0, 62 for i = 1 and 27 for i = 2, and repeats after 97 steps. So m0, m97, m194, m291 and
        // m388 have one date and must stay in that order.
        Json items = Json::object();
        for (int i = 0; i < 400; ++i)
            items["k" + std::to_string(i)] = {
                {"id", "m" + std::to_string(i)}, {"dialogId", 5}, {"mills", 1'790'000'000'000 + (i * 7919) % 97}};
        // Put together as text because a Json object cannot hold the key "messages" twice. The
        // first value is a list, the second an object; the last one wins, so "gone" must not turn
        // up.
        const QString body = QStringLiteral(R"({"messages":[{"id":"gone","dialogId":5}],"messages":%1})")
                                 .arg(QString::fromStdString(items.dump()));
        replyEverywhere(FakeReply::text(body.toUtf8(), 200, "application/json"));
        // The reference result: the same items converted whole, then cut by the test. The bounded
        // read must agree with it id for id.
        const QList<MessengerMessage> whole = messenger_json::messagesFromJson(&items, m_api->baseUri());
        // The sizes lie around the edges: a single message, an ordinary cut, one fewer than there
        // are, exactly all, and more than there are.
        for (const int keep : {1, 30, 399, 400, 1000}) {
            const MessengerSnapshot snapshot = awaitTask(m_api->fetchMessenger(5, m_user, keep));
            QStringList ids;
            for (const MessengerMessage &message : snapshot.messages)
                ids.append(message.id());
            QStringList expected;
            // For 30 the cut starts at 400 - 30 = 370. For 1000 the difference is negative, and
            // max() turns it into 0, which takes the whole list.
            for (const MessengerMessage &message : whole.mid(std::max(0, int(whole.size()) - keep)))
                expected.append(message.id());
            QCOMPARE(ids, expected);
            // The reply has no flag of its own, so this depends on the cut alone: keeping exactly
            // 400 of 400 drops nothing and reports no more.
            QCOMPARE(snapshot.hasMore, keep < 400);
        }
    }

    void messageOperationsWithoutDialog()
    {
        // A dialog of the wrong kind, here a string, counts as absent and does not spoil the
        // message. The reply has no "type" either, so success does not depend on one.
        replyEverywhere(FakeReply::json(Json::parse(R"({"message":{"id":"m1","dialogId":5},"dialog":"x"})")));
        const MessengerMessageResult result = awaitTask(m_api->editMessage(QStringLiteral("m1"), {}, m_user));
        QCOMPARE(result.message.id(), QStringLiteral("m1"));
        QVERIFY(!result.dialog);
    }

    void pinReplyMayBeTheMessageItself()
    {
        // The message's fields stand at the top level with no "message" key around them.
        // pinMessage must take the reply itself as the message, and the same reply must fail for
        // deleteMessage below.
        replyEverywhere(FakeReply::json(Json::parse(R"({"id":"m7","dialogId":5,"pinned":true})")));
        const MessengerMessageResult result = awaitTask(m_api->pinMessage(QStringLiteral("m7"), true, m_user));
        QCOMPARE(result.message.id(), QStringLiteral("m7"));
        QVERIFY(result.message.pinned());
        // Only the pin reads the reply itself.
        QCOMPARE(failureText<MessengerApiException>(m_api->deleteMessage(QStringLiteral("m7"), m_user)),
                 QStringLiteral("Message was not returned."));
    }

    void errorCodes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // The position in the array is the error number, counted from 0: code 4 is "Dialog was not
        // found." and code 14 the avatar text that avatarUploadFailures expects. Inserting a line
        // in the middle would shift the codes after it.
        const char *const texts[] = {
            "Session expired. Sign in again.",
            "You do not have access to this dialog.",
            "Message text is empty.",
            "Message text is too long.",
            "Dialog was not found.",
            "Messenger server error.",
            "Message was not found.",
            "You can edit or delete only your own messages.",
            "Message was already deleted.",
            "Only friends can be added to a conference.",
            "Select at least one friend.",
            "You do not have permission for this action.",
            "Conference title must contain 1-120 characters.",
            "Conference description must be 500 characters or shorter.",
            "Conference avatar does not match requirements.",
            "Conference member limit has been reached.",
            "The conference owner cannot be removed.",
            "Conference must keep at least two members.",
            "The user has blocked this action in privacy settings.",
            "Limit reached: no more than 50 messages per 5 minutes.",
        };
        for (int code = 0; code < 20; ++code)
            QTest::addRow("code %d", code) << QByteArray(R"({"type":"error","error":)" + QByteArray::number(code) + "}")
                                           << QString::fromLatin1(texts[code]);
        const QString failed = QStringLiteral("Messenger request failed.");
        // One past each end of the table: numbers without a text fall back to the general failure.
        QTest::newRow("code 20") << QByteArray(R"({"type":"error","error":20})") << failed;
        QTest::newRow("code -1") << QByteArray(R"({"type":"error","error":-1})") << failed;
        // Numbers in other forms are accepted: the string "4" is read as 4, and 4.4 is cut to 4.
        QTest::newRow("code as text") << QByteArray(R"({"type":"error","error":"4"})") << texts[4];
        QTest::newRow("real code") << QByteArray(R"({"type":"error","error":4.4})") << texts[4];
        QTest::newRow("no code") << QByteArray(R"({"type":"error"})") << failed;
        // Without an "error" key the code is looked for in "message". In the next row a null error
        // counts as absent in the same way.
        QTest::newRow("code in message") << QByteArray(R"({"type":"error","message":6})") << texts[6];
        QTest::newRow("null error, message") << QByteArray(R"({"type":"error","error":null,"message":6})") << texts[6];
        // An error that is present but not a number ends the search: the 6 in "message" is not
        // used.
        QTest::newRow("unreadable error stops")
            << QByteArray(R"({"type":"error","error":"bad","message":6})") << failed;
        QTest::newRow("type trimmed") << QByteArray(R"({"type":" error ","error":2})") << texts[2];
        // With the type "error_message" the reply brings its own text, shown trimmed and not
        // looked up in the table. "error" goes before "message" here too.
        QTest::newRow("own text") << QByteArray(R"({"type":"error_message","message":"  Slow down.  "})")
                                  << "Slow down.";
        QTest::newRow("own text, error first")
            << QByteArray(R"({"type":"error_message","error":"First","message":"Second"})") << "First";
        // Without usable text the general failure is shown. That covers blanks, a missing key and
        // the literal word "null".
        QTest::newRow("own text blank") << QByteArray(R"({"type":"error_message","message":"  "})") << failed;
        QTest::newRow("own text null word") << QByteArray(R"({"type":"error_message","error":"null"})") << failed;
        QTest::newRow("own text absent") << QByteArray(R"({"type":"error_message"})") << failed;
    }

    void errorCodes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        // Sent with HTTP 200, as another status would fail before the body's code is considered;
        // see the 404 row of replyFailures.
        QCOMPARE(failureOfReply(FakeReply::text(reply, 200, "application/json")), expected);
    }

    void replyFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // empty: the helper's parse text
        // The status decides first: the 502 body holds a usable dialog and the 404 body a known
        // error code, yet both give the HTTP text. 300 marks the first status past the successful
        // ones.
        QTest::newRow("502") << 502 << QByteArray(R"({"dialog":{"id":5}})")
                             << QStringLiteral("Messenger service returned HTTP 502.");
        QTest::newRow("300") << 300 << QByteArray("{}") << QStringLiteral("Messenger service returned HTTP 300.");
        QTest::newRow("404 with error") << 404 << QByteArray(R"({"type":"error","error":4})")
                                        << QStringLiteral("Messenger service returned HTTP 404.");
        // Valid JSON, but not an object at the top. This gets the client's own text, whereas a
        // body that cannot be parsed gets the parser helper's, marked here by an empty
        // expectation.
        QTest::newRow("array") << 200 << QByteArray(R"([{"dialog":{"id":5}}])")
                               << QStringLiteral("Messenger service returned invalid JSON.");
        QTest::newRow("string") << 200 << QByteArray(R"("ok")")
                                << QStringLiteral("Messenger service returned invalid JSON.");
        // The body repeats the token and has angle brackets, so the checks in replyFailures can
        // tell whether the error text quotes the reply.
        QTest::newRow("not json") << 200 << QByteArray(R"(<html>tok+en/1</html>)") << QString();
        QTest::newRow("empty") << 200 << QByteArray() << QString();
        // 100000 open brackets: the parser has to give up with an ordinary failure and not exhaust
        // the stack.
        QTest::newRow("deeply nested") << 200 << QByteArray(100000, '[') << QString();
        // The brackets balance, so this is well-formed JSON and is refused for its depth alone,
        // inside the part that the list reads handle their own way.
        QTest::newRow("deep under messages")
            << 200 << QByteArray(R"({"messages":[)") + QByteArray(100, '[') + QByteArray(100, ']') + "]}" << QString();
        // The first message is complete when the body ends. It must not be returned as a partial
        // result.
        QTest::newRow("cut short") << 200 << QByteArray(R"({"messages":[{"id":"m1","dialogId":5})") << QString();
    }

    void replyFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // The text from markDialogRead serves as the yardstick: both list reads below must fail
        // with the same words for the same reply.
        const QString text = failureOfReply(FakeReply::text(body, status, "application/json"));
        // The list reads are parsed their own way, to the same texts.
        QCOMPARE(failureText<MessengerApiException>(m_api->fetchMessenger(5, m_user)), text);
        QCOMPARE(failureText<MessengerApiException>(m_api->fetchMessagesPage("m1", 5, m_user)), text);
        if (!expected.isEmpty()) {
            QCOMPARE(text, expected);
            return;
        }
        // The helper's fixed text: it names the host and quotes nothing of the reply.
        QVERIFY2(text.startsWith(QLatin1String("FormatException:")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("127.0.0.1")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("tok")) && !text.contains(QLatin1Char('<')), qPrintable(text));
    }

    void capitalErrorTypeIsAReply()
    {
        // The type is compared with its case: "Error" is no error, so the code 4 is ignored and
        // the dialog is read. Blanks around the type, by contrast, are trimmed, as the "type
        // trimmed" row shows.
        replyEverywhere(FakeReply::json(Json::parse(R"({"type":"Error","error":4,"dialog":{"id":5}})")));
        QCOMPARE(awaitTask(m_api->markDialogRead(5, m_user))->id(), qint64(5));
    }

    void malformedUtf8PassesUnchanged()
    {
        // The list reads check it as they read, also a character cut short at the end.
        for (const QByteArray &body :
             {QByteArray("{\"dialog\":\"\xC3\x28\"}"), QByteArray("{\"messages\":[\"\xED\xA0\x80\"]}"),
              QByteArray("{\"dialogs\":[]}\xE2\x82")}) {
            // The three bodies break UTF-8 in different ways: a lead byte followed by a plain '(',
            // an encoded surrogate, and a three-byte character missing its last byte after the
            // closing brace. The last would be missed by a reader that stops at the end of the
            // object.
            replyEverywhere(FakeReply::bytes(body));
            for (int call = 0; call < 3; ++call) {
                bool formatError = false;
                // Caught by hand because the type is what matters here: the error must arrive as
                // ReplyFormatError. That handler comes first, as the general one below turns
                // whatever else is caught into a test failure. If nothing is thrown, the flag
                // stays false and the final check fails.
                try {
                    if (call == 0)
                        awaitTask(m_api->markDialogRead(5, m_user));
                    else if (call == 1)
                        awaitTask(m_api->fetchMessenger(5, m_user));
                    else
                        awaitTask(m_api->fetchMessagesPage("m1", 5, m_user));
                } catch (const ReplyFormatError &) {
                    formatError = true;
                } catch (const std::exception &error) {
                    QFAIL(error.what());
                }
                QVERIFY2(formatError, body.constData());
            }
        }
    }

    void transportFailuresNameOnlyTheHost()
    {
        FakeReply dropped;
        dropped.closeWithoutReply = true;
        const QString text = failureOfReply(dropped);
        QVERIFY2(text.contains(QLatin1String("127.0.0.1")), qPrintable(text));
        // The request went to /dialog/read, so the word "dialog" in the text would mean that the
        // path had been quoted.
        QVERIFY2(!text.contains(QLatin1String("tok")) && !text.contains(QLatin1String("dialog")), qPrintable(text));
    }

    void stepTimeOut()
    {
        MessengerApi quick(m_backend.baseUrl(), m_backend.webSocketUrl(), std::chrono::milliseconds(300));
        FakeReply slow = FakeReply::json(fullReply());
        // The headers come after 10 s, far beyond the 300 ms limit, so a failure before 8 s can
        // only be due to the limit.
        slow.delayBeforeHeadersMs = 10000;
        replyEverywhere(slow);
        QElapsedTimer clock;
        clock.start();
        const QString text = failureText<MessengerApiException>(quick.markDialogRead(5, m_user));
        QVERIFY2(text.contains(QLatin1String("127.0.0.1")), qPrintable(text));
        QVERIFY(clock.elapsed() < 8000); // its step limit, not the answer
    }

    void avatarUploadForm()
    {
        replyEverywhere(FakeReply::json(fullReply()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picked.png"));
        // The length is given because the data contains a zero byte, at which a plain C string
        // would end. The 11 bytes must come back whole in the form.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\x01\x02", 11);
        {
            // The inner block closes the file, and so writes it out, before the upload reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png);
        }
        const MessengerDialog dialog = awaitTask(m_api->uploadGroupAvatar(5, path, m_user));
        QCOMPARE(dialog.id(), qint64(5));

        const FakeRequest request = m_backend.requestsTo("/dialog/group/avatar/upload").last();
        const QByteArray contentType = request.header("content-type");
        // The number at the end of the boundary is not fixed, so the boundary is taken from the
        // header and put into the expected body. This also checks that header and body use the
        // same one.
        const QRegularExpression form(QStringLiteral("^multipart/form-data; boundary=(----velmoro-launcher-\\d+)$"));
        const auto match = form.match(QString::fromLatin1(contentType));
        QVERIFY2(match.hasMatch(), contentType.constData());
        const QByteArray b = match.captured(1).toLatin1();
        // Each part is checked to the byte, including the line breaks and the closing "--". The
        // token stands unencoded. File name and type are fixed: the picked file is called
        // picked.png and holds PNG bytes, but goes out as group-avatar.jpg with image/jpeg, so the
        // local name is not sent.
        const QByteArray expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"userId\"\r\n\r\n7\r\n" + "--"
                                    + b + "\r\nContent-Disposition: form-data; name=\"accessToken\"\r\n\r\ntok+en/1\r\n"
                                    + "--" + b + "\r\nContent-Disposition: form-data; name=\"dialogId\"\r\n\r\n5\r\n"
                                    + "--" + b
                                    + "\r\nContent-Disposition: form-data; name=\"file\"; "
                                      "filename=\"group-avatar.jpg\"\r\n"
                                    + "Content-Type: image/jpeg\r\n\r\n" + png + "\r\n--" + b + "--\r\n";
        QCOMPARE(request.body, expected);
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(request.header("user-agent"), QByteArray("VelmoroLauncher/1.0"));
    }

    void avatarUploadFailures()
    {
        replyEverywhere(FakeReply::json(Json::parse(R"({"type":"error","error":14})")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.jpg"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("jpeg");
        }
        // The upload goes out as a form and not as JSON, but its reply is read by the same rules:
        // code 14 gives the table's text.
        QCOMPARE(failureText<MessengerApiException>(m_api->uploadGroupAvatar(5, path, m_user)),
                 QStringLiteral("Conference avatar does not match requirements."));
        // Drops the upload just made, so that the empty list at the end shows a missing file fails
        // before anything is sent.
        m_backend.clearRequests();
        const QString missing = failureText<MessengerApiException>(
            m_api->uploadGroupAvatar(5, dir.filePath(QStringLiteral("gone.jpg")), m_user));
        // The text may name the file but not the folder it was looked for in.
        QVERIFY2(missing.contains(QLatin1String("gone.jpg")) && !missing.contains(dir.path()), qPrintable(missing));
        QVERIFY(m_backend.requests().isEmpty());
    }

    void webSocketOpens()
    {
        MessengerApi::WebSocketPtr socket = awaitTask(m_api->connectWebSocket());
        QVERIFY(socket);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        // Opening the connection does not authenticate it: the caller sends this frame itself, and
        // it is the one frame the backend should have received.
        socket->sendTextMessage(MessengerApi::socketAuthFrame(m_user));
        QTRY_COMPARE(m_backend.webSocketFrames().size(), 1);
        QCOMPARE(m_backend.webSocketFrames().first(),
                 QStringLiteral(R"({"type":"auth","userId":"7","accessToken":"tok+en/1","firstAuth":true})"));
        // Put in lower case because header names may come in either case; the strings compared
        // with it must be lower case too. The blank after "/websocket" shows that the address has
        // no query.
        const QByteArray handshake = m_backend.webSocketAttempts().last().handshake.toLower();
        QVERIFY2(handshake.startsWith("get /websocket "), handshake.constData());
        QVERIFY(!handshake.contains("sec-websocket-protocol"));
        QVERIFY(!handshake.contains("tok"));
        socket->close();
    }

    void framesRightAfterOpeningAreHeard()
    {
        // The service may speak first; the caller connects its handlers as soon as the await returns.
        const auto greet = connect(&m_backend, &FakeBackend::webSocketClientConnected, this,
                                   [this](int id) { m_backend.pushWebSocketFrame(id, QStringLiteral("hello")); });
        // Shared between the test and the frame handler, which keeps adding to it after
        // openAndListen has returned.
        auto heard = std::make_shared<QStringList>();
        MessengerApi::WebSocketPtr socket = awaitTask(openAndListen(*m_api, heard));
        // The backend is shared, so without this the greeting would also go to the connections of
        // later tests.
        disconnect(greet);
        QTRY_COMPARE(*heard, QStringList{QStringLiteral("hello")});
        socket->close();
    }

    void webSocketFailures()
    {
        // Refused handshake: fails at once, not after the time-out.
        m_backend.scriptWebSocketHandshakes({velmoro::testing::WebSocketHandshake::refuse()});
        QElapsedTimer clock;
        clock.start();
        QString text = failureText<MessengerApiException>(m_api->connectWebSocket());
        QVERIFY2(text.contains(QLatin1String("127.0.0.1")), qPrintable(text));
        // Well under the 12 s time-out, so a refusal is seen as such and not waited out.
        QVERIFY(clock.elapsed() < 5000);

        // A handshake that never answers runs into the time-out.
        MessengerApi quick(m_backend.baseUrl(), m_backend.webSocketUrl(), std::chrono::milliseconds(300));
        m_backend.scriptWebSocketHandshakes({velmoro::testing::WebSocketHandshake::stall()});
        clock.restart();
        text = failureText<MessengerApiException>(quick.connectWebSocket());
        QCOMPARE(text, QStringLiteral("Connection to 127.0.0.1 timed out."));
        // The lower limit is a little under 300 ms, leaving room for a timer that fires slightly
        // early, and still rules out a failure that came at once.
        QVERIFY(clock.elapsed() >= 250 && clock.elapsed() < 8000); // its own 300 ms, not the 12 s

        // The auth frame carries the token: no plain ws off loopback, nothing is opened.
        const int attempts = int(m_backend.webSocketAttempts().size());
        MessengerApi plain(QUrl(QStringLiteral("https://chat.example.test")),
                           QUrl(QStringLiteral("ws://chat.example.test/websocket")));
        QCOMPARE(failureText<MessengerApiException>(plain.connectWebSocket()),
                 QStringLiteral("Refusing an unencrypted connection to chat.example.test."));
        QCOMPARE(int(m_backend.webSocketAttempts().size()), attempts);
    }

    void addresses()
    {
        QCOMPARE(MessengerApi::webSocketUriFor(QUrl(QStringLiteral("https://chat.example.test"))),
                 QUrl(QStringLiteral("wss://chat.example.test/websocket")));
        // The scheme follows the base address, https to wss and http to ws, and host and port are
        // kept. Path and query are replaced, not extended: "/base?x=1" disappears.
        QCOMPARE(MessengerApi::webSocketUriFor(QUrl(QStringLiteral("http://127.0.0.1:8080/base?x=1"))),
                 QUrl(QStringLiteral("ws://127.0.0.1:8080/websocket")));
        QCOMPARE(MessengerApi::defaultWebSocketUri().host(), MessengerApi::defaultBaseUri().host());

        // A base address with a path: the operation path is joined to it.
        MessengerApi nested(QUrl(m_backend.baseUrl().toString() + QStringLiteral("/api/")), m_backend.webSocketUrl());
        replyEverywhere(FakeReply::json(fullReply()));
        awaitTask(nested.markDialogRead(5, m_user));
        QCOMPARE(m_backend.requests().last().path, QByteArray("/api/dialog/read"));

        // The client bundle builds the messenger from the endpoints.
        const QUrl ws(QStringLiteral("ws://127.0.0.1:9/websocket"));
        // Compares addresses only: both must pass from the endpoints to the messenger unchanged.
        BackendClients clients(ServiceEndpoints::loopback(m_backend.baseUrl(), ws));
        QCOMPARE(clients.messenger().baseUri(), m_backend.baseUrl());
        QCOMPARE(clients.messenger().webSocketUri(), ws);
    }
};

// Runs the tests on a core application without a GUI, which still gives the sockets and timers
// their event loop. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(MessengerApiTest)
#include "test_messenger_api.moc"
