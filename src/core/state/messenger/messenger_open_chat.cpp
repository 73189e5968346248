#include "core/state/messenger/messenger_open_chat.h"

#include <QSet>

#include <algorithm>

namespace velmoro {

MessengerOpenChat::MessengerOpenChat(qsizetype bound)
    : m_bound(std::max<qsizetype>(1, bound))
{}

void MessengerOpenChat::setBound(qsizetype bound)
{
    m_bound = std::max<qsizetype>(1, bound);
}

std::optional<MessengerChatGap> MessengerOpenChat::newestDelivered() const
{
    const QList<MessengerMessagePtr> &held = m_rows.items();
    // Unsent copies carry local ids the service does not know.
    for (auto it = held.crbegin(); it != held.crend(); ++it) {
        if (isDelivered(**it))
            return MessengerChatGap{(*it)->id(), (*it)->date()};
    }
    return std::nullopt;
}

std::optional<MessengerChatGap> MessengerOpenChat::oldestDelivered() const
{
    for (const MessengerMessagePtr &row : m_rows.items()) {
        if (isDelivered(*row))
            return MessengerChatGap{row->id(), row->date()};
    }
    return std::nullopt;
}

std::optional<QString> MessengerOpenChat::oldestDeliveredId() const
{
    const auto oldest = oldestDelivered();
    return oldest ? oldest->afterId : std::nullopt;
}

MessengerChatGap MessengerOpenChat::afterNewest() const
{
    return newestDelivered().value_or(MessengerChatGap{});
}

void MessengerOpenChat::clear()
{
    m_rows.clear();
    m_olderToLoad = false;
    m_newerToLoad = false;
    m_follows = true;
    m_gap.reset();
    m_aside.clear();
    m_asking = false;
    m_awaitingSignIn = false;
    m_opened = false;
    m_newestPaged = QDateTime();
    m_waiting.clear();
    m_waitingOverflowed = false;
    m_refresh.clear();
    m_dropsWhenEmptied = m_refresh.drops();
    m_toldSinceAsked.clear();
    m_toldSinceEmptied.clear();
    m_toldAt.clear();
    m_firstPageDue = true;
}

std::optional<MessengerChatGap> MessengerOpenChat::takeGap()
{
    m_toldSinceAsked.clear();
    m_asking = m_asking || m_gap;
    return std::exchange(m_gap, std::nullopt);
}

void MessengerOpenChat::open(const QList<MessengerMessage> &page, bool hasMore)
{
    if (!m_rows.isEmpty()) {
        reload(page, hasMore, MessengerChatGap{});
        m_opened = true;
        return;
    }
    m_opened = true;
    m_firstPageDue = false;
    // Asked when the chat was emptied: what was told since is newer.
    QList<MessengerMessage> asTold = page;
    applyTold(asTold, std::exchange(m_toldSinceEmptied, {}));
    const bool cut = asTold.size() > m_bound;
    m_rows.assign(cut ? asTold.mid(asTold.size() - m_bound) : asTold);
    for (const MessengerMessage &message : page)
        m_newestPaged = std::max(m_newestPaged, message.date());
    m_olderToLoad = hasMore || cut;
    m_newerToLoad = false;
    keepGapHeld();
}

void MessengerOpenChat::reload(const QList<MessengerMessage> &page, bool hasMore, const MessengerChatGap &gap,
                               bool endsAsking)
{
    // Every round on its way was asked for an earlier opening: this page makes up for their gaps.
    if (endsAsking)
        m_asking = false;
    if (!std::exchange(m_firstPageDue, false)) {
        applyLatest(page, hasMore, gap);
        m_olderToLoad = m_olderToLoad || hasMore;
        return;
    }
    // The opening's own page, asked when the chat was emptied: every row held
    // now came since (live, a later page, a change told) and is no older.
    // Rows told and let go since keep what they were told.
    QList<MessengerMessage> asHeld = page;
    for (MessengerMessage &message : asHeld) {
        if (const MessengerMessagePtr held = m_rows.find(message.id()); held && isDelivered(*held))
            message = *held;
    }
    applyTold(asHeld, std::exchange(m_toldSinceEmptied, {}));
    applyLatest(std::move(asHeld), hasMore, gap, m_refresh.drops() != m_dropsWhenEmptied);
    m_olderToLoad = m_olderToLoad || hasMore;
}

void MessengerOpenChat::firstPageAskedAgain()
{
    // Changes told from now on are kept for it as for any latest page.
    if (oldestDelivered())
        m_firstPageDue = false;
}

bool MessengerOpenChat::pastNewest(const MessengerMessage &message) const
{
    if (!m_newerToLoad && !missing())
        return false;
    // A delivered row of that id is the run's own; an unsent copy does not make the message one of it.
    if (const MessengerMessagePtr held = m_rows.find(message.id()); held && isDelivered(*held))
        return false;
    const auto newest = newestDelivered();
    return !newest || message.date() > newest->afterDate;
}

bool MessengerOpenChat::addLive(const MessengerMessage &message)
{
    if (pastNewest(message)) {
        // Our own message, echoed: it shows as its unsent copy until the newest page brings it.
        if (message.clientMessageId() && m_rows.holdsCopyOf(message, m_ownUserId))
            m_aside.insert(*message.clientMessageId(), message);
        else if (!m_newerToLoad && m_waiting.size() < m_bound)
            m_waiting.append(message);
        else if (!m_newerToLoad)
            m_waitingOverflowed = true;
        return false;
    }
    const bool held = bool(m_rows.find(message.id()));
    // Older than the run while older ones remain: the page that reaches it brings it.
    const bool added = m_rows.upsertUnlessOlder(message, m_ownUserId, m_olderToLoad);
    if (held)
        told(message.id());
    if (!added)
        return false;
    m_olderToLoad = m_olderToLoad || !m_opened;
    keepBounded();
    return bool(m_rows.find(message.id()));
}

bool MessengerOpenChat::applyChange(const MessengerMessage &message)
{
    const MessengerMessagePtr held = m_rows.find(message.id());
    if (!held) {
        // Not held: a copy waiting past the run, or a page on its way, may still hold it as it was.
        for (MessengerMessage &copy : m_aside) {
            if (copy.id() == message.id())
                copy = message;
        }
        for (MessengerMessage &copy : m_waiting) {
            if (copy.id() == message.id())
                copy = message;
        }
        m_refresh.changed(message.id());
        keepTold(message);
        return false;
    }
    if (!isDelivered(*held))
        return false;
    m_rows.upsert(message, m_ownUserId);
    told(message.id());
    return true;
}

void MessengerOpenChat::told(const QString &id)
{
    m_refresh.changed(id);
    if (const MessengerMessagePtr held = m_rows.find(id))
        keepTold(*held);
}

void MessengerOpenChat::keepTold(const MessengerMessage &message)
{
    ++m_tells;
    // However many a peer tells, only so many are kept.
    constexpr qsizetype kToldKept = 4096;
    const auto keep = [&message](auto &told, auto value) {
        if (told.size() < kToldKept || told.contains(message.id()))
            told.insert(message.id(), std::move(value));
    };
    keep(m_toldSinceAsked, message);
    if (m_firstPageDue)
        keep(m_toldSinceEmptied, message);
    keep(m_toldAt, std::pair{m_tells, message});
}

void MessengerOpenChat::applyTold(QList<MessengerMessage> &page, const QHash<QString, MessengerMessage> &told) const
{
    for (qsizetype i = 0; i < page.size() && !told.isEmpty(); ++i) {
        const auto copy = told.constFind(page.at(i).id());
        if (copy == told.cend())
            continue;
        // Held: as held, with what changed it since; let go since: as it was told.
        const MessengerMessagePtr held = m_rows.find(copy.key());
        page[i] = held && isDelivered(*held) ? *held : *copy;
    }
}

void MessengerOpenChat::addUnsent(const MessengerMessage &copy)
{
    m_rows.upsert(copy, m_ownUserId);
}

void MessengerOpenChat::delivered(const QString &clientMessageId, const MessengerMessage &message)
{
    if (pastNewest(message)) {
        // The echo's copy, kept aside first, has what changed it since.
        if (!m_aside.contains(clientMessageId))
            m_aside.insert(clientMessageId, message);
        return;
    }
    m_aside.remove(clientMessageId);
    m_rows.removeById(clientMessageId);
    // The echo came first: its copy stays, with what changed it since (a pin, an edit).
    if (const MessengerMessagePtr held = m_rows.find(message.id()); held && isDelivered(*held))
        return;
    addLive(message);
}

bool MessengerOpenChat::wasDelivered(const QString &clientMessageId) const
{
    if (m_aside.contains(clientMessageId))
        return true;
    const MessengerMessagePtr copy = m_rows.find(clientMessageId);
    return !copy || !copy->pending();
}

bool MessengerOpenChat::addOlderPage(const QString &beforeId, QList<MessengerMessage> page, bool hasMore,
                                     const MessengerChatMark &whenAsked)
{
    // Asked from a row that is no longer the edge: joined, it would lie in front of a hole.
    if (oldestDeliveredId() != beforeId)
        return false;
    // Told since it was asked: as told. Pages asked from now on are made after the rest.
    QHash<QString, MessengerMessage> toldSince;
    for (auto it = m_toldAt.cbegin(); it != m_toldAt.cend(); ++it) {
        if (it->first > whenAsked.tells)
            toldSince.insert(it.key(), it->second);
    }
    m_toldAt.clear();
    applyTold(page, toldSince);
    m_rows.mergeOlder(page);
    for (const MessengerMessage &message : page) {
        if (message.clientMessageId() && m_rows.find(message.id()))
            m_rows.removeUnsentCopy(*message.clientMessageId(), m_ownUserId);
    }
    m_olderToLoad = hasMore;
    m_refresh.olderPageJoined(whenAsked.drops);
    // A reader going back lets the newest rows go.
    if (!m_follows)
        keepBounded();
    keepGapHeld();
    return true;
}

void MessengerOpenChat::addLatestPage(QList<MessengerMessage> page, bool hasMore,
                                      const std::optional<MessengerChatGap> &asked)
{
    // The round has made up for what it took, or kept it for the next.
    m_asking = false;
    applyLatest(std::move(page), hasMore, asked);
}

void MessengerOpenChat::applyLatest(QList<MessengerMessage> page, bool hasMore,
                                    const std::optional<MessengerChatGap> &asked, bool dropsSinceAsked)
{
    if (page.size() > m_bound) {
        page = page.mid(page.size() - m_bound);
        hasMore = true;
    }
    // Made before a change told since it was asked: the told copy has that change.
    applyTold(page, m_toldSinceAsked);
    // A page made before one already applied (replies come in any order):
    // joined, it could leave a hole before the run; the run stays, and what
    // lies before it loads as the player scrolls. Rows newer than a page that
    // the connection brought since the chat opened continue it.
    const auto newestOfPage =
        std::max_element(page.cbegin(), page.cend(), [](const auto &a, const auto &b) { return a.date() < b.date(); });
    const auto oldest = oldestDelivered();
    const bool older = newestOfPage != page.cend() && m_newestPaged.isValid() && newestOfPage->date() < m_newestPaged;
    if (newestOfPage != page.cend())
        m_newestPaged = std::max(m_newestPaged, newestOfPage->date());
    // While newer ones wait, the newest held is where the chat may lack some,
    // whatever was asked (its row may have gone since); so is a gap noted
    // since the page was asked for.
    std::optional<MessengerChatGap> gap = m_newerToLoad ? earlierGap(asked, afterNewest()) : asked;
    if (m_gap)
        gap = earlierGap(gap, *m_gap);
    // Nor is a page that ends before the newest row and shares none with the
    // run joined while messages may be missing: the rows after it need not continue it.
    const auto newest = newestDelivered();
    const bool behind = gap && gap->afterId && newest && newestOfPage != page.cend()
                        && newestOfPage->date() < newest->afterDate
                        && std::none_of(page.cbegin(), page.cend(), [this](const MessengerMessage &m) {
                               const MessengerMessagePtr held = m_rows.find(m.id());
                               return held && isDelivered(*held);
                           });
    if ((older && oldest && newestOfPage->date() < oldest->afterDate) || behind) {
        m_olderToLoad = true;
        if (asked)
            keepGap(*asked);
        placeAside();
        keepGapHeld();
        return;
    }
    // The page reaches the run where it may lack some when it holds that row
    // or reaches back before it; a page with none behind it holds everything.
    // It meets the run when, besides, nothing held before may have changed.
    const bool reaches =
        gap && gap->afterId && std::any_of(page.cbegin(), page.cend(), [&gap](const MessengerMessage &m) {
            return m.id() == *gap->afterId || m.date() < gap->afterDate;
        });
    const bool meets = !gap || (reaches && !gap->anywhere);
    // Replaced, or the whole history: no held row is stale.
    bool whole = !hasMore || m_rows.isEmpty();
    if (hasMore && !m_rows.isEmpty() && !meets) {
        // Rows kept past the page came before it landed: frames dropped since may have changed them.
        whole = m_follows;
        if (m_follows)
            whole = !replaceWith(page);
        else
            mergeUnderReader(page, gap, reaches);
    } else {
        merge(page, hasMore);
    }
    if (!std::exchange(m_opened, true))
        m_olderToLoad = m_olderToLoad || hasMore;
    // A drop noted since the page was asked may have changed rows after it was made.
    m_refresh.latestApplied(whole && !dropsSinceAsked && !(m_gap && m_gap->anywhere));
    if (m_gap)
        m_refresh.restart(false); // another round is due: the refresh waits for its page
    placeAside();
    keepGapHeld();
}

bool MessengerOpenChat::replaceWith(const QList<MessengerMessage> &page)
{
    // More came than one page holds: the page replaces the run, so no gap
    // hides in it; older ones load again as the player scrolls. Unsent copies
    // stay, and so do the rows the connection brought after the page was made.
    QDateTime newest;
    QSet<QString> pageClientIds;
    for (const MessengerMessage &message : page) {
        newest = std::max(newest, message.date());
        // Only the player's own copy delivers an unsent one: every member sees client ids.
        if (message.clientMessageId() && (message.userId().isEmpty() || message.userId() == m_ownUserId))
            pageClientIds.insert(*message.clientMessageId());
    }
    QList<MessengerMessage> kept = page;
    bool keptDelivered = false;
    for (const MessengerMessagePtr &held : m_rows.items()) {
        const bool deliveredByPage = held->clientMessageId() && pageClientIds.contains(*held->clientMessageId());
        if (!deliveredByPage && (!isDelivered(*held) || held->date() > newest)) {
            kept.append(*held);
            keptDelivered = keptDelivered || isDelivered(*held);
        }
    }
    m_rows.assign(kept);
    m_olderToLoad = true;
    m_newerToLoad = false;
    // What is still missing came after the page was made: after its newest row.
    if (m_gap && m_gap->afterId && !m_rows.find(*m_gap->afterId)) {
        const auto last = std::max_element(page.cbegin(), page.cend(),
                                           [](const auto &a, const auto &b) { return a.date() < b.date(); });
        if (last != page.cend()) {
            m_gap->afterId = last->id();
            m_gap->afterDate = last->date();
        }
    }
    keepBounded();
    return keptDelivered;
}

void MessengerOpenChat::mergeUnderReader(const QList<MessengerMessage> &page,
                                         const std::optional<MessengerChatGap> &gap, bool reaches)
{
    // The rows being read stay where they are. A page that reaches them joins
    // them; else it only refreshes the rows it holds (dropped frames may have
    // changed them), and the rows past the point, beyond a gap, go: they load
    // with the newest page when the reader comes back to the end. Only past a
    // point still held: rows are never dropped for a point the run left behind.
    for (const MessengerMessage &message : page) {
        if (reaches)
            m_rows.upsert(message, m_ownUserId);
        else
            applyChange(message);
    }
    // Even a page that reaches them leaves newer ones to load: live ones let
    // go after it was made come with the newest page on the way back.
    if (!reaches) {
        if (gap && gap->afterId && m_rows.find(*gap->afterId))
            m_rows.dropDeliveredNewerThan(gap->afterDate);
        else if (const auto oldest = oldestDelivered())
            // The point went: the whole run may lack some, so the way back to the end replaces it.
            keepGap({oldest->afterId, oldest->afterDate, true});
        m_newerToLoad = true;
    }
    keepBounded();
}

void MessengerOpenChat::merge(const QList<MessengerMessage> &page, bool hasMore)
{
    const bool wasEmpty = m_rows.isEmpty();
    const auto oldest = oldestDelivered();
    // By id or client message id: a pending copy gives way to the service's.
    for (const MessengerMessage &message : page)
        m_rows.upsert(message, m_ownUserId);
    // The newest page met the run, which now reaches back to the page's first
    // one when that is older than the run's. Newer ones still to load stay so
    // (live ones let go after the page was made come on the way back).
    if (wasEmpty || !oldest || (!page.isEmpty() && page.first().date() <= oldest->afterDate))
        m_olderToLoad = hasMore;
    keepBounded();
}

void MessengerOpenChat::signInChecked()
{
    if (std::exchange(m_awaitingSignIn, false))
        placeAside();
}

MessengerChatGap MessengerOpenChat::earlierGap(const std::optional<MessengerChatGap> &held, const MessengerChatGap &gap)
{
    if (!held)
        return gap;
    // The earlier point wins (none, an empty chat, is the earliest), and so does "anywhere".
    MessengerChatGap earlier = !gap.afterId || (held->afterId && gap.afterDate < held->afterDate) ? gap : *held;
    earlier.anywhere = held->anywhere || gap.anywhere;
    return earlier;
}

void MessengerOpenChat::noteGap(bool anywhere)
{
    MessengerChatGap gap = afterNewest();
    gap.anywhere = anywhere;
    keepGap(gap);
    // Dropped frames may have changed held rows; either way the sweep starts
    // again from the view once the next latest page has landed.
    m_refresh.restart(anywhere);
}

void MessengerOpenChat::keepGap(const MessengerChatGap &gap)
{
    m_asking = false;
    m_gap = earlierGap(m_gap, gap);
    keepGapHeld();
}

void MessengerOpenChat::moveGapToNewest()
{
    const auto newest = newestDelivered();
    if (!m_gap || !m_gap->afterId || !newest || newest->afterDate <= m_gap->afterDate)
        return;
    m_gap->afterId = newest->afterId;
    m_gap->afterDate = newest->afterDate;
}

void MessengerOpenChat::keepGapHeld()
{
    if (!m_gap || !m_gap->afterId || m_rows.find(*m_gap->afterId))
        return;
    const QList<MessengerMessagePtr> &held = m_rows.items();
    for (auto it = held.crbegin(); it != held.crend(); ++it) {
        if (isDelivered(**it) && (*it)->date() <= m_gap->afterDate) {
            m_gap->afterId = (*it)->id();
            m_gap->afterDate = (*it)->date();
            return;
        }
    }
    // Every held row is newer: the lack may lie anywhere among them.
    const auto oldest = oldestDelivered();
    m_gap->afterId = oldest ? oldest->afterId : std::nullopt;
    m_gap->afterDate = oldest ? oldest->afterDate : QDateTime();
    m_gap->anywhere = true;
}

bool MessengerOpenChat::setFollows(bool follows)
{
    if (follows == m_follows)
        return false;
    m_follows = follows;
    if (!follows || (!m_newerToLoad && !m_refresh.owed()))
        return false;
    // Back at the end: the newest page, joined to the run or in place of it
    // (always in place of it while held rows may be stale); live messages are
    // added again from now on, the gap before them noted.
    m_newerToLoad = false;
    MessengerChatGap gap = afterNewest();
    gap.anywhere = m_refresh.owed();
    keepGap(gap);
    m_refresh.restart(false);
    return true;
}

std::optional<MessengerRefreshAsk> MessengerOpenChat::takeRefreshAsk()
{
    // A followed chat is replaced by its newest page instead.
    if (m_follows)
        return std::nullopt;
    return m_refresh.takeAsk(m_rows);
}

bool MessengerOpenChat::addRefreshPage(const MessengerRefreshAsk &ask, const QList<MessengerMessage> &page,
                                       bool hasMore)
{
    if (!m_refresh.landed(ask, page, hasMore, m_rows))
        return false;
    bool changed = false;
    for (const MessengerMessage &message : page) {
        // A row as it was costs the view nothing: only changed ones are replaced.
        const MessengerMessagePtr held = m_rows.find(message.id());
        if (!held || m_refresh.changedSinceAsked(message.id()) || sameContent(*held, message))
            continue;
        changed = applyChange(message) || changed;
    }
    return changed;
}

void MessengerOpenChat::holdNewer()
{
    if (!m_follows)
        m_newerToLoad = true;
}

void MessengerOpenChat::keepBounded()
{
    // A flood into a chat held for long would otherwise grow it without end,
    // and every row costs the view. Followed, the oldest go and come back a
    // page at a time as the player scrolls up; scrolled up, the newest go and
    // come back when the reader is at the end. Unsent copies count, but never
    // push out the last delivered row: without it nothing tells where the run
    // is, and copies delivered meanwhile would join it with holes between.
    const qsizetype keep = std::max(m_bound, m_rows.unsentCount() + 1);
    if (m_follows) {
        if (m_rows.dropOldestDelivered(keep))
            m_olderToLoad = true;
    } else if (m_rows.dropNewestDelivered(keep)) {
        m_newerToLoad = true;
    }
    keepGapHeld();
}

void MessengerOpenChat::placeAside()
{
    // A delivered copy older than the run lies among what loads on scroll:
    // its unsent copy goes, and the page back that reaches it brings it.
    if (const auto oldest = oldestDelivered(); oldest && m_olderToLoad) {
        for (auto it = m_aside.begin(); it != m_aside.end();) {
            if (it->date() >= oldest->afterDate) {
                ++it;
                continue;
            }
            m_rows.removeById(it.key());
            it = m_aside.erase(it);
        }
    }
    if (m_newerToLoad) {
        // The way back to the end brings them with the newest page.
        m_waiting.clear();
        m_waitingOverflowed = false;
    }
    if (m_newerToLoad || missing())
        return;
    const QList<MessengerMessage> waiting = std::exchange(m_waiting, {});
    if (std::exchange(m_waitingOverflowed, false)) {
        noteGap(false); // some were let go: what came after the page is asked for again
        return;
    }
    for (const MessengerMessage &message : waiting)
        if (!m_rows.find(message.id()))
            addLive(message);
    // In a fixed order, so a walk replays alike.
    const QMap<QString, MessengerMessage> aside = std::exchange(m_aside, {});
    for (auto it = aside.cbegin(); it != aside.cend(); ++it) {
        if (m_rows.find(it->id()))
            continue; // the page brought it
        m_rows.removeById(it.key());
        addLive(*it);
    }
}

} // namespace velmoro
