#pragma once
// Where the open chat stands in refreshing its held rows after dropped frames.
// The frames may have edited, deleted or pinned any held row, and a reader who
// scrolled up keeps the rows under them, so they are asked for again: a page
// back ("/message/list") from any held row brings the rows before it as the
// service now has them (deleted ones stay in its history, flagged). The open
// chat owns this cursor and applies each page only to rows it holds. Rules:
//
//   1. Owed from a drop until a sweep has passed every held row, a latest
//      page replaces the run or brings the whole history, or the chat is
//      emptied (close, switch of chat or user). A page back asked before a
//      drop may bring rows as they were: once it joins, the sweep starts
//      again from the view.
//   2. A sweep: first the page holding the newest row in view (asked from the
//      held row after it), on back to the oldest held row, then from the
//      newest held row down to where it began. No page back reaches the
//      newest held row itself: while newer ones are to load it lies below
//      the reader (a reader who sees it follows the newest) and comes with
//      the newest page.
//   3. Pages are asked only while the reader is scrolled up and no latest
//      page is awaited: a drop or a lost connection restarts the sweep from
//      the view once the next latest page has landed.
//   4. One page on its way at a time. One asked before the chat was emptied,
//      or whose asked-from row is no longer held, is dropped (the sweep then
//      starts again from the view). A row changed since the page was asked
//      (the live connection, a reply) keeps that change.
//
//   if (auto ask = refresh.takeAsk(rows)) fetchMessagesPage(ask->beforeId, ...);
//   if (refresh.landed(*ask, page, hasMore, rows)) apply page to held rows, skipping changedSinceAsked()

#include "core/models/messenger_message.h"
#include "core/state/messenger/messenger_lists.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velmoro {

struct MessengerRefreshAsk {
    quint64 ticket = 0;
    QString beforeId;
};

class MessengerChatRefresh {
public:
    bool owed() const { return m_owed; }
    bool awaitsLatest() const { return m_awaitsLatest; }
    bool asking() const { return bool(m_inFlight); }
    // The newest row the reader sees, where the next sweep begins.
    void setView(const QString &newestInView) { m_view = newestInView; }

    // Messages may have been missed: a drop (`stale`) owes a refresh. An owed
    // one starts again from the view after the next latest page.
    void restart(bool stale);
    // Drops noted so far, for a page back to tell whether one came while it was on its way.
    quint64 drops() const { return m_drops; }
    void olderPageJoined(quint64 dropsWhenAsked);
    // A latest page was applied; `whole`: the run is now as the service has it.
    void latestApplied(bool whole);
    void clear();
    // The page to ask for next, marked on its way; none when nothing is to be asked.
    std::optional<MessengerRefreshAsk> takeAsk(const MessengerMessageList &rows);
    // The page of `ask` landed; true when it is to be applied to the held rows.
    bool landed(const MessengerRefreshAsk &ask, const QList<MessengerMessage> &page, bool hasMore,
                const MessengerMessageList &rows);
    void failed(const MessengerRefreshAsk &ask);
    // A held row changed while a page is on its way: the page does not undo it.
    void changed(const QString &id);
    bool changedSinceAsked(const QString &id) const { return m_changed.contains(id); }

private:
    enum class Leg { fromView, fromNewest };
    struct Row {
        QString id;
        QDateTime date;
    };
    void startSweep();
    std::optional<QString> nextBeforeId(const MessengerMessageList &rows);
    void advance(const QString &beforeId, const QList<MessengerMessage> &page, bool hasMore,
                 const MessengerMessageList &rows);
    static bool delivered(const MessengerMessagePtr &row) { return row && !row->pending() && !row->failed(); }

    bool m_owed = false;
    bool m_awaitsLatest = false;
    QString m_view;
    Leg m_leg = Leg::fromView;
    // The held row the next page is asked from; none: its leg starts.
    std::optional<QString> m_next;
    // The row the sweep's first page was asked from; none: the sweep began at the newest.
    std::optional<Row> m_top;
    quint64 m_tickets = 0;
    quint64 m_drops = 0;
    std::optional<MessengerRefreshAsk> m_inFlight;
    // The sweep started again while the page was on its way: it does not move the cursor.
    bool m_restartedSinceAsked = false;
    QSet<QString> m_changed;
};

} // namespace velmoro
