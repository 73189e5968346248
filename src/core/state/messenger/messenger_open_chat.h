#pragma once
// The open chat's window over the service's history of one dialog: the run of
// messages it holds and what lies past either edge. It is the only way to add,
// change or drop a held row, and after every change these rules hold:
//
//   1. The delivered rows are one unbroken run of the history, oldest first;
//      the player's unsent copies (pending or failed) sit among them by date.
//   2. olderToLoad is false only when the run starts at the history's first
//      message (rows the connection brings before the first page count as
//      having older ones). A page back joins the run only when the row it was asked from
//      is still its oldest delivered one; else it is dropped.
//   3. newerToLoad: the run may stop short of the newest message. Nothing is
//      then added past its newest row, neither a live message nor the
//      delivered copy of one the player sent: that copy waits, its unsent copy
//      shown, until a latest page brings the newest messages.
//   4. Followed (the reader at the newest message), the newest page meets or
//      replaces the run; scrolled up, the rows under the reader stay, and rows
//      go only past a point still held.
//   5. The gap: where messages may be missing, after a held row (none: the
//      chat was empty), and whether held rows may be stale too (frames
//      dropped). Its row is always held: when that row goes, the point moves
//      to the nearest held row before it. From the gap being noted until a
//      latest page has made up for it, live messages past the newest row wait
//      (at most `bound` of them) and join the run after the page. So do they
//      for a chat opened while the connection was down, until its sign-in has
//      told whether the first page lacks any.
//   6. At most `bound` rows, unsent copies counted, yet never fewer than one
//      delivered row: followed, the oldest delivered go (older ones to load);
//      scrolled up, the newest (newer ones to load). A latest page is
//      cut to the bound before it is applied, and applied at once.
//   7. After a drop, held rows may be stale: they are refreshed a page back
//      at a time while the reader is scrolled up (MessengerChatRefresh has
//      the cursor's rules). A refresh page only changes rows held. Back at
//      the end with a refresh owed, the newest page replaces the run, as
//      after a drop in a followed chat.
//   8. A page made before a change the connection (or a reply) told since
//      it was asked does not undo that change: the row comes as held, else
//      as told (held then or not); nor does the opening's first page, asked
//      when the chat was emptied, undo any row held when it lands or told since.
//
//   MessengerOpenChat chat(3000);
//   chat.open(page.messages, page.hasMore);
//   if (chat.addLive(message)) markRead();   // shown: only then is it read

#include "core/models/messenger_message.h"
#include "core/state/messenger/messenger_chat_refresh.h"
#include "core/state/messenger/messenger_lists.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace velmoro {

struct MessengerChatGap {
    // The held row after which messages may be missing; none: anywhere (an empty chat).
    std::optional<QString> afterId;
    QDateTime afterDate;
    // Held rows may be stale too: changes to them were among what was missed.
    bool anywhere = false;
};

// What a page back was asked after: the drops noted and the changes told so far.
struct MessengerChatMark {
    quint64 drops = 0;
    quint64 tells = 0;
};

class MessengerOpenChat {
public:
    explicit MessengerOpenChat(qsizetype bound = 3000);

    void setOwnUserId(QString userId) { m_ownUserId = std::move(userId); }
    void setBound(qsizetype bound);

