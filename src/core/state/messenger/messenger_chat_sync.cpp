#include "core/state/messenger/messenger_chat_sync.h"

#include <algorithm>

namespace velmoro {

MessengerChatSync::MessengerChatSync(Options options)
    : m_chat(options.bound)
    , m_options(options)
    , m_catchUpBackoff(options.retryDelay, options.retryLongestDelay)
    , m_refreshBackoff(options.retryDelay, options.retryLongestDelay)
{}

// ---- the live connection ------------------------------------------------------------------

void MessengerChatSync::connectionDown()
{
    m_link = Link::down;
    m_lost = true;
    ++m_losses;
    // The loss is noted after the newest row; what the sign-in's page makes up for starts there.
    m_beforeSignIn.reset();
    // Edits and deletes told meanwhile are lost as well as new messages.
    if (m_dialogId > 0)
        m_chat.noteGap(true);
    // The next sign-in catches up instead.
    m_retryTimer.reset();
}

void MessengerChatSync::connectionUp()
{
    m_link = Link::signingIn;
}

void MessengerChatSync::signedIn()
{
    m_link = Link::up;
    m_lost = false;
    ++m_signIns;
    // This connection's own catch-up takes over from any retry of the last one.
    m_retryTimer.reset();
    m_catchUpBackoff.reset();
    // An opening page made before the connection listened may lack what came in between.
    // It lacks them after its own newest row: a send's copy delivered since
    // may lie past them.
    if (const auto point = std::exchange(m_beforeSignIn, std::nullopt); point && m_dialogId > 0)
        m_chat.keepGap(*point);
    catchUp();
}

void MessengerChatSync::framesDropped()
{
    m_dropNoticesOwed = true;
    if (m_dialogId > 0) {
        // A reader who scrolled up takes no more rows past those held until back at the end.
        m_chat.holdNewer();
        m_chat.noteGap(true);
    }
    catchUp();
}

bool MessengerChatSync::live(const MessengerMessage &message)
{
    if (m_dialogId <= 0 || message.dialogId() != m_dialogId)
        return false;
    // Read only when shown: one past the held run waits for its page.
    if (!m_chat.addLive(message))
        return false;
    give({.kind = Ask::Kind::readMark, .ticket = nextTicket(), .dialogId = m_dialogId});
    return true;
}

void MessengerChatSync::changed(const MessengerMessage &message)
{
    if (m_dialogId > 0 && message.dialogId() == m_dialogId)
        m_chat.applyChange(message);
}

// ---- opening and closing --------------------------------------------------------------------

void MessengerChatSync::emptyChat()
{
    m_chat.clear();
    m_beforeSignIn.reset();
    // What comes before the next sign-in is lost; its page tells what the first one lacks.
    if (m_lost)
        m_chat.awaitSignIn();
}

void MessengerChatSync::open(qint64 dialogId)
{
    ++m_opening;
    m_dialogId = std::max<qint64>(0, dialogId);
    m_retryTimer.reset();
    emptyChat();
}

void MessengerChatSync::reset()
{
    open(0);
    m_round.reset();
    m_roundAgain = false;
    m_dropNoticesOwed = false;
    m_catchUpBackoff.reset();
    m_openingAsk.reset();
    m_refreshing.reset();
    m_refreshTimer.reset();
    m_refreshBackoff.reset();
    m_asks.clear();
}

quint64 MessengerChatSync::openingAsked(qint64 dialogId)
{
    // A page for the chat already open meets where it may lack messages (else
    // its newest message), or replaces what it holds; it voids any round on its way.
    std::optional<MessengerChatGap> taken = dialogId == m_dialogId ? m_chat.takeGap() : std::nullopt;
    // A round or an opening page on its way for the chat is voided: the gap it took is this one's.
    if (m_round && m_round->opening == m_opening && m_round->dialogId == dialogId && m_round->gap)
        taken = MessengerOpenChat::earlierGap(taken, *m_round->gap);
    if (m_openingAsk && m_openingAsk->ticket == m_opening && m_openingAsk->dialogId == dialogId
        && m_openingAsk->gapTaken)
        taken = MessengerOpenChat::earlierGap(taken, m_openingAsk->missed);
    const MessengerChatGap missed =
        taken ? *taken : (dialogId == m_dialogId ? m_chat.afterNewest() : MessengerChatGap{});
    if (dialogId == m_dialogId)
        m_chat.firstPageAskedAgain();
    ++m_opening;
    m_openingAsk = Opening{.ticket = m_opening,
                           .dialogId = dialogId,
                           .missed = missed,
                           .up = madeUp(),
                           .signedIn = m_link == Link::up,
                           .losses = m_losses,
                           .signIns = m_signIns,
                           .gapTaken = bool(taken)};
    return m_opening;
}

bool MessengerChatSync::openingLanded(quint64 ticket, const QList<MessengerMessage> &page, bool hasMore)
{
    // A later open or close wins over this reply's dialog.
    if (!m_openingAsk || m_openingAsk->ticket != ticket || ticket != m_opening)
        return false;
    Opening opening = *std::exchange(m_openingAsk, std::nullopt);
    const bool up = opening.up && opening.losses == m_losses;
    // Its point let go since (a reader going back drops the newest): the newest held is where it may lack some.
    if (opening.missed.afterId && !m_chat.find(*opening.missed.afterId))
        opening.missed = MessengerOpenChat::earlierGap(opening.missed, m_chat.afterNewest());
    holdBack(up);
    if (m_dialogId == opening.dialogId) {
        // Messages the connection brought meanwhile are newer than the page: merged, not replaced.
        // A round asked since makes up for the gap it took itself.
        m_chat.reload(page, hasMore, opening.missed, !(m_round && m_round->opening == m_opening));
    } else {
        m_dialogId = opening.dialogId;
        emptyChat();
        m_chat.open(page, hasMore);
    }
    pageApplied(up);
    // A page older than the run leaves its gap kept: a round makes up for it.
    if (m_link == Link::up && m_chat.gap())
        catchUp();
    if (!opening.signedIn) {
        // Made before the connection listened: the sign-in's page meets it or replaces the run.
        // A sign-in since asked for a page of its own, which is made after it.
        if (opening.signIns == m_signIns && !m_lost)
            m_beforeSignIn = m_chat.afterNewest();
    }
    refreshHeldRows();
    markReadIfShown(page);
    return true;
}

void MessengerChatSync::openingFailed(quint64 ticket)
{
    if (!m_openingAsk || m_openingAsk->ticket != ticket)
        return;
    const Opening opening = *std::exchange(m_openingAsk, std::nullopt);
    if (ticket != m_opening || opening.dialogId != m_dialogId || m_dialogId <= 0)
        return;
    if (opening.gapTaken)
        giveBackGap(opening.missed);
    // The chat holds rows (a page of a round since, or the run it was asked
    // over): only the gap it took is owed, by a round after the back-off.
    if (m_chat.oldestDeliveredId()) {
        if (m_chat.gap())
            scheduleRetry(false);
        return;
    }
    // Asked again with the back-off; while the connection is down its sign-in asks.
    if (!m_chat.olderToLoad())
        m_chat.markOlderToLoad();
    scheduleRetry(false);
}

// ---- catch-up rounds ----------------------------------------------------------------------

void MessengerChatSync::catchUp(bool byRetry)
{
    if (m_round) {
        m_roundAgain = true;
        return;
    }
    startRound(byRetry);
}

void MessengerChatSync::startRound(bool byRetry)
{
    m_roundAgain = false;
    // What this page has to make up for; what is missed meanwhile waits for the next round.
    Round round{.ticket = nextTicket(),
                .opening = m_opening,
                .dialogId = m_dialogId,
                .gap = m_dialogId > 0 ? m_chat.takeGap() : std::nullopt,
                .afterDrop = std::exchange(m_dropNoticesOwed, false),
                .up = madeUp(),
                .losses = m_losses,
                .byRetry = byRetry};
    // An opening page on its way took the gap first: this page has to make up for it too.
    if (m_openingAsk && m_openingAsk->ticket == m_opening && m_openingAsk->gapTaken && round.dialogId > 0)
        round.gap = MessengerOpenChat::earlierGap(round.gap, m_openingAsk->missed);
    m_round = round;
    give({.kind = Ask::Kind::latest, .ticket = round.ticket, .dialogId = round.dialogId, .afterDrop = round.afterDrop});
}

void MessengerChatSync::latestLanded(quint64 ticket, const QList<MessengerMessage> &page, bool hasMore)
{
    if (!m_round || m_round->ticket != ticket)
        return;
    const Round round = *std::exchange(m_round, std::nullopt);
    m_catchUpBackoff.reset();
    // Only into the chat it was asked for; a chat opened since loads itself.
    if (round.dialogId > 0 && round.opening == m_opening && round.dialogId == m_dialogId) {
        const bool up = round.up && round.losses == m_losses;
        holdBack(up);
        m_chat.addLatestPage(page, hasMore, round.gap);
        pageApplied(up);
        refreshHeldRows();
        markReadIfShown(page);
        // More came meanwhile than waited for the page.
        m_roundAgain = m_roundAgain || (up && m_chat.gap());
    }
    roundEnded(false, round.byRetry);
}

void MessengerChatSync::latestFailed(quint64 ticket)
{
    if (!m_round || m_round->ticket != ticket)
        return;
    const Round round = *std::exchange(m_round, std::nullopt);
    m_dropNoticesOwed = m_dropNoticesOwed || round.afterDrop;
    const bool chatOpen = round.dialogId > 0 && round.opening == m_opening && round.dialogId == m_dialogId;
    if (chatOpen) {
        // Tried again, from where it may lack messages; not shown as complete until a round succeeds.
        giveBackGap(round.gap.value_or(m_chat.afterNewest()));
        if (!m_chat.olderToLoad())
            m_chat.markOlderToLoad();
    }
    roundEnded(chatOpen, round.byRetry);
}

void MessengerChatSync::giveBackGap(MessengerChatGap gap)
{
    // A page applied meanwhile left the run whole up to its newest row.
    if (const MessengerChatGap newest = m_chat.afterNewest(); newest.afterId && newest.afterDate > gap.afterDate)
        gap = {newest.afterId, newest.afterDate, gap.anywhere};
    m_chat.keepGap(gap);
}

void MessengerChatSync::roundEnded(bool failed, bool byRetry)
{
    if (m_roundAgain) {
        startRound(false);
        return;
    }
    if (failed)
        scheduleRetry(byRetry);
}

void MessengerChatSync::scheduleRetry(bool byRetry)
{
    // Only what the open chat may lack is worth a retry; the list comes with the next sign-in.
    if (m_dialogId <= 0 || m_link == Link::down)
        return;
    // Only retries of one missed point climb: a drop or a sign-in begins the delays again.
    if (!byRetry)
        m_catchUpBackoff.reset();
    m_retryTimer = nextTicket();
    m_retryOpening = m_opening;
    give({.kind = Ask::Kind::timer, .ticket = *m_retryTimer, .delay = m_catchUpBackoff.next()});
}

void MessengerChatSync::timerFired(quint64 ticket)
{
    if (m_refreshTimer == ticket) {
        m_refreshTimer.reset();
        refreshHeldRows();
        return;
    }
    if (m_retryTimer != ticket)
        return;
    m_retryTimer.reset();
    // Closing the chat, opening another and a switch of user all end the retries.
    if (m_retryOpening != m_opening || m_dialogId <= 0 || m_link == Link::down) {
        m_catchUpBackoff.reset();
        return;
    }
    catchUp(true);
}

void MessengerChatSync::holdBack(bool up)
{
    // Nothing kept aside or waiting joins the run past a page that cannot
    // close the gap; edits and deletes of held rows may be missed as well.
    if (!up) {
        MessengerChatGap gap = m_chat.afterNewest();
        gap.anywhere = true;
        m_chat.keepGap(gap);
    }
}

void MessengerChatSync::pageApplied(bool up)
{
    // Rows newer than the gap's point came with pages, which hold every message up to their newest.
    m_chat.moveGapToNewest();
    if (up) {
        // Made after the sign-in: it lacks nothing the connection does not bring.
        m_chat.signInChecked();
        return;
    }
    // What came after it was missed, until a page made after the sign-in.
    if (m_link == Link::up && !m_lost)
        catchUp();
}

void MessengerChatSync::markReadIfShown(const QList<MessengerMessage> &page)
{
    const auto newest =
        std::max_element(page.cbegin(), page.cend(), [](const auto &a, const auto &b) { return a.date() < b.date(); });
    if (newest != page.cend() && !m_chat.find(newest->id()))
        return;
    give({.kind = Ask::Kind::readMark, .ticket = nextTicket(), .dialogId = m_dialogId});
}

// ---- the reader ------------------------------------------------------------------------------

void MessengerChatSync::setFollows(bool follows, const QString &newestRowInView)
{
    if (!follows)
        m_chat.setRowInView(newestRowInView);
    // Back at the end with newer ones to load: the newest page, joined to the run or in place of it.
    if (m_chat.setFollows(follows) && m_dialogId > 0)
        catchUp();
    if (!follows)
        refreshHeldRows();
}

std::optional<MessengerChatSync::OlderAsk> MessengerChatSync::askOlder()
{
    if (!m_chat.olderToLoad() || m_chat.isEmpty() || m_dialogId <= 0)
        return std::nullopt;
    // From the oldest message the service knows: an unsent copy has an id of ours alone.
    const std::optional<QString> oldest = m_chat.oldestDeliveredId();
    if (!oldest)
        return std::nullopt;
    return OlderAsk{.opening = m_opening, .dialogId = m_dialogId, .beforeId = *oldest, .mark = m_chat.mark()};
}

bool MessengerChatSync::olderLanded(const OlderAsk &ask, const QList<MessengerMessage> &page, bool hasMore)
{
    // Only into the opening it was asked for, at the row it was asked from.
    if (ask.opening != m_opening || ask.dialogId != m_dialogId)
        return false;
    return m_chat.addOlderPage(ask.beforeId, page, hasMore, ask.mark);
}

// ---- held rows refreshed -----------------------------------------------------------------------

void MessengerChatSync::refreshHeldRows()
{
    // One page on its way at a time, and none sooner than the spacing after
    // the last: a flood that drops frames many times a second restarts the
    // sweep, but never adds requests.
    if (m_refreshing || m_refreshTimer || m_dialogId <= 0)
        return;
    const std::optional<MessengerRefreshAsk> ask = m_chat.takeRefreshAsk();
    if (!ask)
        return;
    m_refreshing = Refreshing{.ticket = nextTicket(), .dialogId = m_dialogId, .ask = *ask};
    give({.kind = Ask::Kind::refresh,
          .ticket = m_refreshing->ticket,
          .dialogId = m_dialogId,
          .beforeId = ask->beforeId});
}

void MessengerChatSync::startRefreshTimer(std::chrono::milliseconds delay)
{
    m_refreshTimer = nextTicket();
    give({.kind = Ask::Kind::timer, .ticket = *m_refreshTimer, .delay = delay});
}

bool MessengerChatSync::refreshLanded(quint64 ticket, const QList<MessengerMessage> &page, bool hasMore)
{
    if (!m_refreshing || m_refreshing->ticket != ticket)
        return false;
    const Refreshing refreshing = *std::exchange(m_refreshing, std::nullopt);
    // Asked before the chat was emptied: dropped, and the chat open now asks.
    if (refreshing.dialogId != m_dialogId) {
        m_chat.refreshPageFailed(refreshing.ask);
        refreshHeldRows();
        return false;
    }
    m_refreshBackoff.reset();
    const bool changed = m_chat.addRefreshPage(refreshing.ask, page, hasMore);
    startRefreshTimer(m_options.refreshPageSpacing);
    return changed;
}

void MessengerChatSync::refreshFailed(quint64 ticket)
{
    if (!m_refreshing || m_refreshing->ticket != ticket)
        return;
    const Refreshing refreshing = *std::exchange(m_refreshing, std::nullopt);
    m_chat.refreshPageFailed(refreshing.ask);
    if (refreshing.dialogId != m_dialogId) {
        refreshHeldRows();
        return;
    }
    startRefreshTimer(m_refreshBackoff.next());
}

// ---- sends -------------------------------------------------------------------------------------

void MessengerChatSync::sent(const MessengerMessage &pending)
{
    if (m_dialogId <= 0 || pending.dialogId() != m_dialogId)
        return;
    m_chat.addUnsent(pending);
    // Sending takes the reader to the newest messages, the sent one after them.
    setFollows(true);
}

void MessengerChatSync::sendReplied(qint64 dialogId, const QString &clientMessageId, const MessengerMessage &message)
{
    if (m_dialogId <= 0 || dialogId != m_dialogId || message.dialogId() != m_dialogId)
        return;
    m_chat.delivered(clientMessageId, message);
    // Kept aside: the newest page delivers it, and the reply shows the service answers.
    if (m_chat.keptAside(clientMessageId))
        catchUp();
}

void MessengerChatSync::sendFailed(qint64 dialogId, const MessengerMessage &failedCopy)
{
    // Only while our pending copy is still shown: when the echo has already
    // come, the service has the message and the delivered copy stays.
    if (m_dialogId > 0 && dialogId == m_dialogId && !m_chat.wasDelivered(failedCopy.id()))
        m_chat.addUnsent(failedCopy);
}

} // namespace velmoro
