#pragma once
// The smallest change between two keyed lists that keeps the common head and
// tail: one block removed and one inserted at the same row, after the rows
// dropped from the top when that keeps more. Prepending a page
// of older messages, appending a new one or moving one dialog to the top are
// each one block, so a view keeps its other rows (and its scroll position).

#include <QList>

namespace velmoro::messenger_view {

struct ListDiff {
    // Rows removed from the top first (the oldest messages a capped chat let go).
    int dropped = 0;
    // Then, in the list without them:
    int first = 0;
    int removed = 0;
    int inserted = 0;
    // The kept rows (in the new list) whose record was replaced under the same key; -1: none.
    int changedFirst = -1;
    int changedLast = -1;
};

namespace detail {

// One block between `held` from row `dropped` on and `next`.
template <class T, class KeyOf> ListDiff diffBlock(const QList<T> &held, int dropped, const QList<T> &next, KeyOf keyOf)
{
    const int oldSize = int(held.size()) - dropped;
    const int newSize = int(next.size());
    ListDiff diff;
    diff.dropped = dropped;
    const auto changed = [&diff](int row) {
        diff.changedFirst = diff.changedFirst < 0 ? row : qMin(diff.changedFirst, row);
        diff.changedLast = qMax(diff.changedLast, row);
    };
    // The same record has the same key: most rows of a long list compare by address.
    const auto same = [&](const T &a, const T &b, int row) {
        if (a == b)
            return true;
        if (!(keyOf(a) == keyOf(b)))
            return false;
        changed(row);
        return true;
    };
    int head = 0;
    while (head < oldSize && head < newSize && same(held[dropped + head], next[head], head))
        ++head;
    int tail = 0;
    while (tail < oldSize - head && tail < newSize - head
           && same(held[dropped + oldSize - 1 - tail], next[newSize - 1 - tail], newSize - 1 - tail))
        ++tail;
    diff.first = head;
    diff.removed = oldSize - head - tail;
    diff.inserted = newSize - head - tail;
    return diff;
}

} // namespace detail

template <class T, class KeyOf> ListDiff diffByKey(const QList<T> &held, const QList<T> &next, KeyOf keyOf)
{
    ListDiff diff = detail::diffBlock(held, 0, next, keyOf);
    if (diff.first > 0 || next.isEmpty() || diff.removed == 0)
        return diff;
    // The oldest rows gone and new ones come at the end: the rows before the
    // new first one are dropped, so the rows between stay, and a batch costs
    // what it changed.
    const auto firstKey = keyOf(next.first());
    for (int row = 1; row < diff.removed; ++row) {
        if (keyOf(held[row]) == firstKey) {
            const ListDiff trimmed = detail::diffBlock(held, row, next, keyOf);
            if (trimmed.dropped + trimmed.removed + trimmed.inserted < diff.removed + diff.inserted)
                return trimmed;
            break;
        }
    }
    return diff;
}

} // namespace velmoro::messenger_view

#include <QAbstractListModel>

namespace velmoro::messenger_view {

// A list model over shared records that applies such a diff: rows whose
// record changed are reported as changed, `neighbours` rows around each too
// (a message's look depends on the messages beside it).
template <class Ptr> class KeyedRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<Ptr> &rows() const { return m_rows; }
    Ptr rowAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : Ptr(); }

protected:
    // The diff applied; returns it so views can keep their place.
    template <class KeyOf> ListDiff replaceRows(const QList<Ptr> &next, KeyOf keyOf, int neighbours)
    {
        const ListDiff diff = diffByKey(m_rows, next, keyOf);
        if (diff.dropped > 0) {
            beginRemoveRows({}, 0, diff.dropped - 1);
            m_rows.remove(0, diff.dropped);
            endRemoveRows();
        }
        if (diff.removed > 0) {
            beginRemoveRows({}, diff.first, diff.first + diff.removed - 1);
            m_rows.remove(diff.first, diff.removed);
            endRemoveRows();
        }
        if (diff.inserted > 0) {
            beginInsertRows({}, diff.first, diff.first + diff.inserted - 1);
            // One move of the rows after the block, however many come.
            m_rows.insert(diff.first, diff.inserted, Ptr());
            for (int i = 0; i < diff.inserted; ++i)
                m_rows[diff.first + i] = next[diff.first + i];
            endInsertRows();
        }
        // Only rows the diff found replaced are written and told: a batch costs
        // what it changed, not the rows held.
        int changedFrom = diff.changedFirst;
        int changedTo = diff.changedLast;
        for (int row = qMax(0, changedFrom); row <= changedTo; ++row)
            m_rows[row] = next[row];
        if (diff.dropped > 0 && neighbours > 0 && !m_rows.isEmpty()) {
            // The new first row has no row above it now.
            changedFrom = 0;
            changedTo = qMax(changedTo, 0);
        }
        if ((diff.inserted > 0 || diff.removed > 0) && neighbours > 0 && !m_rows.isEmpty()) {
            // The rows beside an inserted or removed block may group differently now.
            const int blockEnd = qMin(int(m_rows.size()) - 1, diff.first + qMax(diff.inserted, 1) - 1);
            changedFrom = changedFrom < 0 ? qMin(diff.first, blockEnd) : qMin(changedFrom, diff.first);
            changedTo = qMax(changedTo, blockEnd);
        }
        if (changedFrom >= 0 && !m_rows.isEmpty()) {
            changedFrom = qMax(0, changedFrom - neighbours);
            changedTo = qMin(int(m_rows.size()) - 1, changedTo + neighbours);
            emit dataChanged(index(changedFrom), index(changedTo));
        }
        return diff;
    }

    // Every row reported as changed (texts or context changed, not the records).
    void touchAllRows()
    {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    }

private:
    QList<Ptr> m_rows;
};

} // namespace velmoro::messenger_view
