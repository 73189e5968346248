// The live connection: one WebSocket for the controller's life, kept open by
// ReconnectingWebSocket (12 s to open, a new attempt 5 s after every loss, for
// ever; binary frames never arrive here). The client sends one frame per
// connection, the auth frame; the service's frames are applied to the lists.
// Frames sent while the connection was down are lost, so every accepted
// sign-in fetches the list and the open chat again; a refused one (a service
// that restarted forgets tokens) is tried again on a new connection. Frames
// dropped from a queue at its bound are fetched again the same way.
#include "core/state/messenger_controller.h"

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
    m_dropNoticesOwed = true;
    if (m_activeDialogId > 0)
        m_chat.holdNewer();
    noteMissedMessages(true);
    startDetached(catchUp(), QStringLiteral("messenger catch-up after dropped frames"));
}

void MessengerController::noteMissedMessages(bool anywhere)
{
    if (m_activeDialogId > 0)
        m_chat.noteGap(anywhere);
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
        if (id == m_activeDialogId) {
            m_openSerial.advance();
            m_activeDialogId = 0;
            emptyOpenChat();
        }
        notify();
        return;
    }
    if (*type == QLatin1String("auth")) {
        if (messengerFrameText(payload, "auth") == QStringLiteral("success")) {
            // This connection's own catch-up takes over from any retry of the last one.
            m_catchUpRetryTimer->stop();
            m_catchUpBackoff.reset();
            m_connectionLost = false;
            startDetached(catchUp(), QStringLiteral("messenger catch-up after sign-in"));
        } else
            // A service that restarted has forgotten the token: sign in again on a new connection.
            m_live->reconnectLater();
        return;
    }
    // "ping" and every other type: nothing, and no reply.
}

QCoro::Task<> MessengerController::catchUp()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    if (m_catchUpRunning) {
        m_catchUpAgain = true;
        co_return;
    }
    m_catchUpRunning = true;
    bool openChatFailed = false;
    do {
        m_catchUpAgain = false;
        auto round = catchUpRound(openChatFailed);
        co_await round;
        if (!alive)
            co_return;
    } while (m_catchUpAgain);
    m_catchUpRunning = false;
    if (openChatFailed)
        scheduleCatchUpRetry();
}

QCoro::Task<> MessengerController::catchUpRound(bool &openChatFailed)
{
    auto alive = keepAlive();
    openChatFailed = false;
    const UserTicket user = m_userGeneration.value();
    const Generation::Ticket opening = m_openSerial.value();
    const qint64 dialogId = m_activeDialogId;
    // What this page has to make up for; what is missed meanwhile waits for the next round.
    const std::optional<MessengerChatGap> missed = m_chat.takeGap();
    const bool afterDrop = std::exchange(m_dropNoticesOwed, false);
    // A chat whose page is on its way needs no second one unless the list says so.
    const std::optional<Generation::Ticket> reliedOn =
        missed ? std::nullopt : m_openingCheck.relyOn(dialogId, m_openSerial.value());
    const bool pageOnItsWay = bool(reliedOn);
    std::optional<MessengerSnapshot> snapshot;
    try {
        auto fetching = m_api.fetchMessenger(pageOnItsWay ? 0 : dialogId, m_user);
        snapshot = co_await fetching;
    } catch (...) {
        // Silent: tried again later while the chat stays open, else at the next sign-in.
    }
    if (!alive || !isCurrentUser(user))
        co_return;
    // Only into the chat it was asked for; a chat opened since loads itself.
    const bool chatStillOpen = dialogId > 0 && m_openSerial.isCurrent(opening) && m_activeDialogId == dialogId;
    if (!snapshot) {
        m_dropNoticesOwed = m_dropNoticesOwed || afterDrop;
        if (pageOnItsWay) {
            openingPageListed(*reliedOn, dialogId, false);
        } else if (chatStillOpen) {
            // Tried again, from where it may lack messages; not shown as complete until a round succeeds.
            openChatFailed = true;
            m_chat.keepGap(missed.value_or(m_chat.afterNewest()));
            if (!m_chat.olderToLoad()) {
                m_chat.markOlderToLoad();
                notify();
            }
        }
        co_return;
    }
    m_catchUpBackoff.reset();
    if (afterDrop)
        assignListAfterDrop(snapshot->dialogs);
    else
        assignList(snapshot->dialogs);
    if (pageOnItsWay) {
        openingPageListed(*reliedOn, dialogId, true);
    } else if (chatStillOpen) {
        m_chat.addLatestPage(snapshot->messages, snapshot->hasMore, missed);
        // Made after the sign-in: it lacks nothing the connection does not bring.
        m_chat.signInChecked();
        refreshHeldRows();
        startDetached(markDialogRead(dialogId), QStringLiteral("messenger read mark"));
        // More came meanwhile than waited for the page.
        m_catchUpAgain = m_catchUpAgain || bool(m_chat.gap());
    }
    notify();
}

void MessengerController::scheduleCatchUpRetry()
{
    // Only what the open chat may lack is worth a retry; the list comes with the next sign-in.
    if (isDisposed() || m_activeDialogId <= 0 || !m_live->isOpen())
        return;
    m_catchUpRetryOpening = m_openSerial.value();
    const qint64 delayMs = m_catchUpBackoff.next().count();
    m_catchUpRetryTimer->start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
}

void MessengerController::retryCatchUp()
{
    // Closing the chat, opening another and a switch of user all end the retries.
    if (isDisposed() || !m_openSerial.isCurrent(m_catchUpRetryOpening) || m_activeDialogId <= 0 || !m_live->isOpen()) {
        m_catchUpBackoff.reset();
        return;
    }
    startDetached(catchUp(), QStringLiteral("messenger catch-up retried"));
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
        if (rise <= 0 || dialog->id() == m_activeDialogId)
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

void MessengerController::openingPageListed(Generation::Ticket reliedOn, qint64 dialogId, bool listed)
{
    const MessengerDialogPtr dialog = listed ? m_dialogs.find(dialogId) : nullptr;
    applyOpeningVerdict(dialog ? m_openingCheck.listed(reliedOn, dialog->lastMessageAt())
                               : m_openingCheck.listUnknown(reliedOn));
}

void MessengerController::applyOpeningVerdict(const MessengerOpeningCheck::Verdict &verdict)
{
    if (!verdict || !m_openSerial.isCurrent(verdict->opening) || m_activeDialogId != verdict->dialogId)
        return;
    if (verdict->gap)
        m_chat.keepGap(*verdict->gap);
    if (verdict->signInChecked)
        m_chat.signInChecked();
    if (verdict->askAgain)
        startDetached(catchUp(), verdict->signInChecked
                                     ? QStringLiteral("messenger catch-up of a page older than the sign-in")
                                     : QStringLiteral("messenger chat after a failed opening page"));
}

void MessengerController::setOpenChatFollowsNewest(bool follows, const QString &newestRowInView)
{
    if (isDisposed())
        return;
    if (!follows)
        m_chat.setRowInView(newestRowInView);
    // Back at the end with newer ones to load: the newest page, joined to the
    // run or in place of it.
    if (m_chat.setFollows(follows) && m_activeDialogId > 0)
        startDetached(catchUp(), QStringLiteral("messenger newest messages"));
    if (!follows)
        refreshHeldRows();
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
    if (m_activeDialogId > 0 && dialogId == m_activeDialogId) {
        // Read only when shown: one past the held run waits for its page.
        if (m_chat.addLive(*message))
            markReadSoon(dialogId);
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
