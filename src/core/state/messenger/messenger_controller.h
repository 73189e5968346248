#pragma once
// The messenger state of one signed-in user in one window process: the sorted
// dialog list, the open dialog and its messages, busy flags, the last error
// and the notification fields the home shell turns into toasts. It owns the
// process's live connection to the messenger service and talks to the service
// through MessengerApi. Every change of state ends with `changed()`.
//
// Split by feature:
//   messenger_controller.cpp  fields, loads, opening and closing, read marks, user switch
//   messenger_connection.cpp  the live connection and its events
//   messenger_sending.cpp     sending, invites, edit, delete, pin, older pages, held rows refreshed
//   messenger_groups.cpp      group dialogs
//
// Operations never throw: failures go to `error()` (read marks and events
// report nothing). Replies that land after dispose, after a switch to another
// account, or (for an opened dialog) after a later open or close change
// nothing they no longer belong to.
//
// Frames from the live connection are applied in batches: those that came
// since the last batch are applied together, at most one batch a frame
// (kFrameBatchSpacing) and for at most kFrameBatchBudget at a time, and a
// batch ends with one `changed()`, emitted synchronously after its fields
// changed. So a flooding peer costs the screens one update a frame, not one
// a message. applySocketFrame() applies one frame at once. A flood the screens
// cannot keep up with grows the queue only up to its bound: the frames queued
// are then dropped and the lists fetched again instead.
//
// Messages may be missed: while the connection is down, and when queued frames
// are dropped. The open chat's window (MessengerOpenChat, which holds its rows
// and the rules of both its edges) then notes where it may lack some, and the
// next latest page fetched for it either meets that point or replaces what is
// held. What a reader who scrolled up is reading is never replaced: the newer
// messages wait until the reader is back at the end, and the held rows, which
// the dropped frames may have changed, are fetched again a page back at a
// time, the rows in view first. A catch-up that fails is tried again, further
// apart each time, while the chat stays open and the connection up.
//
// The session owns it:
//   std::shared_ptr<MessengerController>(new MessengerController(api, user), Controller::Release{});
//   startDetached(messenger->initialize(), ...);

#include "core/backend/messenger_json_readers.h"
#include "core/models/launcher_friend.h"
#include "core/models/launcher_game.h"
#include "core/models/launcher_game_server.h"
#include "core/models/launcher_user.h"
#include "core/models/messenger_dialog.h"
#include "core/models/messenger_member.h"
#include "core/models/messenger_message.h"
#include "core/models/messenger_notification_event.h"
#include "core/net/reconnecting_web_socket.h"
#include "core/state/controller.h"
#include "core/state/generation.h"
#include "core/state/messenger/messenger_chat_sync.h"
#include "core/state/messenger/messenger_lists.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace velmoro {

class MessengerApi;
struct MessengerMessageResult;
struct MessengerSnapshot;

struct MessengerControllerOptions {
    // Open limit (12 s), reconnect delay (5 s, for ever) and monotonic clock of
    // the live connection; a frame larger than any real event is refused.
    ReconnectingWebSocketOptions connection{.maxIncomingFrameBytes = quint64(messenger_json::kMaxSocketFrameBytes),
                                            .maxIncomingMessageBytes = quint64(messenger_json::kMaxSocketFrameBytes)};
    // Local time for pending messages and their ids; empty = the system clock.
    std::function<QDateTime()> clock;
    // Live frames waiting for their batch at most. Past it they are dropped and
    // the list and the open chat fetched again, as after a reconnect.
    qsizetype maxQueuedFrames = 5000;
    // Messages the open chat keeps while its reader follows the newest one;
    // older ones go and load again on scroll.
    qsizetype maxOpenChatMessages = 3000;
    // A catch-up of the open chat that failed is tried again after this delay,
    // doubled after each further failure up to the longest, while the chat
    // stays open and the connection up.
    std::chrono::milliseconds catchUpRetryDelay{1000};
    std::chrono::milliseconds catchUpRetryLongestDelay{30000};
    // After dropped frames, the held rows of a reader who scrolled up are
    // fetched again a page back at a time, one page on its way, the next
    // asked no sooner than this after the last landed (a failed one is tried
    // again after the catch-up's delays): however often a long flood drops
    // frames, it asks for at most one page in each spell.
    std::chrono::milliseconds refreshPageSpacing{200};
};

class MessengerController : public Controller {
    Q_OBJECT
public:
    using Options = MessengerControllerOptions;

    // Message texts, new and edited, after trimming.
    static constexpr int kMaxMessageLength = 500;
    static constexpr int kMaxGroupTitleLength = 120;
    static constexpr int kMaxGroupDescriptionLength = 500;
    static constexpr int kInviteLifetimeSeconds = 600;
    // Live frames: one batch at most this often, each applying frames for at most the budget.
    static constexpr std::chrono::milliseconds kFrameBatchSpacing{16};
    static constexpr std::chrono::milliseconds kFrameBatchBudget{8};

