#include "core/state/messenger/messenger_chat_refresh.h"

#include <algorithm>
#include <utility>

namespace velmoro {

void MessengerChatRefresh::startSweep()
{
    m_leg = Leg::fromView;
    m_next.reset();
    m_top.reset();
}

void MessengerChatRefresh::restart(bool stale)
{
    m_drops += stale ? 1 : 0;
    m_owed = m_owed || stale;
    if (!m_owed)
        return;
    m_awaitsLatest = true;
    startSweep();
    m_restartedSinceAsked = bool(m_inFlight);
}

void MessengerChatRefresh::olderPageJoined(quint64 dropsWhenAsked)
{
    if (dropsWhenAsked == m_drops)
        return;
    m_owed = true;
    startSweep();
    m_restartedSinceAsked = bool(m_inFlight);
}

void MessengerChatRefresh::latestApplied(bool whole)
{
    m_awaitsLatest = false;
    if (whole) {
        m_owed = false;
        startSweep();
    }
}

void MessengerChatRefresh::clear()
{
    // Tickets and drops keep counting: a page asked before stays unknown.
    m_owed = false;
    m_awaitsLatest = false;
    m_view.clear();
    startSweep();
    m_inFlight.reset();
    m_restartedSinceAsked = false;
    m_changed.clear();
}

std::optional<MessengerRefreshAsk> MessengerChatRefresh::takeAsk(const MessengerMessageList &rows)
{
    if (!m_owed || m_awaitsLatest || m_inFlight)
        return std::nullopt;
    const std::optional<QString> before = nextBeforeId(rows);
    if (!before) {
        m_owed = false; // every row a page back can reach has been passed
        startSweep();
        return std::nullopt;
    }
    m_inFlight = MessengerRefreshAsk{++m_tickets, *before};
    m_restartedSinceAsked = false;
    m_changed.clear();
    return m_inFlight;
}

std::optional<QString> MessengerChatRefresh::nextBeforeId(const MessengerMessageList &rows)
{
    if (m_next && delivered(rows.find(*m_next)))
        return m_next;
    if (m_next)
        startSweep(); // its row went: the held run changed under the cursor
    const QList<MessengerMessagePtr> &items = rows.items();
    if (m_leg == Leg::fromView) {
        // Asked from the row after the newest in view, the page holds that one too.
        const int at = m_view.isEmpty() ? -1 : rows.indexOf(m_view);
        for (qsizetype i = at < 0 ? items.size() : at + 1; i < items.size(); ++i) {
            if (delivered(items.at(i))) {
                m_top = Row{items.at(i)->id(), items.at(i)->date()};
                return m_top->id;
            }
        }
        // Nothing after the view: the sweep begins at the newest. A first row
        // kept from an earlier ask of this leg, whose page moved nothing, would
        // end it there.
        m_top.reset();
        m_leg = Leg::fromNewest;
    }
    const auto newest = std::find_if(items.crbegin(), items.crend(), &MessengerChatRefresh::delivered);
    if (newest == items.crend())
        return std::nullopt;
    // Down to the sweep's first asked-from row, which its first page did not hold.
    if (m_top && ((*newest)->id() == m_top->id || (*newest)->date() < m_top->date))
        return std::nullopt;
    return (*newest)->id();
}

void MessengerChatRefresh::advance(const QString &beforeId, const QList<MessengerMessage> &page, bool hasMore,
                                   const MessengerMessageList &rows)
{
    const auto oldest =
        std::min_element(page.cbegin(), page.cend(), [](const auto &a, const auto &b) { return a.date() < b.date(); });
    const QList<MessengerMessagePtr> &items = rows.items();
    const auto oldestHeld = std::find_if(items.cbegin(), items.cend(), &MessengerChatRefresh::delivered);
    // The leg ends past the run's oldest row, or, coming down from the newest,
    // at the sweep's first row; and at a page that does not lead back (a
    // service that ignores the row asked from would be asked for ever).
    bool legDone = oldest == page.cend() || !hasMore || !delivered(rows.find(oldest->id()))
                   || (oldestHeld != items.cend() && (*oldestHeld)->id() == oldest->id())
                   || rows.indexOf(oldest->id()) >= rows.indexOf(beforeId);
    if (!legDone && m_leg == Leg::fromNewest && m_top) {
        legDone = oldest->date() < m_top->date
                  || std::any_of(page.cbegin(), page.cend(), [this](const auto &m) { return m.id() == m_top->id; });
    }
    if (!legDone) {
        m_next = oldest->id();
        return;
    }
    m_next.reset();
    if (m_leg == Leg::fromView) {
        m_leg = Leg::fromNewest;
        return;
    }
    m_owed = false;
    startSweep();
}

bool MessengerChatRefresh::landed(const MessengerRefreshAsk &ask, const QList<MessengerMessage> &page, bool hasMore,
                                  const MessengerMessageList &rows)
{
    if (!m_inFlight || m_inFlight->ticket != ask.ticket)
        return false;
    m_inFlight.reset();
    const bool moves = !std::exchange(m_restartedSinceAsked, false) && m_owed;
    if (!delivered(rows.find(ask.beforeId))) {
        // Asked from a row that went: the rows it stood for may have gone with it.
        if (moves)
            startSweep();
        return false;
    }
    if (moves)
        advance(ask.beforeId, page, hasMore, rows);
    return true;
}

void MessengerChatRefresh::failed(const MessengerRefreshAsk &ask)
{
    if (!m_inFlight || m_inFlight->ticket != ask.ticket)
        return;
    // The same page is asked again.
    m_inFlight.reset();
    m_restartedSinceAsked = false;
}

void MessengerChatRefresh::changed(const QString &id)
{
    if (m_inFlight)
        m_changed.insert(id);
}

} // namespace velmoro