    const QList<MessengerMessagePtr> &rows() const { return m_rows.items(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    qsizetype unsentCount() const { return m_rows.unsentCount(); }
    MessengerMessagePtr find(const QString &id) const { return m_rows.find(id); }
    bool olderToLoad() const { return m_olderToLoad; }
    bool newerToLoad() const { return m_newerToLoad; }
    bool follows() const { return m_follows; }
    const std::optional<MessengerChatGap> &gap() const { return m_gap; }
    // Messages newer than the run may exist that it does not hold yet.
    bool mayLackNewer() const { return m_newerToLoad || missing(); }
    // The oldest row the service knows, where a page back starts.
    std::optional<QString> oldestDeliveredId() const;
    // A point after the newest delivered row (none held: the whole chat).
    MessengerChatGap afterNewest() const;

    // Open, close, switch: nothing held, nothing to load, followed again.
    void clear();
    // An opening's first page, joined to what the connection brought meanwhile.
    void open(const QList<MessengerMessage> &page, bool hasMore);
    // The first page again for a chat that holds rows: as a latest page, and
    // with older ones to load when the page has more behind it.
    void reload(const QList<MessengerMessage> &page, bool hasMore, const MessengerChatGap &gap,
                bool endsAsking = false);
    // The first page asked again while delivered rows are held: made after
    // them, it lands as a latest page, not as one asked when the chat was emptied.
    void firstPageAskedAgain();
    // A new message from the live connection; true when it shows.
    bool addLive(const MessengerMessage &message);
    // An edit, delete or pin, from the live connection or a reply: only a held
    // row changes. One not held lies outside the run (or past it), and the
    // page that reaches it brings it as it then is, or as told when that page
    // was on its way; a copy kept aside or waiting takes the change.
    bool applyChange(const MessengerMessage &message);
    // An unsent copy of the player's (pending, or the failed copy in its place).
    void addUnsent(const MessengerMessage &copy);
    // A send's reply or echo: the delivered copy in place of the unsent one, or
    // kept aside until the newest page while newer ones are to load.
    void delivered(const QString &clientMessageId, const MessengerMessage &message);
    // Whether the service took the send: its copy, or the echo, came.
    bool wasDelivered(const QString &clientMessageId) const;
    // Its delivered copy waits aside for the newest page.
    bool keptAside(const QString &clientMessageId) const { return m_aside.contains(clientMessageId); }
    // A page back asked from `beforeId` when mark() was `whenAsked`; false,
    // and nothing changes, when that is no longer the oldest row.
    bool addOlderPage(const QString &beforeId, QList<MessengerMessage> page, bool hasMore,
                      const MessengerChatMark &whenAsked);
    MessengerChatMark mark() const { return {m_refresh.drops(), m_tells}; }
    // The newest page, for the gap the round was asked for (none: nothing noted missed).
    void addLatestPage(QList<MessengerMessage> page, bool hasMore, const std::optional<MessengerChatGap> &asked);
    // Messages may be missing from now on: after the newest row (a lost
    // connection), or anywhere (dropped frames). The earliest point is kept.
    void noteGap(bool anywhere);
    void keepGap(const MessengerChatGap &gap);
    // The earlier of two points (none, an empty chat, is the earliest); "anywhere" wins.
    static MessengerChatGap earlierGap(const std::optional<MessengerChatGap> &held, const MessengerChatGap &gap);
    // Rows newer than the gap's point came with pages, which hold every
    // message up to their newest: the point moves to the newest row.
    void moveGapToNewest();
    // The gap a round of catching up is to make up for, as its latest page is
    // asked for; noted ones wait for the next round.
    std::optional<MessengerChatGap> takeGap();
    // Opened while the connection was down: its first page may lack what came
    // before the next sign-in, which tells whether it does: signInChecked()
    // after the gap it found, if any, is kept.
    void awaitSignIn() { m_awaitingSignIn = true; }
    bool awaitingSignIn() const { return m_awaitingSignIn; }
    void signInChecked();
    // Not shown as complete until a round succeeds.
    void markOlderToLoad() { m_olderToLoad = true; }
    // Scrolled up or back at the end; true when the newest page is now to be fetched.
    bool setFollows(bool follows);
    // A reader scrolled up takes no more rows past those held until back at the end.
    void holdNewer();

    // Held rows refreshed after a drop: the newest row in the reader's view,
    // the page to ask for next (none while followed, or nothing is owed or a
    // page is on its way), and its reply. A page changes only held delivered
    // rows; true when any changed.
    void setRowInView(const QString &newestInView) { m_refresh.setView(newestInView); }
    bool refreshOwed() const { return m_refresh.owed(); }
    std::optional<MessengerRefreshAsk> takeRefreshAsk();
    bool addRefreshPage(const MessengerRefreshAsk &ask, const QList<MessengerMessage> &page, bool hasMore);
    void refreshPageFailed(const MessengerRefreshAsk &ask) { m_refresh.failed(ask); }

private:
    bool isDelivered(const MessengerMessage &message) const { return !message.pending() && !message.failed(); }
    // What an edit, a delete or a pin changes.
    static bool sameContent(const MessengerMessage &a, const MessengerMessage &b)
    {
        return a.text() == b.text() && a.edited() == b.edited() && a.deleted() == b.deleted()
               && a.pinned() == b.pinned();
    }
    std::optional<MessengerChatGap> newestDelivered() const;
    std::optional<MessengerChatGap> oldestDelivered() const;
    bool pastNewest(const MessengerMessage &message) const;
    // `dropsSinceAsked`: frames were dropped after the page was asked, which it may not show.
    void applyLatest(QList<MessengerMessage> page, bool hasMore, const std::optional<MessengerChatGap> &asked,
                     bool dropsSinceAsked = false);
    // True when it kept delivered rows the page did not bring.
    bool replaceWith(const QList<MessengerMessage> &page);
    void mergeUnderReader(const QList<MessengerMessage> &page, const std::optional<MessengerChatGap> &gap,
                          bool reaches);
    void merge(const QList<MessengerMessage> &page, bool hasMore);
    void keepBounded();
    // A held row was changed by the live connection or a reply.
    void told(const QString &id);
    // Keeps a change told, for pages made before it.
    void keepTold(const MessengerMessage &message);
    // Rows of a page made before changes told since keep what they were told.
    void applyTold(QList<MessengerMessage> &page, const QHash<QString, MessengerMessage> &told) const;
    // The gap's row went: the point moves to the nearest held row before it.
    void keepGapHeld();
    // The copies kept aside while newer ones loaded, placed once the run reaches the newest.
    void placeAside();
    // Before the first page, nothing tells where a live message lies in the history.
    bool missing() const { return m_gap || m_asking || m_awaitingSignIn || !m_opened; }

    MessengerMessageList m_rows;
    QString m_ownUserId;
    qsizetype m_bound;
    bool m_olderToLoad = false;
    bool m_newerToLoad = false;
    bool m_follows = true;
    std::optional<MessengerChatGap> m_gap;
    // Client message id -> the delivered copy of a send that landed past the held run.
    QMap<QString, MessengerMessage> m_aside;
    // A round is making up for the gap it took.
    bool m_asking = false;
    bool m_awaitingSignIn = false;
    // A first page landed: before it, rows the connection brought need not start at the first message.
    bool m_opened = false;
    // Emptied, and the opening's own first page not landed yet.
    bool m_firstPageDue = false;
    // The newest message of the latest pages applied since the chat was opened.
    QDateTime m_newestPaged;
    // Live messages past the newest row while messages may be missing, in the order they came.
    QList<MessengerMessage> m_waiting;
    bool m_waitingOverflowed = false;
    MessengerChatRefresh m_refresh;
    // Rows changed by the live connection or a reply, as told, since the
    // latest page was asked, and since the chat was emptied while its first
    // page is due: a page made before keeps them as told, whether held when
    // told or not, and even once let go (at most a few thousand each).
    QHash<QString, MessengerMessage> m_toldSinceAsked;
    QHash<QString, MessengerMessage> m_toldSinceEmptied;
    // The drops noted when the chat was emptied, as its first page was asked.
    quint64 m_dropsWhenEmptied = 0;
    // Changes told so far, and each told row with the count it was told at,
    // until a page back lands: one made before keeps them as told.
    quint64 m_tells = 0;
    QHash<QString, std::pair<quint64, MessengerMessage>> m_toldAt;
};

} // namespace velmoro
