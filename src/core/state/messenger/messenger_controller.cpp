#include "core/state/messenger/messenger_controller.h"

#include "core/backend/messenger_api.h"
#include "core/utils/velmoro_error.h"

#include <algorithm>
#include <limits>

namespace velmoro {

MessengerController::MessengerController(MessengerApi &api, LauncherUser user, Options options)
    : m_api(api)
    , m_user(std::move(user))
    , m_options(std::move(options))
    , m_sync(MessengerChatSyncOptions{.bound = m_options.maxOpenChatMessages,
                                      .retryDelay = m_options.catchUpRetryDelay,
                                      .retryLongestDelay = m_options.catchUpRetryLongestDelay,
                                      .refreshPageSpacing = m_options.refreshPageSpacing})
{
    m_sync.setOwnUserId(m_user.userId());
    m_live = new ReconnectingWebSocket(m_options.connection, this);
    connect(m_live, &ReconnectingWebSocket::connected, this, [this] {
        sendSocketAuth();
        m_sync.connectionUp();
    });
    connect(m_live, &ReconnectingWebSocket::disconnected, this, [this] {
        // What the lost connection brought goes first; the open chat may lack
        // whatever comes after its newest message until it is caught up.
        applyQueuedFrames();
        m_sync.connectionDown();
        performAsks();
    });
    connect(m_live, &ReconnectingWebSocket::textReceived, this,
            [this](const QString &frame) { queueSocketFrame(frame); });
    m_frameBatchTimer = new QTimer(this);
    m_frameBatchTimer->setSingleShot(true);
    connect(m_frameBatchTimer, &QTimer::timeout, this, [this] {
        applyFrameBatch(std::chrono::nanoseconds(kFrameBatchBudget).count());
        if (!m_queuedFrames.isEmpty())
            scheduleFrameBatch();
    });
}

MessengerController::~MessengerController() = default;

void MessengerController::onDispose()
{
    // Closes the connection and cancels the pending reconnect; nothing connects again.
    m_live->dispose();
    m_frameBatchTimer->stop();
    m_queuedFrames.clear();
}

void MessengerController::notify()
{
    if (m_inFrameBatch) {
        m_frameBatchChanged = true;
        return;
    }
    Controller::notify();
}

MessengerDialogPtr MessengerController::activeDialog() const
{
    return activeDialogId() > 0 ? m_dialogs.find(activeDialogId()) : nullptr;
}

int MessengerController::unreadCount() const
{
    return int(std::clamp<qint64>(m_dialogs.unreadTotal(), 0, std::numeric_limits<int>::max()));
}

QDateTime MessengerController::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

QString MessengerController::failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const VelmoroError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Messenger request failed.");
    }
}

// ---- loads ---------------------------------------------------------------------------------

QCoro::Task<> MessengerController::initialize()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const UserTicket user = m_userGeneration.value();
    auto loading = refresh(0, false);
    co_await loading;
    // A switch to another account runs an initialize of its own.
    if (!alive || !isCurrentUser(user))
        co_return;
    connectSocket();
}

QCoro::Task<> MessengerController::updateUser(LauncherUser user)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    if (user.userId() == m_user.userId() && user.accessToken() == m_user.accessToken()) {
        m_user = std::move(user); // a new login is used from now on
        co_return;
    }
    const bool otherAccount = user.userId() != m_user.userId();
    m_user = std::move(user);
    m_sync.setOwnUserId(m_user.userId());
    assignList({});
    m_sync.reset();
    // Frames of the connection that is about to go belong to the lists just emptied.
    m_queuedFrames.clear();
    m_frameBatchTimer->stop();
    if (otherAccount) {
        // The earlier account's replies and events must not reach this one's lists.
        m_userGeneration.advance();
        m_readMarksInFlight.clear();
        m_sending = false;
    }
    // Signs the connection in again with the new token (the old one may be
    // what the service refused); nothing happens before the first connect.
    m_live->restart();
    notify();
    auto initializing = initialize();
    co_await initializing;
}

QCoro::Task<> MessengerController::refresh(qint64 dialogId, bool silent)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const UserTicket user = m_userGeneration.value();
    const quint64 opening = dialogId > 0 ? m_sync.openingAsked(dialogId) : 0;
    if (!silent) {
        m_loading = true;
        m_error.reset();
        notify();
    }
    std::optional<MessengerSnapshot> snapshot;
    QString failure;
    try {
        auto fetching = m_api.fetchMessenger(dialogId, m_user, m_options.maxOpenChatMessages);
        snapshot = co_await fetching;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!alive || !isCurrentUser(user))
        co_return;
    if (snapshot) {
        assignList(snapshot->dialogs);
        // A later open or close wins over this reply's dialog.
        if (dialogId > 0)
            m_sync.openingLanded(opening, snapshot->messages, snapshot->hasMore);
    } else {
        m_error = failure;
        if (dialogId > 0)
            m_sync.openingFailed(opening);
    }
    performAsks();
    m_loading = false;
    notify();
}

