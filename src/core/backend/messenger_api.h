#pragma once
// Client of the messenger service: dialogs, messages, groups and the live
// connection. Every operation is one POST with a JSON body whose first keys
// are the caller's "userId" and "accessToken", the further keys in a fixed
// order; the group avatar is a multipart upload. The client keeps no state
// between calls apart from its HTTP client, retries nothing and caches
// nothing.
//
// Failures, in the order a call meets them (all MessengerApiException unless
// said otherwise; the controller shows the text as it stands):
//   * transport (time-out of a step, socket, TLS, HTTP protocol): the request
//     helper's text, which names the host only;
//   * a reply body that is not UTF-8: ReplyFormatError, passed on unchanged;
//   * status outside 200-299: "Messenger service returned HTTP <status>.";
//   * not JSON: the helper's fixed parse text; not an object: "Messenger
//     service returned invalid JSON.";
//   * "type" "error": the code of "error" / "message" through the error-code
//     table (errorText); "type" "error_message": the service's own text of
//     "error" / "message", trimmed; either without a readable value:
//     "Messenger request failed.";
//   * a missing result: the operation's own text ("Dialog was not
//     returned.", "Message was not returned.", ...).
//
// The access token travels in request bodies and in the socket's auth frame
// only, never in an address; nothing here logs.
//
// Typical use in the controller (name the task before awaiting it):
//   auto load = m_api.fetchMessenger(dialogId, m_user);
//   const MessengerSnapshot snapshot = co_await load;
//
//   auto open = m_api.connectWebSocket();
//   MessengerApi::WebSocketPtr socket = co_await open;   // open; connect handlers right away
//   socket->sendTextMessage(MessengerApi::socketAuthFrame(m_user));
//
// A controller that leaves reconnecting to ReconnectingWebSocket opens it
// with webSocketRequest() instead and reads frames with parseSocketFrame.

#include "core/backend/messenger_api_exception.h"
#include "core/backend/messenger_json_readers.h"
#include "core/backend/messenger_snapshot_reader.h"
#include "core/models/launcher_game.h"
#include "core/models/launcher_game_server.h"
#include "core/models/launcher_user.h"
#include "core/models/messenger_dialog.h"
#include "core/models/messenger_message.h"
#include "core/net/json_request.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QObject;
class QThreadPool;
class QWebSocket;

namespace velmoro {

// The result of the two list reads.
struct MessengerSnapshot {
    QList<MessengerDialog> dialogs;   // in the service's order; empty for a page of older messages
    QList<MessengerMessage> messages; // oldest first
    bool hasMore = false;             // older messages can be loaded
};

// A message operation's answer: the message and, when the reply carried one
// that reads, its dialog.
struct MessengerMessageResult {
    MessengerMessage message;
    std::optional<MessengerDialog> dialog;
};

class MessengerApi {
public:
    using Json = nlohmann::ordered_json;

    // Deletes a QObject on the event loop, so a socket mid-signal is never freed under itself.
    struct DeleteLater {
        void operator()(QObject *object) const;
    };
    using WebSocketPtr = std::unique_ptr<QWebSocket, DeleteLater>;

    // Each step of a call (open, answer, body) and the socket's opening.
    static constexpr std::chrono::milliseconds timeout{12000};
    static constexpr int messagesLimit = 50;
    // Messages a list read keeps at most when the service sends more than it
    // was asked for (the newest of them, with older ones to load): the open
    // chat's default bound, so that what a reply costs follows what it keeps.
    static constexpr qsizetype messagesKept = 3000;

    // https on the messenger host, empty path (the demo address in a development build).
    static QUrl defaultBaseUri();
    // "/websocket" on the same host: wss, or ws when the base address is plain http.
    static QUrl defaultWebSocketUri();
    // The socket address for a base address, by the rule above.
    static QUrl webSocketUriFor(const QUrl &base);

    // Tests and the demo services pass "http://127.0.0.1:<p>" and "ws://127.0.0.1:<p>/websocket";
    // `stepTimeout` stands in for the 12 seconds in tests only.
    explicit MessengerApi(QUrl baseUri = defaultBaseUri(), QUrl webSocketUri = defaultWebSocketUri(),
                          std::chrono::milliseconds stepTimeout = timeout);
    ~MessengerApi();
    MessengerApi(const MessengerApi &) = delete;
    MessengerApi &operator=(const MessengerApi &) = delete;

    // Relative image addresses of replies and frames resolve against this address.
    const QUrl &baseUri() const { return m_http.baseUrl(); }
    const QUrl &webSocketUri() const { return m_webSocketUri; }

    // ---- list reads ----
    // Both keep the newest `keep` messages of a reply and say there are more
    // (hasMore) when it held others.
    // "/messenger": every dialog, and the last messages of `dialogId` (0: none).
    QCoro::Task<MessengerSnapshot> fetchMessenger(qint64 dialogId, LauncherUser user, qsizetype keep = messagesKept);
    // "/message/list": the page of messages older than `beforeMessageId`; no dialogs.
    QCoro::Task<MessengerSnapshot> fetchMessagesPage(QString beforeMessageId, qint64 dialogId, LauncherUser user,
                                                     qsizetype keep = messagesKept);
    // "/dialog/read": the updated dialog when the reply carries one that reads.
    QCoro::Task<std::optional<MessengerDialog>> markDialogRead(qint64 dialogId, LauncherUser user);

