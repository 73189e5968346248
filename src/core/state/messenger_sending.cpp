// Sending is optimistic: a pending copy shows at once and is replaced by the
// service's copy (or its "message/my" echo, matched by the client message id),
// or turned into a failed copy when the send fails. Every reply is merged only
// into the dialog that is open when it lands. After dropped frames, the held
// rows of a reader who scrolled up are fetched again a page back at a time.
#include "core/state/messenger_controller.h"

#include "core/backend/messenger_api.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace velmoro {

namespace {

const QString kMessengerInviteText = QStringLiteral(" приглашает вас в игру");

bool messengerTextFits(const QString &trimmed)
{
    return !trimmed.isEmpty() && trimmed.size() <= MessengerController::kMaxMessageLength;
}

std::optional<QString> messengerNonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

QString MessengerController::nextClientMessageId(const QString &prefix) const
{
    qint64 micros = 0;
    if (m_options.clock) {
        micros = m_options.clock().toMSecsSinceEpoch() * 1000;
    } else {
        using namespace std::chrono;
        micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
    return prefix + QString::number(micros) + QLatin1Char('-') + QString::number(m_chat.rows().size());
}

MessengerMessage MessengerController::pendingMessage(const QString &clientMessageId, QString text,
                                                     std::optional<MessengerGameInvite> invite) const
{
    MessengerMessage::Fields fields;
    fields.id = clientMessageId;
    fields.dialogId = m_activeDialogId;
    fields.userId = m_user.userId();
    fields.text = std::move(text);
    fields.date = now();
    fields.clientMessageId = clientMessageId;
    fields.fromLogin = m_user.login();
    fields.pending = true;
    if (invite) {
        fields.kind = MessengerMessageKind::gameInvite;
        fields.gameInvite = std::move(invite);
    }
    return MessengerMessage(std::move(fields));
}

QCoro::Task<> MessengerController::sendMessage(QString text)
{
    auto alive = keepAlive();
    const QString trimmed = text.trimmed();
    if (!alive || !messengerTextFits(trimmed) || m_activeDialogId <= 0)
        co_return;
    const QString clientId = nextClientMessageId(QStringLiteral("launcher-"));
    const qint64 dialogId = m_activeDialogId;
    auto sending = sendPending(pendingMessage(clientId, trimmed), [this, clientId, dialogId, trimmed] {
        return m_api.sendMessage(clientId, dialogId, trimmed, m_user);
    });
    co_await sending;
}

QCoro::Task<> MessengerController::sendGameInvite(LauncherGame game, LauncherGameServer server)
{
    auto alive = keepAlive();
    if (!alive || m_activeDialogId <= 0 || server.id().trimmed().isEmpty())
        co_return;
    const QString clientId = nextClientMessageId(QStringLiteral("invite-"));
    const qint64 dialogId = m_activeDialogId;

    MessengerGameInvite::Fields invite;
    invite.inviteId = clientId;
    invite.gameTitle = game.title();
    invite.gameIconUrl = messengerNonEmpty(game.iconUrl());
    if (!invite.gameIconUrl)
        invite.gameIconUrl = messengerNonEmpty(game.iconThumbnailUrl());
    invite.inviterLogin = m_user.login();
    invite.expiresAt = now().addSecs(kInviteLifetimeSeconds);
    auto pending =
        pendingMessage(clientId, m_user.login() + kMessengerInviteText, MessengerGameInvite(std::move(invite)));
    auto sending = sendPending(std::move(pending), [this, clientId, dialogId, game, server] {
        return m_api.sendGameInvite(clientId, dialogId, game, server, m_user);
    });
    co_await sending;
}

QCoro::Task<> MessengerController::sendPending(MessengerMessage pending,
                                               std::function<QCoro::Task<MessengerMessageResult>()> request)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const UserTicket user = m_userGeneration.value();
    const QString clientId = pending.id();
    m_sending = true;
    m_chat.addUnsent(pending);
    touchDialogWithMessage(pending);
    // Sending takes the reader to the newest messages, the sent one after them.
    setOpenChatFollowsNewest(true);
    notify();

    std::optional<MessengerMessageResult> result;
    QString failure;
    try {
        auto sending = request();
        result = co_await sending;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!alive || !isCurrentUser(user))
        co_return;
    const bool open = m_activeDialogId > 0 && pending.dialogId() == m_activeDialogId;
    if (result) {
        if (open && result->message.dialogId() == m_activeDialogId)
            m_chat.delivered(clientId, result->message);
        if (result->dialog)
            m_dialogs.upsert(*result->dialog);
    } else {
        // Only while our pending copy is still shown: when the echo has already
        // come, the service has the message and the delivered copy stays.
        if (open && !m_chat.wasDelivered(clientId))
            m_chat.addUnsent(pending.copyWith());
        m_error = failure;
    }
    m_sending = false;
    notify();
}

QCoro::Task<> MessengerController::editMessage(MessengerMessage message, QString text)
{
    auto alive = keepAlive();
    const QString trimmed = text.trimmed();
    if (!alive || !messengerTextFits(trimmed) || message.pending() || message.kind() != MessengerMessageKind::text)
        co_return;
    const QString id = message.id();
    auto editing = runMessageAction([this, id, trimmed] { return m_api.editMessage(id, trimmed, m_user); });
    co_await editing;
}

QCoro::Task<> MessengerController::deleteMessage(MessengerMessage message)
{
    auto alive = keepAlive();
    if (!alive || message.pending())
        co_return;
    const QString id = message.id();
    auto deleting = runMessageAction([this, id] { return m_api.deleteMessage(id, m_user); });
    co_await deleting;
}

QCoro::Task<> MessengerController::pinMessage(MessengerMessage message, bool pinned)
{
    auto alive = keepAlive();
    if (!alive || message.pending() || message.deleted())
        co_return;
    const QString id = message.id();
    auto pinning = runMessageAction([this, id, pinned] { return m_api.pinMessage(id, pinned, m_user); });
    co_await pinning;
}

QCoro::Task<> MessengerController::runMessageAction(std::function<QCoro::Task<MessengerMessageResult>()> request)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const UserTicket user = m_userGeneration.value();
    std::optional<MessengerMessageResult> result;
    QString failure;
    try {
        auto acting = request();
        result = co_await acting;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!alive || !isCurrentUser(user))
        co_return;
    if (result) {
        changeInOpenChat(result->message);
        if (result->dialog)
            m_dialogs.upsert(*result->dialog);
    } else {
        m_error = failure;
    }
    notify();
}

