#pragma once
// The open chat's whole sequencing, without I/O: the window (MessengerOpenChat),
// what the chat knows of the live connection, the catch-up rounds and their
// back-off, the opening page, pages back and the refresh of held rows with
// its pacing. It takes events and gives out asks (a page to fetch, a read
// mark, a timer), each with a ticket; the controller performs the asks and
// hands back what comes with the ticket of its ask. These rules hold:
//
//   1. Only the chat open now takes a reply, and only the reply of its ask:
//      open, close and switch (of chat or user) void every ask on its way.
//   2. The connection is down, signing in or up. Messages told while it was
//      not up are lost, and so may be edits and deletes of held rows: a lost
//      connection is noted as a drop (held rows may be stale).
//   3. A page made while the connection is not up cannot close a gap that is
//      still growing: after it is applied, what comes after its newest row is
//      still missing, and the chat waits for the sign-in's own page. Every
//      sign-in asks for the open chat's newest page: a page made before it
//      may lack what came before the connection listened, after its own
//      newest row (a send's copy delivered since may lie past that).
//   4. One catch-up round on its way at a time; asked again meanwhile, one
//      more follows. A round that fails is retried while the chat stays open
//      and the connection up, after the back-off's delay, which climbs only
//      on retries of one missed point: a round a drop or a sign-in started
//      begins the delays again. A failed opening page is retried the same way.
//      A gap an opening page leaves while the connection is up gets a round.
//   5. A delivered copy of a send kept aside (newer ones to load, or a gap)
//      asks for the newest page at once: the reply proves the service is
//      reachable, and that page delivers it.
//   6. A read mark is asked only when the newest message the service told
//      (by a page or a frame) shows: never under a reader whose rows do not
//      hold it.
//   7. Held rows are refreshed after a drop one page at a time, the next
//      asked no sooner than the spacing after the last landed, a failed one
//      again after the back-off.
//
//   MessengerChatSync sync(options);
//   sync.signedIn();
//   for (const MessengerChatSync::Ask &ask : sync.takeAsks()) perform(ask);
//   sync.latestLanded(ask.ticket, page, hasMore);

#include "core/models/messenger_message.h"
#include "core/state/messenger/messenger_open_chat.h"
#include "core/state/messenger/retry_backoff.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace velmoro {

struct MessengerChatSyncOptions {
    qsizetype bound = 3000;
    std::chrono::milliseconds retryDelay{1000};
    std::chrono::milliseconds retryLongestDelay{30000};
    std::chrono::milliseconds refreshPageSpacing{200};
};

class MessengerChatSync {
public:
    using Options = MessengerChatSyncOptions;
    enum class Link { down, signingIn, up };

    struct Ask {
        enum class Kind {
            // The dialog list, with the chat's newest page when dialogId is above 0.
            latest,
            // The page before beforeId, for the held rows' refresh.
            refresh,
            readMark,
            // timerFired(ticket) after delay.
            timer,
        };
        Kind kind = Kind::latest;
        quint64 ticket = 0;
        qint64 dialogId = 0;
        QString beforeId;
        // A latest page after dropped frames: its list raises their notices.
        bool afterDrop = false;
        std::chrono::milliseconds delay{0};
    };
    // A page back the reader asked for; handed back whole with its page.
    struct OlderAsk {
        quint64 opening = 0;
        qint64 dialogId = 0;
        QString beforeId;
        MessengerChatMark mark;
    };

    explicit MessengerChatSync(Options options = {});

    void setOwnUserId(QString userId) { m_chat.setOwnUserId(std::move(userId)); }
    const MessengerOpenChat &chat() const { return m_chat; }
    qint64 dialogId() const { return m_dialogId; }
    Link link() const { return m_link; }
    bool catchingUp() const { return bool(m_round); }
    bool refreshingHeldRows() const { return m_chat.refreshOwed() || bool(m_refreshing); }
    // The asks given out since the last call, in order.
    QList<Ask> takeAsks() { return std::exchange(m_asks, {}); }

    // ---- the live connection --------------------------------------------------------
    void connectionDown();
    // Open, its sign-in sent.
    void connectionUp();
    void signedIn();
    // Queued frames dropped: what they said is fetched instead.
    void framesDropped();
    // A new message of any dialog; true when it shows in the open chat.
    bool live(const MessengerMessage &message);
    // An edit, delete or pin, told by a frame or a reply.
    void changed(const MessengerMessage &message);

