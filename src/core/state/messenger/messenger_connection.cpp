// The live connection: one WebSocket for the controller's life, kept open by
// ReconnectingWebSocket (12 s to open, a new attempt 5 s after every loss, for
// ever; binary frames never arrive here). The client sends one frame per
// connection, the auth frame; the service's frames are applied to the lists.
// Frames sent while the connection was down are lost, so every accepted
// sign-in fetches the list and the open chat again; a refused one (a service
// that restarted forgets tokens) is tried again on a new connection. Frames
// dropped from a queue at its bound are fetched again the same way.
#include "core/state/messenger/messenger_controller.h"

#include "core/backend/messenger_api.h"
#include "core/backend/messenger_json_readers.h"
#include "core/utils/lenient_json.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>

namespace velmoro {

namespace {

using MessengerFrameJson = nlohmann::ordered_json;

std::optional<QString> messengerFrameText(const MessengerFrameJson &frame, const char *key)
{
    return lenient::textForm(lenient::present(frame, key));
}

} // namespace

void MessengerController::connectSocket()
{
    if (isDisposed())
        return;
    // Nothing happens while a connection is open or opening.
    m_live->open(m_api.webSocketRequest());
}

void MessengerController::sendSocketAuth()
{
    if (isDisposed())
        return;
    // Built when the connection opens, so a reconnect authenticates as the current user.
    m_live->sendText(MessengerApi::socketAuthFrame(m_user));
}

void MessengerController::applySocketFrame(const QString &frame)
{
    if (isDisposed())
        return;
    // In the order they came.
    applyQueuedFrames();
    applyFrame(frame);
}

void MessengerController::applyQueuedFrames()
{
    if (m_queuedFrames.isEmpty() || m_inFrameBatch)
        return;
    m_frameBatchTimer->stop();
    applyFrameBatch(-1);
}

void MessengerController::queueSocketFrame(const QString &frame)
{
    if (isDisposed() || frame.isNull())
        return;
    if (m_queuedFrames.size() >= std::max<qsizetype>(1, m_options.maxQueuedFrames)) {
        dropQueuedFrames(); // this frame goes with them
        return;
    }
    m_queuedFrames.append(frame);
    scheduleFrameBatch();
}

void MessengerController::dropQueuedFrames()
{
    // More came than the screens take in: what the frames said is fetched
    // instead, as after a reconnect. They may have changed any message of the
    // open chat, so its latest page replaces what it holds, unless its reader
    // scrolled up, who takes no more rows past those held until back at the end.
    m_queuedFrames.clear();
    m_frameBatchTimer->stop();
    m_sync.framesDropped();
    performAsks();
}

void MessengerController::scheduleFrameBatch()
{
    if (m_frameBatchTimer->isActive())
        return;
    // The first frame after a quiet spell goes at once; a flood, once a frame.
    const qint64 spacing = std::chrono::milliseconds(kFrameBatchSpacing).count();
    const qint64 since = m_sinceFrameBatch.isValid() ? m_sinceFrameBatch.elapsed() : spacing;
    m_frameBatchTimer->start(int(std::clamp<qint64>(spacing - since, 0, spacing)));
}

void MessengerController::applyFrameBatch(qint64 budgetNs)
{
    if (isDisposed() || m_queuedFrames.isEmpty())
        return;
    QElapsedTimer spent;
    spent.start();
    m_inFrameBatch = true;
    m_frameBatchChanged = false;
    qsizetype applied = 0;
    {
        // Whatever happens to a frame, later changes are told again.
        const auto endBatch = qScopeGuard([this, &applied] {
            m_queuedFrames.remove(0, applied);
            m_inFrameBatch = false;
            m_sinceFrameBatch.start();
        });
        while (applied < m_queuedFrames.size() && (budgetNs < 0 || spent.nsecsElapsed() < budgetNs))
            applyFrame(m_queuedFrames.at(applied++));
        // Read marks start inside the batch, so their first change is told with it.
        const QList<qint64> readMarks = std::exchange(m_frameBatchReadMarks, {});
        for (const qint64 dialogId : readMarks)
            startDetached(markDialogRead(dialogId), QStringLiteral("messenger read mark"));
    }
    if (std::exchange(m_frameBatchChanged, false) && !isDisposed())
        Controller::notify();
}

void MessengerController::markReadSoon(qint64 dialogId)
{
    if (!m_inFrameBatch) {
        startDetached(markDialogRead(dialogId), QStringLiteral("messenger read mark"));
        return;
    }
    if (!m_frameBatchReadMarks.contains(dialogId))
        m_frameBatchReadMarks.append(dialogId);
}

void MessengerController::applyFrame(const QString &frame)
{
    if (isDisposed() || frame.isNull())
        return;
    const std::optional<MessengerFrameJson> parsed = messenger_json::parseSocketFrame(frame);
    if (!parsed)
        return; // not JSON, or not an object
    const MessengerFrameJson &payload = *parsed;
    const std::optional<QString> type = messengerFrameText(payload, "type");
    if (!type)
        return;

    if (*type == QLatin1String("message/notify") || *type == QLatin1String("message/my")) {
        applyIncomingMessage(payload, *type == QLatin1String("message/notify"));
        return;
    }
    if (*type == QLatin1String("message/edited") || *type == QLatin1String("message/deleted")
        || *type == QLatin1String("message/pinned") || *type == QLatin1String("message/unpinned")) {
        if (const auto message = m_api.messageFromSocketPayload(payload))
            changeInOpenChat(*message);
        if (auto dialog = m_api.dialogFromSocketPayload(payload))
            m_dialogs.upsert(std::move(*dialog));
        notify();
        return;
    }
    if (*type == QLatin1String("dialog/created") || *type == QLatin1String("dialog/updated")) {
        if (auto dialog = m_api.dialogFromSocketPayload(payload)) {
            m_dialogs.upsert(std::move(*dialog));
            notify();
        }
        return;
    }
    if (*type == QLatin1String("dialog/removed")) {
        const std::optional<QString> idText = messengerFrameText(payload, "dialogId");
        bool parsedId = false;
        const qint64 id = idText ? idText->toLongLong(&parsedId) : 0;
        if (!parsedId)
            return; // also a real number such as 5.0
        m_dialogs.remove(id);
        if (id == m_sync.dialogId())
            m_sync.close();
        notify();
        return;
    }
    if (*type == QLatin1String("auth")) {
        if (messengerFrameText(payload, "auth") == QStringLiteral("success")) {
            m_sync.signedIn();
            performAsks();
        } else
            // A service that restarted has forgotten the token: sign in again on a new connection.
            m_live->reconnectLater();
        return;
    }
    // "ping" and every other type: nothing, and no reply.
}

void MessengerController::performAsks()
{
    if (isDisposed())
        return;
    for (const MessengerChatSync::Ask &ask : m_sync.takeAsks()) {
        switch (ask.kind) {
        case MessengerChatSync::Ask::Kind::latest:
            startDetached(fetchLatest(ask), QStringLiteral("messenger catch-up"));
            break;
        case MessengerChatSync::Ask::Kind::refresh:
            startDetached(fetchRefreshPage(ask), QStringLiteral("messenger held rows refreshed"));
            break;
        case MessengerChatSync::Ask::Kind::readMark:
            markReadSoon(ask.dialogId);
            break;
        case MessengerChatSync::Ask::Kind::timer:
            QTimer::singleShot(int(std::clamp<qint64>(ask.delay.count(), 0, std::numeric_limits<int>::max())), this,
                               [this, ticket = ask.ticket] {
                                   if (isDisposed())
                                       return;
                                   m_sync.timerFired(ticket);
                                   performAsks();
                               });
            break;
        }
    }
}

QCoro::Task<> MessengerController::fetchLatest(MessengerChatSync::Ask ask)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const UserTicket user = m_userGeneration.value();
    std::optional<MessengerSnapshot> snapshot;
    try {
        auto fetching = m_api.fetchMessenger(ask.dialogId, m_user, m_options.maxOpenChatMessages);
        snapshot = co_await fetching;
    } catch (...) {
        // Silent: tried again later while the chat stays open, else at the next sign-in.
    }
    if (!alive || !isCurrentUser(user))
        co_return;
    if (!snapshot) {
        m_sync.latestFailed(ask.ticket);
    } else {
        if (ask.afterDrop)
            assignListAfterDrop(snapshot->dialogs);
        else
            assignList(snapshot->dialogs);
        m_sync.latestLanded(ask.ticket, snapshot->messages, snapshot->hasMore);
    }
    performAsks();
    notify();
}

