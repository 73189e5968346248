/*
 * Turns messenger operations into HTTP posts and replies into dialogs, messages or a
 * MessengerApiException whose text can be shown to the user. Most calls build a body from
 * messengerUserBody, go through postRaw and decodeReply, then read the dialog or message they
 * need. The two list reads take another path: fetchSnapshot lets a pool worker parse the reply
 * from a pipe while it is still arriving, and snapshotFrom applies the reply rules afterwards.
 * connectWebSocket opens the live connection by waiting on a MessengerSocketOpening, which socket
 * signals and a timer settle. Those pipes are the state shared between calls, and the destructor
 * ends them before the pool goes.
 */
#include "core/backend/messenger_api.h"

#include "core/backend/backend_config.h"
#include "core/backend/messenger_snapshot_reader.h"
#include "core/backend/multipart_form.h"
#include "core/net/reconnecting_web_socket.h"
#include "core/net/reply_pipe.h"
#include "core/utils/lenient_json.h"

#include <QAbstractSocket>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <QWebSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <coroutine>
#include <limits>
#include <utility>

namespace velmoro {

namespace {

using Json = nlohmann::ordered_json;
using lenient::firstPresent;
using lenient::present;

// The common fallback: used for an error code that is absent or outside the table, and for an
// "error_message" reply without readable text.
const QString kMessengerRequestFailed = QStringLiteral("Messenger request failed.");
const QString kMessengerMessageMissing = QStringLiteral("Message was not returned.");

Json messengerUserBody(const LauncherUser &user)
{
    // ordered_json keeps insertion order, so these two stay the first keys and whatever a caller
    // adds follows in the order it is added.
    return Json{{"userId", user.userId().toStdString()}, {"accessToken", user.accessToken().toStdString()}};
}

Json messengerIdList(const QStringList &ids)
{
    // Made an array explicitly: a default Json is null, so an empty id list would otherwise be
    // sent as null instead of [].
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return list;
}

// The reply's "type" decides: "error" and "error_message" fail, anything else (no type, "Error") is the reply.
void messengerRejectErrorReply(const Json &reply)
{
    // The type is compared exactly, case included. A reply without a readable type counts as a
    // normal answer.
    const auto type = messenger_json::textRule(present(reply, "type"));
    if (!type)
        return;
    // One lookup serves both failure types: "error" reads the value as a number, "error_message"
    // reads it as text. For example {"type":"error","error":4} ends as "Dialog was not found.".
    const Json *detail = firstPresent(reply, {"error", "message"});
    if (*type == QLatin1String("error"))
        throw MessengerApiException(MessengerApi::errorText(messenger_json::integerRule(detail)));
    if (*type == QLatin1String("error_message"))
        throw MessengerApiException(messenger_json::textRule(detail).value_or(kMessengerRequestFailed));
}

// The end of a socket's opening. The waiting coroutine resumes inside the
// signal that settles it, so the caller holds the open socket before the
// event loop runs again and no frame can arrive unheard.
class MessengerSocketOpening {
public:
    // Starts at pending and leaves it once; the other three values are final.
    enum class Outcome { pending, open, failed, timedOut };