    // ---- opening and closing ------------------------------------------------------
    // The chat emptied for a dialog (0: none open).
    void open(qint64 dialogId);
    void close() { open(0); }
    // A user switch: the chat closed, every ask forgotten.
    void reset();
    // The opening page of `dialogId` (the chat open now, or one it opens) is asked for.
    quint64 openingAsked(qint64 dialogId);
    // False when a later opening overtook it.
    bool openingLanded(quint64 ticket, const QList<MessengerMessage> &page, bool hasMore);
    void openingFailed(quint64 ticket);

    // ---- replies to asks ---------------------------------------------------------
    void latestLanded(quint64 ticket, const QList<MessengerMessage> &page, bool hasMore);
    void latestFailed(quint64 ticket);
    // True when a held row changed.
    bool refreshLanded(quint64 ticket, const QList<MessengerMessage> &page, bool hasMore);
    void refreshFailed(quint64 ticket);
    void timerFired(quint64 ticket);

    // ---- the reader -------------------------------------------------------------------
    void setFollows(bool follows, const QString &newestRowInView = {});
    // A page back, when one may be asked; none otherwise.
    std::optional<OlderAsk> askOlder();
    // False when it was dropped (the chat moved on).
    bool olderLanded(const OlderAsk &ask, const QList<MessengerMessage> &page, bool hasMore);

    // ---- sends ---------------------------------------------------------------------------
    // The pending copy shows; the reader is taken to the newest.
    void sent(const MessengerMessage &pending);
    // The reply of a send made in `dialogId`.
    void sendReplied(qint64 dialogId, const QString &clientMessageId, const MessengerMessage &message);
    void sendFailed(qint64 dialogId, const MessengerMessage &failedCopy);

private:
    struct Round {
        quint64 ticket = 0;
        quint64 opening = 0;
        qint64 dialogId = 0;
        std::optional<MessengerChatGap> gap;
        bool afterDrop = false;
        bool up = false;
        quint64 losses = 0;
        bool byRetry = false;
    };
    struct Opening {
        quint64 ticket = 0;
        qint64 dialogId = 0;
        MessengerChatGap missed;
        bool up = false;
        bool signedIn = false;
        quint64 losses = 0;
        quint64 signIns = 0;
        bool gapTaken = false;
    };
    struct Refreshing {
        quint64 ticket = 0;
        qint64 dialogId = 0;
        MessengerRefreshAsk ask;
    };

    quint64 nextTicket() { return ++m_tickets; }
    void give(Ask ask) { m_asks.append(std::move(ask)); }
    // A catch-up: a round now, or one more after the one on its way.
    void catchUp(bool byRetry = false);
    void startRound(bool byRetry);
    void roundEnded(bool failed, bool byRetry);
    // A gap taken by a page that failed is noted again.
    void giveBackGap(MessengerChatGap gap);
    void scheduleRetry(bool byRetry);
    void emptyChat();
    // A page was applied; it was made while the connection was up, or not.
    // Not up since the connection was lost, a page then made leaves the gap after its newest row.
    void pageApplied(bool up);
    void holdBack(bool up);
    bool madeUp() const { return m_link == Link::up || !m_lost; }
    // The newest message of a page shows (an empty page hides nothing).
    void markReadIfShown(const QList<MessengerMessage> &page);
    void refreshHeldRows();
    void startRefreshTimer(std::chrono::milliseconds delay);

    MessengerOpenChat m_chat;
    Options m_options;
    qint64 m_dialogId = 0;
    quint64 m_opening = 0;
    quint64 m_tickets = 0;
    Link m_link = Link::down;
    // Lost since the last sign-in (not before the first connection), and losses so far.
    bool m_lost = false;
    quint64 m_losses = 0;
    quint64 m_signIns = 0;
    QList<Ask> m_asks;

    std::optional<Round> m_round;
    bool m_roundAgain = false;
    bool m_dropNoticesOwed = false;
    RetryBackoff m_catchUpBackoff;
    std::optional<quint64> m_retryTimer;
    quint64 m_retryOpening = 0;

    std::optional<Opening> m_openingAsk;
    // The opening page landed before the sign-in, with its newest row: the
    // next sign-in's page meets that point or replaces the run.
    std::optional<MessengerChatGap> m_beforeSignIn;

    std::optional<Refreshing> m_refreshing;
    std::optional<quint64> m_refreshTimer;
    RetryBackoff m_refreshBackoff;
};

} // namespace velmoro
