// Sending is optimistic: a pending copy shows at once and is replaced by the
// service's copy (or its "message/my" echo, matched by the client message id),
// or turned into a failed copy when the send fails. Every reply is merged only
// into the dialog that is open when it lands. After dropped frames, the held
// rows of a reader who scrolled up are fetched again a page back at a time.
#include "core/state/messenger/messenger_controller.h"

#include "core/backend/messenger_api.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace velmoro {

namespace {

// The leading space parts these words from the login put before them.
const QString kMessengerInviteText = QStringLiteral(" приглашает вас в игру");

// Expects text already trimmed, so blanks alone count as empty and blanks at the ends do not use
// up the length.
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

// Joins the prefix, the time in microseconds and the number of held rows. A clock from the options
// has only millisecond steps, so two ids made within one step differ only if the row count changed
// between them: at 5 ms with 12 rows held, the prefix "launcher-" gives "launcher-5000-12".
QString MessengerController::nextClientMessageId(const QString &prefix) const
{
    qint64 micros = 0;
    if (m_options.clock) {
        micros = m_options.clock().toMSecsSinceEpoch() * 1000;
    } else {
        using namespace std::chrono;
        micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
    return prefix + QString::number(micros) + QLatin1Char('-') + QString::number(m_sync.chat().rows().size());
}

// The copy shown until the service answers. Its id is the client message id as well, since the
// service has given none yet; sendPending() reads the client id back from there. It belongs to the
// dialog open at the time of the call, so call it before anything is awaited.
MessengerMessage MessengerController::pendingMessage(const QString &clientMessageId, QString text,
                                                     std::optional<MessengerGameInvite> invite) const
{
    MessengerMessage::Fields fields;
    fields.id = clientMessageId;
    fields.dialogId = activeDialogId();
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

// Does nothing for text that is blank or too long after trimming, or with no dialog open. The
// dialog id is copied before sendPending(), which tells the listeners before it builds the
// request, so the request goes to the same dialog as the pending copy.
QCoro::Task<> MessengerController::sendMessage(QString text)
{
    auto alive = keepAlive();
    const QString trimmed = text.trimmed();
    if (!alive || !messengerTextFits(trimmed) || activeDialogId() <= 0)
        co_return;
    const QString clientId = nextClientMessageId(QStringLiteral("launcher-"));
    const qint64 dialogId = activeDialogId();
    auto sending = sendPending(pendingMessage(clientId, trimmed), [this, clientId, dialogId, trimmed] {
        return m_api.sendMessage(clientId, dialogId, trimmed, m_user);
    });
    co_await sending;
}

// The game and server are taken by value because the request is built from them inside another
// coroutine. The client message id serves as the invite id too.
QCoro::Task<> MessengerController::sendGameInvite(LauncherGame game, LauncherGameServer server)
{
    auto alive = keepAlive();
    if (!alive || activeDialogId() <= 0 || server.id().trimmed().isEmpty())
        co_return;
    const QString clientId = nextClientMessageId(QStringLiteral("invite-"));
    const qint64 dialogId = activeDialogId();

    MessengerGameInvite::Fields invite;
    invite.inviteId = clientId;
    invite.gameTitle = game.title();
    invite.gameIconUrl = messengerNonEmpty(game.iconUrl());
    // An empty icon address counts as none, so the thumbnail gets its turn; if both are empty the
    // invite carries no icon.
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

// Shows the pending copy, runs the request and settles the copy by its outcome. The request is
// held by value, so what its lambda captured lives until the reply. Both senders pass the same
// client id in the pending copy and in the request, which is how the reply finds its row.
QCoro::Task<> MessengerController::sendPending(MessengerMessage pending,
                                               std::function<QCoro::Task<MessengerMessageResult>()> request)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    // Taken before the wait and compared after it: a reply that lands after a switch of user must
    // not reach the next user's chats.
    const UserTicket user = m_userGeneration.value();
    const QString clientId = pending.id();
    m_sending = true;
    // The copy must be in place before the request starts, so that a quick reply or echo has
    // something to replace.
    m_sync.sent(pending);
    touchDialogWithMessage(pending);
    performAsks();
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
    if (result) {
        // The dialog comes from the pending copy, not from the open chat, which may have changed
        // during the wait.
        m_sync.sendReplied(pending.dialogId(), clientId, result->message);
        if (result->dialog)
            m_dialogs.upsert(*result->dialog);
    } else {
        m_sync.sendFailed(pending.dialogId(), pending.copyWith());
        m_error = failure;
    }
    performAsks();
    m_sending = false;
    notify();
}

// Only text messages can be edited. A pending one is refused because its id is still the client's
// own, which names no message in the service.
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

// Pins or unpins, as the flag says. A deleted message is refused in both directions.
QCoro::Task<> MessengerController::pinMessage(MessengerMessage message, bool pinned)
{
    auto alive = keepAlive();
    if (!alive || message.pending() || message.deleted())
        co_return;
    const QString id = message.id();
    auto pinning = runMessageAction([this, id, pinned] { return m_api.pinMessage(id, pinned, m_user); });
    co_await pinning;
}

// Shared by edit, delete and pin. Unlike a send, nothing is shown ahead of the reply: the row
// changes only with the message the service returns, so a failure has nothing to undo and only
// sets the error.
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

// The sync decides whether there is anything to ask, and without an ask no loading state is shown.
// The ask keeps the row and dialog it was made for, and goes back with the page so the sync can
// tell whether the page still fits.
QCoro::Task<> MessengerController::loadOlderMessages()
{
    auto alive = keepAlive();
    const std::optional<MessengerChatSync::OlderAsk> ask = alive ? m_sync.askOlder() : std::nullopt;
    if (!ask)
        co_return;
    const UserTicket user = m_userGeneration.value();
    m_loading = true;
    notify();

    std::optional<MessengerSnapshot> page;
    QString failure;
    try {
        auto fetching = m_api.fetchMessagesPage(ask->beforeId, ask->dialogId, m_user, m_options.maxOpenChatMessages);
        page = co_await fetching;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!alive || !isCurrentUser(user))
        co_return;
    // A page for a chat since left, reloaded or cut at its oldest end is dropped.
    if (page)
        m_sync.olderLanded(*ask, page->messages, page->hasMore);
    else
        m_error = failure;
    performAsks();
    m_loading = false;
    notify();
}

// Fetches one page of held rows again. Neither a loading state nor an error is shown, as the
// reader did not ask for it. The ask is a copy, since its ticket is needed after the wait.
QCoro::Task<> MessengerController::fetchRefreshPage(MessengerChatSync::Ask ask)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const UserTicket user = m_userGeneration.value();
    std::optional<MessengerSnapshot> page;
    try {
        auto fetching = m_api.fetchMessagesPage(ask.beforeId, ask.dialogId, m_user, m_options.maxOpenChatMessages);
        page = co_await fetching;
    } catch (...) {
        // Silent: the same page is asked again later.
    }
    if (!alive || !isCurrentUser(user))
        co_return;
    // The ticket goes back on failure too, else the sync would go on counting the page as on its
    // way. Listeners are told only when the page changed something.
    if (!page)
        m_sync.refreshFailed(ask.ticket);
    else if (m_sync.refreshLanded(ask.ticket, page->messages, page->hasMore))
        notify();
    performAsks();
}

} // namespace velmoro