    // `api` must outlive the controller.
    MessengerController(MessengerApi &api, LauncherUser user, Options options = {});
    ~MessengerController() override;

    // ---- fields -------------------------------------------------------------------
    const LauncherUser &user() const { return m_user; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    bool hasMoreMessages() const { return m_sync.chat().olderToLoad(); }
    // 0: no dialog open.
    qint64 activeDialogId() const { return m_sync.dialogId(); }
    int notificationCounter() const { return m_notificationCounter; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &lastNotificationTitle() const { return m_lastNotificationTitle; }
    const std::optional<QString> &lastNotificationBody() const { return m_lastNotificationBody; }
    const std::optional<MessengerNotificationEvent> &lastNotificationEvent() const { return m_lastNotificationEvent; }
    // Newest first, one per id. Keep a copy for a snapshot: later changes do not reach it.
    const QList<MessengerDialogPtr> &dialogs() const { return m_dialogs.items(); }
    // The open dialog's loaded messages, oldest first.
    const QList<MessengerMessagePtr> &messages() const { return m_sync.chat().rows(); }

    // The listed dialog whose id is activeDialogId, or null.
    MessengerDialogPtr activeDialog() const;
    // The sum of the dialogs' unread counts.
    int unreadCount() const;

    // The live connection, for tests: open, opening, waiting to reconnect.
    const ReconnectingWebSocket &connection() const { return *m_live; }

    // ---- loads, opening, read marks -----------------------------------------------------
    // The first load, then the live connection.
    QCoro::Task<> initialize();
    // The same account and token: only the held record changes. A new token or
    // another account: the lists are emptied and loaded again, and the live
    // connection starts again at once with the new credentials.
    QCoro::Task<> updateUser(LauncherUser user);
    // The dialog list, and for an id above 0 that dialog opened with its first page.
    QCoro::Task<> refresh(qint64 dialogId = 0, bool silent = false);
    QCoro::Task<> openDialog(MessengerDialog dialog);
    QCoro::Task<> openDialogById(qint64 dialogId);
    QCoro::Task<> openDirectDialog(QString otherUserId);
    QCoro::Task<> openOfficialDialog(QString language);
    void closeDialog();
    QCoro::Task<> markDialogRead(qint64 dialogId);

    // ---- sending and message actions (messenger_sending.cpp) ---------------------------
    // Each does nothing, and reports nothing, when its guard refuses.
    QCoro::Task<> sendMessage(QString text);
    QCoro::Task<> sendGameInvite(LauncherGame game, LauncherGameServer server);
    QCoro::Task<> editMessage(MessengerMessage message, QString text);
    QCoro::Task<> deleteMessage(MessengerMessage message);
    // `pinned` false unpins.
    QCoro::Task<> pinMessage(MessengerMessage message, bool pinned);
    QCoro::Task<> loadOlderMessages();
    // Held rows still to be refreshed after dropped frames.
    bool refreshingHeldRows() const { return m_sync.refreshingHeldRows(); }
    // Whether the reader of the open chat follows its newest message (true
    // until the chat says otherwise), and, scrolled up, the id of the newest
    // row in view, where refreshing held rows after dropped frames begins.
    // The open chat holds at most maxOpenChatMessages delivered ones, letting
    // go of those far from the reader: the oldest while followed (they load
    // again on scroll), else the newest. The rows a reader who scrolled up is
    // reading are never replaced; what is newer than the newest one held then
    // waits (newerMessagesToLoad) and loads when the reader comes back to the end.
    void setOpenChatFollowsNewest(bool follows, const QString &newestRowInView = {});
    bool openChatFollowsNewest() const { return m_sync.chat().follows(); }
    // The open chat lacks messages after its newest held one; live ones are not added past it.
    bool newerMessagesToLoad() const { return m_sync.chat().newerToLoad(); }

    // ---- groups (messenger_groups.cpp) ----------------------------------------------------
    QCoro::Task<> createGroupDialog(QList<LauncherFriend> friends, QString title);
    QCoro::Task<> updateActiveGroup(QString title, QString description);
    QCoro::Task<> addMembersToActiveGroup(QList<LauncherFriend> friends);
    QCoro::Task<> removeMemberFromActiveGroup(MessengerMember member);
    QCoro::Task<> toggleGroupAdmin(MessengerMember member);
    QCoro::Task<> uploadActiveGroupAvatar(QString filePath);
    // Trimmed, non-empty, each once, in first-seen order.
    static QStringList friendIds(const QList<LauncherFriend> &friends);

    // ---- live connection (messenger_connection.cpp) --------------------------------------
    // Applies one text frame at once, after any the connection has queued (the bench and tests drive it).
    void applySocketFrame(const QString &frame);
    // Frames the connection received that wait for their batch.
    qsizetype queuedSocketFrames() const { return m_queuedFrames.size(); }
    // The list and the open chat are being fetched again (after a sign-in or dropped frames).
    bool catchingUp() const { return m_sync.catchingUp(); }

protected:
    void onDispose() override;

private:
    using UserTicket = quint64;

    // messenger_controller.cpp
    // Hides Controller::notify(): inside a batch of frames, changes are told once, at its end.
    void notify();
    QDateTime now() const;
    bool isCurrentUser(UserTicket ticket) const { return m_userGeneration.isCurrent(ticket); }
    // The dialog list as the service sent it.
    void assignList(const QList<MessengerDialog> &dialogs);
    void touchDialogWithMessage(const MessengerMessage &message);
    void incrementDialogUnread(qint64 dialogId);
    // A change to a message of the open chat, when it is the message's dialog.
    void changeInOpenChat(const MessengerMessage &message);
    static QString failureText(std::exception_ptr failure);
    // Opening a direct or official dialog and every group operation: loading on,
    // one request, the answered dialog listed (and opened), loading off.
    QCoro::Task<> runDialogRequest(std::function<QCoro::Task<MessengerDialog>()> request, bool openResult);

    // messenger_connection.cpp
    void connectSocket();
    void sendSocketAuth();
    // Performs what the open chat's sequencing asks for, and hands back what comes.
    void performAsks();
    // The list, and the open chat's newest page when the ask names a chat.
    QCoro::Task<> fetchLatest(MessengerChatSync::Ask ask);
    void dropQueuedFrames();
    // The service's list in place of ours after dropped frames: the dialogs
    // whose unread count rose raise the notices of what was dropped, as one
    // batch of them.
    void assignListAfterDrop(const QList<MessengerDialog> &dialogs);
    // A message the service's unread count already held when its list came.
    bool countedByService(const MessengerMessage &message) const;
    void applyFrame(const QString &frame);
    void applyIncomingMessage(const nlohmann::ordered_json &frame, bool notifyFrame);
    void queueSocketFrame(const QString &frame);
    // Applies every queued frame now.
    void applyQueuedFrames();
    void scheduleFrameBatch();
    // Applies queued frames for up to `budgetNs` (all of them when negative), then tells the change once.
    void applyFrameBatch(qint64 budgetNs);
    // The read mark of a frame's open dialog: in a batch, one per dialog when it ends.
    void markReadSoon(qint64 dialogId);

    // messenger_sending.cpp
    QString nextClientMessageId(const QString &prefix) const;
    MessengerMessage pendingMessage(const QString &clientMessageId, QString text,
                                    std::optional<MessengerGameInvite> invite = std::nullopt) const;
    QCoro::Task<> sendPending(MessengerMessage pending, std::function<QCoro::Task<MessengerMessageResult>()> request);
    QCoro::Task<> runMessageAction(std::function<QCoro::Task<MessengerMessageResult>()> request);
    // A page of held rows to refresh after dropped frames.
    QCoro::Task<> fetchRefreshPage(MessengerChatSync::Ask ask);

    // messenger_groups.cpp
    MessengerDialogPtr managedActiveGroup() const;

    MessengerApi &m_api;
    LauncherUser m_user;
    Options m_options;
    ReconnectingWebSocket *m_live = nullptr; // child
    bool m_loading = false;
    bool m_sending = false;
    int m_notificationCounter = 0;
    std::optional<QString> m_error;
    std::optional<QString> m_lastNotificationTitle;
    std::optional<QString> m_lastNotificationBody;
    std::optional<MessengerNotificationEvent> m_lastNotificationEvent;
    MessengerDialogList m_dialogs;
    // The open chat: its rows, both its edges and every ask made for it.
    MessengerChatSync m_sync;

    // A switch to another account: replies for the earlier one are dropped.
    Generation m_userGeneration;
    // Read marks on their way, by dialog: true when another was asked for meanwhile.
    QHash<qint64, bool> m_readMarksInFlight;
    // By dialog, the last-message time of the list fetched after a drop: its
    // unread count and notices cover the messages up to it.
    QHash<qint64, QDateTime> m_countedByServiceUntil;
    // Live frames waiting for their batch, and the batch being applied.
    QStringList m_queuedFrames;
    QTimer *m_frameBatchTimer = nullptr; // child
    QElapsedTimer m_sinceFrameBatch;
    bool m_inFrameBatch = false;
    bool m_frameBatchChanged = false;
    QList<qint64> m_frameBatchReadMarks;
};

} // namespace velmoro