    Outcome outcome() const { return m_outcome; }
    void settle(Outcome outcome)
    {
        // The first outcome wins. A failing socket can report both an error and a disconnect, and
        // the timer may fire close to either; without this check a later signal would overwrite
        // the result.
        if (m_outcome != Outcome::pending)
            return;
        // Stored before the waiter resumes, because the coroutine reads outcome() as soon as it
        // runs again.
        m_outcome = outcome;
        // Last: the resumed coroutine may end and free this object.
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    // A small awaiter that points here: the compiler may copy an awaiter, never this object.
    struct Awaiter {
        // Not owned: the opening must outlive the await, which holds because both live in the
        // waiting coroutine's frame.
        MessengerSocketOpening *opening;
        // True when the outcome came before the await, for instance from a signal sent during
        // open(). The coroutine then goes on without suspending; otherwise it would wait for a
        // settle() that has already passed.
        bool await_ready() const noexcept { return opening->m_outcome != Outcome::pending; }
        // There is room for one waiter: a second await on the same opening would replace the first
        // handle, and that coroutine would not be resumed.
        void await_suspend(std::coroutine_handle<> waiter) const noexcept { opening->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    Awaiter settled() { return Awaiter{this}; }

    MessengerSocketOpening() = default;
    // Signal handlers and the awaiter hold this object's address, so a copy would be settled by
    // nobody.
    MessengerSocketOpening(const MessengerSocketOpening &) = delete;
    MessengerSocketOpening &operator=(const MessengerSocketOpening &) = delete;

private:
    Outcome m_outcome = Outcome::pending;
    std::coroutine_handle<> m_waiter;
};

} // namespace

// Deletion takes effect when the event loop of the object's thread next handles it, so the object
// still exists for a while after its WebSocketPtr is gone.
void MessengerApi::DeleteLater::operator()(QObject *object) const
{
    if (object)
        object->deleteLater();
}

QUrl MessengerApi::defaultBaseUri()
{
    // Built on the first call and kept, since the default address does not change while the
    // program runs.
    static const QUrl address = LauncherBackendConfig::builtInAddress(builtin_hosts::messenger);
    return address;
}

QUrl MessengerApi::webSocketUriFor(const QUrl &base)
{
    QUrl url = base;
    url.setScheme(base.scheme() == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss"));
    url.setPath(QStringLiteral("/websocket"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl MessengerApi::defaultWebSocketUri()
{
    return webSocketUriFor(defaultBaseUri());
}

MessengerApi::MessengerApi(QUrl baseUri, QUrl webSocketUri, std::chrono::milliseconds stepTimeout)
    : m_webSocketUri(std::move(webSocketUri))
    , m_http(std::move(baseUri), stepTimeout)
    , m_replyReader(std::make_unique<QThreadPool>())
{
    // A read waits for its reply's bytes: one per list read at once, so that none waits behind another.
    m_replyReader->setMaxThreadCount(4);
    // A negative expiry keeps idle threads alive until the pool is destroyed, so a later list read
    // need not start a new one.
    m_replyReader->setExpiryTimeout(-1);
}

MessengerApi::~MessengerApi()
{
    // This has to happen in the destructor's body. Members are destroyed after it, and the pool's
    // own destructor waits for its workers, so a worker still waiting for bytes would block it.
    for (const std::weak_ptr<ReplyPipe> &stream : std::as_const(m_streams)) {
        // The list holds weak pointers: a pipe whose read has already ended gives null here and is
        // skipped.
        if (const auto pipe = stream.lock())
            pipe->fail();
    }
}

QString MessengerApi::errorText(std::optional<qint64> code)
{
    // The position in this table is the service's error code, starting at 0, so an entry inserted
    // or removed in the middle shifts the meaning of those after it. New codes go at the end.
    static const char *const texts[] = {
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
    constexpr qint64 count = qint64(sizeof(texts) / sizeof(texts[0]));
    // With 20 texts the valid codes are 0 to 19. Code 19 gives the message limit text; 20, -1 or
    // no code at all gives the fallback.
    if (!code || *code < 0 || *code >= count)
        return kMessengerRequestFailed;
    return QString::fromLatin1(texts[*code]);
}

Json MessengerApi::decodeReply(const HttpReply &reply)
{
    JsonObjectReply accepted = acceptJsonObject(reply);
    // Rejections come before the service's own error types: a reply with a bad status is reported
    // by its HTTP number, even when its body holds an error code.
    switch (accepted.rejection) {
    case ReplyRejection::none:
        break;
    case ReplyRejection::badStatus:
        throw MessengerApiException(QStringLiteral("Messenger service returned HTTP %1.").arg(accepted.status));
    case ReplyRejection::notJson:
        // The helper's fixed text: the parser's own message would quote the reply.
        throw MessengerApiException(accepted.parseError);
    case ReplyRejection::notObject:
        throw MessengerApiException(QStringLiteral("Messenger service returned invalid JSON."));
    }
    messengerRejectErrorReply(accepted.object);
    // The explicit move matters: returning a member of a local would copy the whole JSON tree.
    return std::move(accepted.object);
}

// Path and body are taken by value, as in the other coroutines here: the frame then owns them
// while the call is suspended, and the caller's originals may go. Only TransportError is
// translated; other exceptions pass through as they are.
QCoro::Task<HttpReply> MessengerApi::postRaw(QString path, Json body)
{
    try {
        co_return co_await m_http.postJson(std::move(path), std::move(body));
    } catch (const TransportError &error) {
        throw MessengerApiException(error.message());
    }
}

QCoro::Task<MessengerApi::Json> MessengerApi::postJson(QString path, Json body)
{
    const HttpReply raw = co_await postRaw(std::move(path), std::move(body));
    co_return decodeReply(raw);
}

QCoro::Task<MessengerApi::Json> MessengerApi::postMultipart(QString path, QList<QPair<QString, QString>> fields,
                                                            QString filePath)
{
    // The file is read whole into memory before the request starts, on the calling thread, so
    // nothing is sent when it cannot be opened. The error text gives the file's name without its
    // folder.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw MessengerApiException(
            QStringLiteral("Unable to read the image file %1.").arg(QFileInfo(filePath).fileName()));
    const QByteArray fileBytes = file.readAll();
    file.close();
    // A local of the coroutine, so the body bytes and content type live until the reply is in.
    const MultipartForm form = jpegUploadForm(fields, QStringLiteral("group-avatar.jpg"), fileBytes);
    HttpReply raw;
    try {
        raw = co_await m_http.postBytes(std::move(path), form.body, form.contentType);
    } catch (const TransportError &error) {
        throw MessengerApiException(error.message());
    }
    co_return decodeReply(raw);
}

MessengerMessageResult MessengerApi::messageResult(const Json &reply, const QString &missingText,
                                                   bool replyIsMessage) const
{
    // The wrapped form {"message": {...}} is tried first. The reply itself is read as a message
    // only if the caller allows it; otherwise a missing message is an error with the operation's
    // own text. A missing or unreadable dialog is no error and leaves the field empty.
    auto message = messenger_json::messageFromJson(present(reply, "message"), baseUri());
    if (!message && replyIsMessage)
        message = messenger_json::messageFromJson(&reply, baseUri());
    if (!message)
        throw MessengerApiException(missingText);
    return MessengerMessageResult{std::move(*message),
                                  messenger_json::dialogFromJson(present(reply, "dialog"), baseUri())};
}

QCoro::Task<MessengerMessageResult> MessengerApi::postForMessage(QString path, Json body, QString missingText,
                                                                 bool replyIsMessage)
{
    const Json reply = co_await postJson(std::move(path), std::move(body));
    co_return messageResult(reply, missingText, replyIsMessage);
}

QCoro::Task<MessengerDialog> MessengerApi::postForDialog(QString path, Json body)
{
    const Json reply = co_await postJson(std::move(path), std::move(body));
    // Unlike the optional dialog of a message result, the dialog is required here: a reply without
    // a readable one is a failure.
    co_return messenger_json::requireDialog(reply, baseUri());
}

QCoro::Task<MessengerSnapshot> MessengerApi::fetchMessenger(qint64 dialogId, LauncherUser user, qsizetype keep)
{
    Json body = messengerUserBody(user);
    body["dialogId"] = dialogId;
    // The service is asked for 50 messages, while `keep` is not sent and bounds what is kept of
    // the answer. With the defaults, a service that sends 200 anyway has all 200 kept, as that is
    // below 3000.
    body["messagesLimit"] = messagesLimit;
    co_return co_await fetchSnapshot(QStringLiteral("/messenger"), std::move(body), false, keep);
}

QCoro::Task<MessengerSnapshot> MessengerApi::fetchMessagesPage(QString beforeMessageId, qint64 dialogId,
                                                               LauncherUser user, qsizetype keep)
{
    Json body = messengerUserBody(user);
    body["dialogId"] = dialogId;
    body["beforeMessageId"] = beforeMessageId.toStdString();
    // The page size is named "limit" on this path, not "messagesLimit" as in fetchMessenger.
    body["limit"] = messagesLimit;
    co_return co_await fetchSnapshot(QStringLiteral("/message/list"), std::move(body), true, keep);
}

QCoro::Task<MessengerSnapshot> MessengerApi::fetchSnapshot(QString path, Json body, bool olderPage, qsizetype keep)
{
    // Shared between this coroutine, the worker and the request, so it lives until the last of
    // them lets go, also when the request fails and this coroutine ends first.
    auto pipe = std::make_shared<ReplyPipe>();
    // Entries of finished reads are dropped here, at the start of the next one, which keeps the
    // list from growing with each call.
    m_streams.removeIf([](const std::weak_ptr<ReplyPipe> &stream) { return stream.expired(); });
    m_streams.append(pipe);
    const QUrl base = baseUri();
    // The worker starts before the request is sent, so it can take bytes as they arrive. It
    // captures copies and no `this`, since it runs on another thread and must not touch the
    // client's members.
    auto reading = QtConcurrent::run(m_replyReader.get(), [pipe, base, keep, olderPage] {
        messenger_json::SnapshotReading read =
            messenger_json::readSnapshotReply(pipe->stream(), base, keep, !olderPage);
        // A body that stops being JSON is still checked to its end for UTF-8, as a whole read is.
        pipe->stream().clear();
        // The largest count means no limit: this reads on until the stream ends. It needs the
        // clear() before it, as a stream in a failed state would ignore nothing.
        pipe->stream().ignore(std::numeric_limits<std::streamsize>::max());
        return read;
    });
    HttpReply raw;
    try {
        raw = co_await m_http.postJsonStreamed(std::move(path), std::move(body), pipe);
    } catch (const TransportError &error) {
        throw MessengerApiException(error.message());
    }
    // Waits for the worker before asking the pipe about UTF-8: by then the body has been drained
    // to its end, so the answer covers all of it. A parse failure is not thrown by this function
    // but judged in snapshotFrom, after the status.
    messenger_json::SnapshotReading read = co_await reading;
    co_return snapshotFrom(raw, std::move(read), pipe->invalidUtf8(), base, olderPage);
}

// The reply rules of decodeReply, in the same order, on a reply read as it arrived.
MessengerSnapshot MessengerApi::snapshotFrom(const HttpReply &raw, messenger_json::SnapshotReading read,
                                             bool invalidUtf8, const QUrl &base, bool olderPage)
{
    // Checked before the status, so a reply with status 500 and broken UTF-8 is a format error,
    // not an HTTP one.
    if (invalidUtf8)
        throw ReplyFormatError(raw.host);
    if (raw.status < 200 || raw.status > 299)
        throw MessengerApiException(QStringLiteral("Messenger service returned HTTP %1.").arg(raw.status));
    // Reached only with a status in 200-299: an HTML error page is thus reported by its status and
    // not as bad JSON.
    if (!read.ok())
        throw MessengerApiException(replyNotJsonText(raw.host, read.failure));
    if (!read.isObject)
        throw MessengerApiException(QStringLiteral("Messenger service returned invalid JSON."));
    messengerRejectErrorReply(read.fields);
    MessengerSnapshot snapshot;
    if (!olderPage)
        snapshot.dialogs = messenger_json::dialogsFromJson(present(read.fields, "dialogs"), base);
    snapshot.messages = std::move(read.messages);
    // A cut read has dropped older messages, so there is more to load whatever the service says.
    // With `keep` 3000 and a reply of 3200 messages, hasMore is true even if the flag is false.
    // Without a cut the flag decides, and a missing one counts as false. Its key differs between
    // the two replies.
    snapshot.hasMore =
        read.cut
        || messenger_json::flagRule(present(read.fields, olderPage ? "hasMore" : "messagesHasMore")).value_or(false);
    return snapshot;
}

QCoro::Task<std::optional<MessengerDialog>> MessengerApi::markDialogRead(qint64 dialogId, LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["dialogId"] = dialogId;
    const Json reply = co_await postJson(QStringLiteral("/dialog/read"), std::move(body));
    // A reply without a readable dialog is still a success here and gives an empty optional; only
    // the general reply rules can fail the call.
    co_return messenger_json::dialogFromJson(present(reply, "dialog"), baseUri());
}

QCoro::Task<MessengerDialog> MessengerApi::getDialogByUserId(LauncherUser user, QString userId2)
{
    Json body = messengerUserBody(user);
    body["userId2"] = userId2.toStdString();
    co_return co_await postForDialog(QStringLiteral("/message/getDialogId/byUserId2"), std::move(body));
}

QCoro::Task<MessengerDialog> MessengerApi::openOfficialDialog(QString language, LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["language"] = language.toStdString();
    const Json reply = co_await postJson(QStringLiteral("/official/dialog"), std::move(body));
    // Uses requireDialog directly instead of postForDialog, to give this operation its own text
    // for a missing dialog.
    co_return messenger_json::requireDialog(reply, baseUri(), QStringLiteral("Official dialog was not returned."));
}

QCoro::Task<MessengerMessageResult> MessengerApi::sendMessage(QString clientMessageId, qint64 dialogId, QString text,
                                                              LauncherUser user)
{
    Json body = messengerUserBody(user);
    // Sent as typed, neither trimmed nor measured here; the service answers an empty or overlong
    // text with codes 2 and 3.
    body["text"] = text.toStdString();
    body["dialogId"] = dialogId;
    // The id comes from the caller and is passed on as it is; this client makes none and does not
    // repeat a failed send.
    body["clientMessageId"] = clientMessageId.toStdString();
    co_return co_await postForMessage(QStringLiteral("/message/send"), std::move(body), kMessengerMessageMissing);
}

QCoro::Task<MessengerMessageResult> MessengerApi::sendGameInvite(QString clientMessageId, qint64 dialogId,
                                                                 LauncherGame game, LauncherGameServer server,
                                                                 LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["dialogId"] = dialogId;
    body["gameId"] = game.id().toStdString();
    body["serverId"] = server.id().toStdString();
    body["instance"] = server.instance();
    body["requestId"] = server.requestId().toStdString();
    body["clientMessageId"] = clientMessageId.toStdString();
    co_return co_await postForMessage(QStringLiteral("/message/game-invite/send"), std::move(body),
                                      QStringLiteral("Game invite was not returned."));
}

QCoro::Task<MessengerMessageResult> MessengerApi::editMessage(QString messageId, QString text, LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["messageId"] = messageId.toStdString();
    body["text"] = text.toStdString();
    co_return co_await postForMessage(QStringLiteral("/message/edit"), std::move(body), kMessengerMessageMissing);
}

QCoro::Task<MessengerMessageResult> MessengerApi::deleteMessage(QString messageId, LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["messageId"] = messageId.toStdString();
    // The reply to a deletion must still carry the message, otherwise the call fails although the
    // service accepted it.
    co_return co_await postForMessage(QStringLiteral("/message/delete"), std::move(body), kMessengerMessageMissing);
}

QCoro::Task<MessengerMessageResult> MessengerApi::pinMessage(QString messageId, bool pinned, LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["messageId"] = messageId.toStdString();
    body["pinned"] = pinned;
    co_return co_await postForMessage(QStringLiteral("/message/pin"), std::move(body), kMessengerMessageMissing, true);
}

QCoro::Task<MessengerDialog> MessengerApi::createGroupDialog(QStringList memberIds, QString title, LauncherUser user)
{
    Json body = messengerUserBody(user);
    // Only the surrounding white space goes. A title that becomes empty is still sent, and the
    // table's code 12 is the service's answer to a bad length.
    body["title"] = title.trimmed().toStdString();
    body["memberIds"] = messengerIdList(memberIds);
    co_return co_await postForDialog(QStringLiteral("/dialog/group/create"), std::move(body));
}

QCoro::Task<MessengerDialog> MessengerApi::updateGroupDialog(qint64 dialogId, QString title, QString description,
                                                             LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["dialogId"] = dialogId;
    body["title"] = title.trimmed().toStdString();
    // Title and description are both sent on each update. To change one, the caller passes the
    // present value of the other too, as an empty string is sent as such.
    body["description"] = description.trimmed().toStdString();
    co_return co_await postForDialog(QStringLiteral("/dialog/group/update"), std::move(body));
}

QCoro::Task<MessengerDialog> MessengerApi::addGroupMembers(qint64 dialogId, QStringList memberIds, LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["dialogId"] = dialogId;
    body["memberIds"] = messengerIdList(memberIds);
    co_return co_await postForDialog(QStringLiteral("/dialog/group/members/add"), std::move(body));
}

QCoro::Task<MessengerDialog> MessengerApi::removeGroupMembers(qint64 dialogId, QStringList memberIds, LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["dialogId"] = dialogId;
    body["memberIds"] = messengerIdList(memberIds);
    co_return co_await postForDialog(QStringLiteral("/dialog/group/members/remove"), std::move(body));
}

QCoro::Task<MessengerDialog> MessengerApi::updateGroupAdmins(QStringList adminIds, qint64 dialogId, LauncherUser user)
{
    Json body = messengerUserBody(user);
    body["dialogId"] = dialogId;
    // An empty list goes out as [], which differs from leaving the key out.
    body["adminIds"] = messengerIdList(adminIds);
    co_return co_await postForDialog(QStringLiteral("/dialog/group/admins/update"), std::move(body));
}

QCoro::Task<MessengerDialog> MessengerApi::uploadGroupAvatar(qint64 dialogId, QString filePath, LauncherUser user)
{
    QList<QPair<QString, QString>> fields;
    // The form carries the same identity as the JSON bodies, as text fields in the request body;
    // the dialog id is written in decimal.
    fields.append({QStringLiteral("userId"), user.userId()});
    fields.append({QStringLiteral("accessToken"), user.accessToken()});
    fields.append({QStringLiteral("dialogId"), QString::number(dialogId)});
    const Json reply =
        co_await postMultipart(QStringLiteral("/dialog/group/avatar/upload"), std::move(fields), std::move(filePath));
    co_return messenger_json::requireDialog(reply, baseUri());
}

QNetworkRequest MessengerApi::webSocketRequest() const
{
    return QNetworkRequest(m_webSocketUri);
}

QCoro::Task<MessengerApi::WebSocketPtr> MessengerApi::connectWebSocket()
{
    const QUrl url = m_webSocketUri;
    const QString host = url.host();
    // The auth frame carries the token: plain ws only to loopback, like plain http.
    if (!ReconnectingWebSocket::isAllowedAddress(url))
        throw MessengerApiException(
            TransportError(TransportFailureKind::insecureAddress, RequestStep::open, host).message());

    // Created without a parent, so the returned pointer is its one owner; a parent would delete it
    // a second time.
    WebSocketPtr socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr));
    MessengerSocketOpening opening; // declared before the timer: the timer (and the connections) go first
    QTimer limit;
    limit.setSingleShot(true);
    // Qt's default coarse timer may be off by 5%, which is 600 ms on 12 seconds.
    limit.setTimerType(Qt::PreciseTimer);
    using Outcome = MessengerSocketOpening::Outcome;
    // `limit` is the context object of all the connections below too, so they can be cut in one
    // call and end with it if the coroutine is destroyed while waiting.
    QObject::connect(&limit, &QTimer::timeout, &limit, [&opening] { opening.settle(Outcome::timedOut); });
    // A direct connection, unlike the failures: the coroutine goes on inside this signal, which is
    // what lets the caller attach its handlers before the first frame.
    QObject::connect(socket.get(), &QWebSocket::connected, &limit, [&opening] { opening.settle(Outcome::open); });
    // Failures queued: the socket is aborted after its own signal has returned.
    const auto failed = [&opening] { opening.settle(Outcome::failed); };
    // Before the socket is open, a disconnect means the opening failed. Once `opening` is settled
    // it has no effect.
    QObject::connect(socket.get(), &QWebSocket::disconnected, &limit, failed, Qt::QueuedConnection);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QObject::connect(socket.get(), &QWebSocket::errorOccurred, &limit, failed, Qt::QueuedConnection);
#else
    // Before Qt 6.5 the signal is called error and shares its name with a getter, so the overload
    // must be picked by its argument.
    QObject::connect(socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &limit, failed,
                     Qt::QueuedConnection);
#endif
    // Started before open(), so the time-out covers the whole opening, name lookup and handshake
    // included.
    limit.start(m_http.stepTimeout());
    socket->open(webSocketRequest());
    co_await opening.settled();

    limit.stop();
    // The handlers point at `opening`, a local that ends with this coroutine, while the socket
    // lives on with the caller. Cutting them before abort() also keeps its signals from coming
    // back here.
    QObject::disconnect(socket.get(), nullptr, &limit, nullptr);
    if (opening.outcome() != Outcome::open) {
        // Closes the connection at once, without a closing handshake; the socket itself is deleted
        // later, when the exception releases the pointer.
        socket->abort();
        const TransportFailureKind kind =
            opening.outcome() == Outcome::timedOut ? TransportFailureKind::timeout : TransportFailureKind::socket;
        throw MessengerApiException(TransportError(kind, RequestStep::open, host).message());
    }
    co_return socket;
}

QString MessengerApi::socketAuthFrame(const LauncherUser &user)
{
    // A braced key and value pair makes an object here, not an array. The other keys follow in the
    // order they are added.
    Json frame{{"type", "auth"}};
    frame["userId"] = user.userId().toStdString();
    frame["accessToken"] = user.accessToken().toStdString();
    frame["firstAuth"] = true;
    // The text holds the access token, so it belongs on the socket and in no log.
    return QString::fromStdString(frame.dump());
}

std::optional<MessengerDialog> MessengerApi::dialogFromJson(const Json &value) const
{
    // The readers take a pointer, as present() returns one for a key that may be absent; here the
    // value exists, so its address is passed. An empty result means it does not read as a dialog.
    return messenger_json::dialogFromJson(&value, baseUri());
}

std::optional<MessengerMessage> MessengerApi::messageFromJson(const Json &value) const
{
    return messenger_json::messageFromJson(&value, baseUri());
}

std::optional<MessengerDialog> MessengerApi::dialogFromSocketPayload(const Json &frame) const
{
    // Takes the whole frame, unlike dialogFromJson, which expects the dialog object itself.
    return messenger_json::dialogFromSocketPayload(frame, baseUri());
}

std::optional<MessengerMessage> MessengerApi::messageFromSocketPayload(const Json &frame) const
{
    return messenger_json::messageFromSocketPayload(frame, baseUri());
}

} // namespace velmoro