// ---- opening and closing ---------------------------------------------------------------------

QCoro::Task<> MessengerController::openDialog(MessengerDialog dialog)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const qint64 id = dialog.id();
    m_sync.open(id);
    m_dialogs.upsert(dialog.copyWith({.unreadCount = 0}));
    notify();
    auto refreshing = refresh(id);
    co_await refreshing;
}

QCoro::Task<> MessengerController::openDialogById(qint64 dialogId)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    if (const MessengerDialogPtr listed = m_dialogs.find(dialogId)) {
        auto opening = openDialog(*listed);
        co_await opening;
        co_return;
    }
    if (dialogId > 0) {
        // Open from now on, as a listed one is, so that a message for it that
        // comes before its first page is merged into that page, not raised as a notice.
        m_sync.open(dialogId);
        notify();
    }
    // The reply opens it, listed or not.
    auto refreshing = refresh(dialogId);
    co_await refreshing;
}

QCoro::Task<> MessengerController::openDirectDialog(QString otherUserId)
{
    auto alive = keepAlive();
    const QString id = otherUserId.trimmed();
    if (!alive || id.isEmpty())
        co_return;
    auto opening = runDialogRequest([this, id] { return m_api.getDialogByUserId(m_user, id); }, true);
    co_await opening;
}

QCoro::Task<> MessengerController::openOfficialDialog(QString language)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    auto opening = runDialogRequest([this, language] { return m_api.openOfficialDialog(language, m_user); }, true);
    co_await opening;
}

QCoro::Task<> MessengerController::runDialogRequest(std::function<QCoro::Task<MessengerDialog>()> request,
                                                    bool openResult)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const UserTicket user = m_userGeneration.value();
    m_loading = true;
    m_error.reset();
    notify();
    std::optional<MessengerDialog> dialog;
    QString failure;
    try {
        auto fetching = request();
        dialog = co_await fetching;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!alive || !isCurrentUser(user))
        co_return;
    if (dialog) {
        m_dialogs.upsert(*dialog);
        if (openResult) {
            auto opening = openDialog(*dialog);
            co_await opening;
            if (!alive || !isCurrentUser(user))
                co_return;
        }
    } else {
        m_error = failure;
    }
    m_loading = false;
    notify();
}

void MessengerController::closeDialog()
{
    if (isDisposed())
        return;
    m_sync.close();
    notify();
}

// ---- read marks --------------------------------------------------------------------------------

QCoro::Task<> MessengerController::markDialogRead(qint64 dialogId)
{
    auto alive = keepAlive();
    if (!alive || dialogId <= 0)
        co_return;
    const auto readLocally = [](const MessengerDialog &dialog) { return dialog.copyWith({.unreadCount = 0}); };
    m_dialogs.update(dialogId, readLocally);
    notify();
    // One mark per dialog on its way at a time: a busy chat asks again once it lands.
    if (m_readMarksInFlight.contains(dialogId)) {
        m_readMarksInFlight[dialogId] = true;
        co_return;
    }
    m_readMarksInFlight.insert(dialogId, false);
    const UserTicket user = m_userGeneration.value();
    for (;;) {
        std::optional<MessengerDialog> dialog;
        try {
            auto marking = m_api.markDialogRead(dialogId, m_user);
            dialog = co_await marking;
        } catch (...) {
            // A read mark reports nothing; the local count stays 0.
        }
        if (!alive || !isCurrentUser(user))
            co_return;
        if (dialog) {
            m_dialogs.upsert(readLocally(*dialog));
            notify();
        }
        if (!m_readMarksInFlight.value(dialogId))
            break;
        m_readMarksInFlight[dialogId] = false;
    }
    m_readMarksInFlight.remove(dialogId);
}

// ---- list updates shared by the features ----------------------------------------------------------

void MessengerController::assignList(const QList<MessengerDialog> &dialogs)
{
    m_dialogs.assign(dialogs);
    m_countedByServiceUntil.clear();
}

void MessengerController::touchDialogWithMessage(const MessengerMessage &message)
{
    const QString last = message.deleted() ? QString() : message.previewText();
    const QDateTime at = message.date();
    m_dialogs.update(message.dialogId(), [&last, &at](const MessengerDialog &dialog) {
        return dialog.copyWith({.lastMessage = last, .lastMessageAt = at});
    });
}

void MessengerController::incrementDialogUnread(qint64 dialogId)
{
    m_dialogs.update(dialogId, [](const MessengerDialog &dialog) {
        const int unread = dialog.unreadCount();
        return dialog.copyWith({.unreadCount = unread < MessengerDialog::kMaxUnreadCount ? unread + 1 : unread});
    });
}

void MessengerController::changeInOpenChat(const MessengerMessage &message)
{
    m_sync.changed(message);
}

} // namespace velmoro