QCoro::Task<> MessengerController::loadOlderMessages()
{
    auto alive = keepAlive();
    if (!alive || !m_chat.olderToLoad() || m_chat.isEmpty() || m_activeDialogId <= 0)
        co_return;
    // From the oldest message the service knows: an unsent copy (kept first
    // when a newer page replaced the chat) has an id of ours alone.
    const std::optional<QString> oldestId = m_chat.oldestDeliveredId();
    if (!oldestId)
        co_return;
    const UserTicket user = m_userGeneration.value();
    const Generation::Ticket opening = m_openSerial.value();
    const qint64 dialogId = m_activeDialogId;
    const MessengerChatMark asked = m_chat.mark();

    m_loading = true;
    notify();

    std::optional<MessengerSnapshot> page;
    QString failure;
    try {
        auto fetching = m_api.fetchMessagesPage(*oldestId, dialogId, m_user);
        page = co_await fetching;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!alive || !isCurrentUser(user))
        co_return;
    if (page) {
        // Only into the opening it was asked for, at the row it was asked from:
        // a page for a chat since left, reloaded or cut at its oldest end is dropped.
        if (m_openSerial.isCurrent(opening) && m_activeDialogId == dialogId)
            m_chat.addOlderPage(*oldestId, page->messages, page->hasMore, asked);
    } else {
        m_error = failure;
    }
    m_loading = false;
    notify();
}

void MessengerController::refreshHeldRows()
{
    // One page on its way at a time, and none sooner than the spacing after
    // the last: a flood that drops frames many times a second restarts the
    // sweep, but never adds requests.
    if (isDisposed() || m_refreshAsking || m_refreshTimer->isActive() || m_activeDialogId <= 0)
        return;
    const std::optional<MessengerRefreshAsk> ask = m_chat.takeRefreshAsk();
    if (!ask)
        return;
    m_refreshAsking = true;
    startDetached(fetchRefreshPage(*ask), QStringLiteral("messenger held rows refreshed"));
}

QCoro::Task<> MessengerController::fetchRefreshPage(MessengerRefreshAsk ask)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const UserTicket user = m_userGeneration.value();
    const qint64 dialogId = m_activeDialogId;
    std::optional<MessengerSnapshot> page;
    try {
        auto fetching = m_api.fetchMessagesPage(ask.beforeId, dialogId, m_user);
        page = co_await fetching;
    } catch (...) {
        // Silent: the same page is asked again later.
    }
    if (!alive)
        co_return;
    m_refreshAsking = false;
    // The chat's own ticket tells a page asked before it was emptied (closed,
    // switched, reopened): that one is dropped, and the chat open now asks.
    if (!isCurrentUser(user) || m_activeDialogId != dialogId) {
        m_chat.refreshPageFailed(ask);
        refreshHeldRows();
        co_return;
    }
    if (!page) {
        m_chat.refreshPageFailed(ask);
        m_refreshTimer->start(int(std::min<qint64>(m_refreshBackoff.next().count(), std::numeric_limits<int>::max())));
        co_return;
    }
    m_refreshBackoff.reset();
    if (m_chat.addRefreshPage(ask, page->messages, page->hasMore))
        notify();
    m_refreshTimer->start(int(std::min<qint64>(m_options.refreshPageSpacing.count(), std::numeric_limits<int>::max())));
}

} // namespace velmoro