void MessengerController::assignListAfterDrop(const QList<MessengerDialog> &dialogs)
{
    QHash<qint64, int> unreadBefore;
    for (const MessengerDialogPtr &dialog : m_dialogs.items())
        unreadBefore.insert(dialog->id(), dialog->unreadCount());
    assignList(dialogs);
    int arrived = 0;
    MessengerDialogPtr newest;
    for (const MessengerDialogPtr &dialog : m_dialogs.items()) {
        if (dialog->lastMessageAt())
            m_countedByServiceUntil.insert(dialog->id(), *dialog->lastMessageAt());
        const int rise = dialog->unreadCount() - unreadBefore.value(dialog->id(), 0);
        if (rise <= 0 || dialog->id() == m_sync.dialogId())
            continue;
        arrived += rise;
        if (!newest)
            newest = dialog; // the list is newest first
    }
    if (!newest)
        return;
    // Told as frames are: one notice of the newest dialog, the counter raised by every message.
    m_lastNotificationTitle = newest->title();
    m_lastNotificationBody = newest->lastMessage();
    m_notificationCounter += arrived;
    m_lastNotificationEvent.emplace(newest->id(), newest->title(), newest->lastMessage());
}

bool MessengerController::countedByService(const MessengerMessage &message) const
{
    const auto until = m_countedByServiceUntil.constFind(message.dialogId());
    return until != m_countedByServiceUntil.cend() && message.date() <= *until;
}

void MessengerController::setOpenChatFollowsNewest(bool follows, const QString &newestRowInView)
{
    if (isDisposed())
        return;
    m_sync.setFollows(follows, newestRowInView);
    performAsks();
}

void MessengerController::applyIncomingMessage(const nlohmann::ordered_json &frame, bool notifyFrame)
{
    const std::optional<MessengerMessage> message = m_api.messageFromSocketPayload(frame);
    if (!message)
        return;
    const std::optional<MessengerDialog> dialog = m_api.dialogFromSocketPayload(frame);
    if (dialog)
        m_dialogs.upsert(*dialog);
    const qint64 dialogId = message->dialogId();
    if (dialogId > 0 && dialogId == m_sync.dialogId()) {
        m_sync.live(*message);
        performAsks();
    } else if (notifyFrame && !countedByService(*message)) {
        incrementDialogUnread(dialogId);
        const QString title = dialog ? dialog->title() : message->fromLogin().value_or(QStringLiteral("Velmoro"));
        m_lastNotificationTitle = title;
        m_lastNotificationBody = message->text();
        ++m_notificationCounter;
        m_lastNotificationEvent.emplace(dialogId, title, message->previewText());
    }
    touchDialogWithMessage(*message);
    notify();
}

} // namespace velmoro