    // ---- dialogs ----
    // The direct dialog with `userId2`, created by the service when needed.
    QCoro::Task<MessengerDialog> getDialogByUserId(LauncherUser user, QString userId2);
    // The official dialog in the interface language `language`.
    QCoro::Task<MessengerDialog> openOfficialDialog(QString language, LauncherUser user);

    // ---- messages ----
    QCoro::Task<MessengerMessageResult> sendMessage(QString clientMessageId, qint64 dialogId, QString text,
                                                    LauncherUser user);
    // Invites the dialog into the game's running server (its id, instance and allocation request).
    QCoro::Task<MessengerMessageResult> sendGameInvite(QString clientMessageId, qint64 dialogId, LauncherGame game,
                                                       LauncherGameServer server, LauncherUser user);
    QCoro::Task<MessengerMessageResult> editMessage(QString messageId, QString text, LauncherUser user);
    QCoro::Task<MessengerMessageResult> deleteMessage(QString messageId, LauncherUser user);
    // `pinned` false unpins. The reply may be the message object itself.
    QCoro::Task<MessengerMessageResult> pinMessage(QString messageId, bool pinned, LauncherUser user);

    // ---- groups (each answers the group as it now is) ----
    // The title is sent trimmed.
    QCoro::Task<MessengerDialog> createGroupDialog(QStringList memberIds, QString title, LauncherUser user);
    // Title and description are sent trimmed.
    QCoro::Task<MessengerDialog> updateGroupDialog(qint64 dialogId, QString title, QString description,
                                                   LauncherUser user);
    QCoro::Task<MessengerDialog> addGroupMembers(qint64 dialogId, QStringList memberIds, LauncherUser user);
    QCoro::Task<MessengerDialog> removeGroupMembers(qint64 dialogId, QStringList memberIds, LauncherUser user);
    // `adminIds` is the complete new set of administrators.
    QCoro::Task<MessengerDialog> updateGroupAdmins(QStringList adminIds, qint64 dialogId, LauncherUser user);
    // The file at `filePath` is sent as "group-avatar.jpg", image/jpeg, whatever its format.
    QCoro::Task<MessengerDialog> uploadGroupAvatar(qint64 dialogId, QString filePath, LauncherUser user);

    // ---- live connection ----
    // A WebSocket open on webSocketUri() (no subprotocol, no extra headers), owned by the caller.
    // The caller resumes inside the socket's own `connected` signal: handlers connected right after
    // the await hear every frame, also one the service sends at once. Fails with
    // MessengerApiException when the address is refused (plain ws off loopback), when the opening
    // fails, or when it is not open within the time-out.
    QCoro::Task<WebSocketPtr> connectWebSocket();
    // The opening request of connectWebSocket(), for a caller that opens the socket itself.
    QNetworkRequest webSocketRequest() const;
    // The one frame the client sends per connection:
    // {"type":"auth","userId":...,"accessToken":...,"firstAuth":true}.
    static QString socketAuthFrame(const LauncherUser &user);

    // ---- readers on this client's base address (see messenger_json_readers.h) ----
    std::optional<MessengerDialog> dialogFromJson(const Json &value) const;
    std::optional<MessengerMessage> messageFromJson(const Json &value) const;
    std::optional<MessengerDialog> dialogFromSocketPayload(const Json &frame) const;
    std::optional<MessengerMessage> messageFromSocketPayload(const Json &frame) const;

    // ---- reply rules, for tests and the demo services ----
    // The error-code table; any other code: "Messenger request failed.".
    static QString errorText(std::optional<qint64> code);

private:
    QCoro::Task<Json> postJson(QString path, Json body);
    QCoro::Task<Json> postMultipart(QString path, QList<QPair<QString, QString>> fields, QString filePath);
    static Json decodeReply(const HttpReply &reply);
    QCoro::Task<HttpReply> postRaw(QString path, Json body);
    // The list reply, or a page of older messages (`olderPage`), read as it
    // arrives into a snapshot of its newest `keep` messages, on a worker: a
    // service that ignores the page size costs no UI thread time and no tree
    // of its reply, and no reply is refused for its length.
    QCoro::Task<MessengerSnapshot> fetchSnapshot(QString path, Json body, bool olderPage, qsizetype keep);
    static MessengerSnapshot snapshotFrom(const HttpReply &raw, messenger_json::SnapshotReading read, bool invalidUtf8,
                                          const QUrl &base, bool olderPage);
    MessengerMessageResult messageResult(const Json &reply, const QString &missingText, bool replyIsMessage) const;
    QCoro::Task<MessengerMessageResult> postForMessage(QString path, Json body, QString missingText,
                                                       bool replyIsMessage = false);
    QCoro::Task<MessengerDialog> postForDialog(QString path, Json body);

    QUrl m_webSocketUri;
    JsonRequestClient m_http;
    std::unique_ptr<QThreadPool> m_replyReader;
    // The pipes of replies being read: ended when the client goes, so that no
    // worker waits on one for ever while the pool waits for its workers.
    QList<std::weak_ptr<ReplyPipe>> m_streams;
};

} // namespace velmoro
