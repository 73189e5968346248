/*
 * Keeps dialogs sorted newest first and messages sorted oldest first, so that changing one record
 * does not mean sorting everything again. Each list holds shared immutable records, a parallel
 * list of their millisecond sort keys, and a hash from id to key. A lookup goes from id to key,
 * then by binary search to a position, so records, keys and hash must change together. The dialog
 * list also carries an unread total; the message list counts unsent copies and indexes them by
 * client id, which lets a delivered message replace its local copy.
 */
#include "core/state/messenger/messenger_lists.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmoro {

namespace {

// Dialogs: a later time sorts first.
struct MessengerNewestFirst {
    bool operator()(qint64 a, qint64 b) const { return a > b; }
};
// Messages: an earlier date sorts first.
struct MessengerOldestFirst {
    bool operator()(qint64 a, qint64 b) const { return a < b; }
};

// First position in [begin, end) whose key sorts after `key`.
template <typename Before> int messengerUpperBound(const QList<qint64> &keys, qint64 key, int begin, int end)
{
    // The range must already be sorted by Before. With newest-first keys 30, 20, 20, 10 and key 20
    // the result is 3, just behind the equal ones.
    const auto it = std::upper_bound(keys.cbegin() + begin, keys.cbegin() + end, key, Before{});
    return int(it - keys.cbegin());
}

// First position in [begin, end) whose key does not sort before `key`.
template <typename Before> int messengerLowerBound(const QList<qint64> &keys, qint64 key, int begin, int end)
{
    // For the same keys 30, 20, 20, 10 and key 20 the result is 1, the first of the equal ones.
    const auto it = std::lower_bound(keys.cbegin() + begin, keys.cbegin() + end, key, Before{});
    return int(it - keys.cbegin());
}

// Where the entry at `position` belongs once its key is `key`, as a stable
// sort would put it: only as far as its neighbours say it must move.
template <typename Before> int messengerTargetOf(const QList<qint64> &keys, int position, qint64 key)
{
    const Before before;
    const int count = int(keys.size());
    // Moving towards the front lands behind equal keys. With newest-first keys 50, 40, 30, giving
    // position 2 the key 50 yields target 1. The searched range leaves out the entry itself, whose
    // stored key may be outdated.
    if (position > 0 && before(key, keys[position - 1]))
        return messengerUpperBound<Before>(keys, key, 0, position);
    // Moving towards the back lands ahead of equal keys. With 50, 40, 30, giving position 0 the
    // key 35 finds 2, and the target is 1: once the entry leaves its old place, those behind it
    // move down by one.
    if (position + 1 < count && before(keys[position + 1], key))
        return messengerLowerBound<Before>(keys, key, position + 1, count) - 1;
    // A key equal to a neighbour's is no reason to move, so an entry whose time is unchanged keeps
    // its place.
    return position;
}

// Moves the entry at `from` to `to` in both lists; the entries between shift by one.
template <typename Ptr> void messengerMoveEntry(QList<Ptr> &items, QList<qint64> &keys, int from, int to)
{
    // From 3 to 1, a b c d becomes a d b c. Both lists get the same rotation, which keeps each key
    // beside its record; equal positions change nothing.
    if (to < from) {
        std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
        std::rotate(keys.begin() + to, keys.begin() + from, keys.begin() + from + 1);
    } else if (to > from) {
        // From 0 to 2, a b c becomes b c a.
        std::rotate(items.begin() + from, items.begin() + from + 1, items.begin() + to + 1);
        std::rotate(keys.begin() + from, keys.begin() + from + 1, keys.begin() + to + 1);
    }
}

// Sorts (key, record) pairs stably, keeping the first record of each id.
template <typename Ptr, typename Before, typename IdOf>
std::vector<std::pair<qint64, Ptr>> messengerSortedUnique(std::vector<std::pair<qint64, Ptr>> entries, IdOf idOf)
{
    using Id = std::decay_t<decltype(idOf(*entries.front().second))>;
    // The type expression above is never evaluated, so an empty vector is fine here.
    QSet<Id> seen;
    seen.reserve(qsizetype(entries.size()));
    std::vector<std::pair<qint64, Ptr>> unique;
    unique.reserve(entries.size());
    // Repeats are removed before sorting, so "first" means first in the input whatever the keys:
    // with (10, id 1) and (20, id 1), the entry with key 10 stays.
    for (auto &entry : entries) {
        const Id id = idOf(*entry.second);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        unique.push_back(std::move(entry));
    }
    std::stable_sort(unique.begin(), unique.end(),
                     [](const auto &a, const auto &b) { return Before{}(a.first, b.first); });
    return unique;
}

} // namespace

// ---- dialogs ---------------------------------------------------------------------------

qint64 MessengerDialogList::sortKey(const MessengerDialog &dialog)
{
    // A dialog without a last message gets key 0, the epoch, and so sorts behind every dialog with
    // a later time.
    return dialog.lastMessageAt() ? dialog.lastMessageAt()->toMSecsSinceEpoch() : 0;
}

// The hash gives the key, binary search finds the first entry with that key, and a scan over the
// equal keys finds the id. This works only while m_keyById and m_keys agree on the key. Returns -1
// for an unknown id.
int MessengerDialogList::positionOf(qint64 id) const
{
    const auto found = m_keyById.constFind(id);
    if (found == m_keyById.constEnd())
        return -1;
    const int count = int(m_items.size());
    for (int i = messengerLowerBound<MessengerNewestFirst>(m_keys, *found, 0, count); i < count && m_keys[i] == *found;
         ++i) {
        if (m_items[i]->id() == id)
            return i;
    }
    return -1;
}

MessengerDialogPtr MessengerDialogList::find(qint64 id) const
{
    const int position = positionOf(id);
    return position < 0 ? nullptr : m_items.at(position);
}

void MessengerDialogList::assign(const QList<MessengerDialog> &dialogs)
{
    std::vector<std::pair<qint64, MessengerDialogPtr>> entries;
    entries.reserve(dialogs.size());
    for (const MessengerDialog &dialog : dialogs)
        entries.emplace_back(sortKey(dialog), std::make_shared<const MessengerDialog>(dialog));
    auto sorted = messengerSortedUnique<MessengerDialogPtr, MessengerNewestFirst>(
        std::move(entries), [](const MessengerDialog &d) { return d.id(); });
    // clear also zeroes the unread total, which the loop below then sums up from nothing.
    clear();
    m_items.reserve(qsizetype(sorted.size()));
    m_keys.reserve(qsizetype(sorted.size()));
    m_keyById.reserve(qsizetype(sorted.size()));
    for (auto &[key, dialog] : sorted) {
        // The id and unread count are read before the append moves the pointer away.
        m_keyById.insert(dialog->id(), key);
        m_unreadTotal += dialog->unreadCount();
        m_keys.append(key);
        m_items.append(std::move(dialog));
    }
}

void MessengerDialogList::clear()
{
    m_items = {};
    m_keys = {};
    m_keyById.clear();
    m_unreadTotal = 0;
}

// Replaces the dialog with the same id, moving it if its last message time changed, or else
// inserts it. No check is made on which of the two is newer.
void MessengerDialogList::upsert(MessengerDialog dialog)
{
    auto record = std::make_shared<const MessengerDialog>(std::move(dialog));
    const int position = positionOf(record->id());
    if (position >= 0)
        replaceAt(position, std::move(record));
    else
        insertNew(std::move(record));
}

// The held record is immutable, so `change` builds a new one from it. It must keep the id, because
// replaceAt indexes the new id without removing the old one. It must not alter this list either,
// since the position was found before it runs.
bool MessengerDialogList::update(qint64 id, const std::function<MessengerDialog(const MessengerDialog &)> &change)
{
    const int position = positionOf(id);
    if (position < 0)
        return false;
    replaceAt(position, std::make_shared<const MessengerDialog>(change(*m_items.at(position))));
    return true;
}

bool MessengerDialogList::remove(qint64 id)
{
    const int position = positionOf(id);
    if (position < 0)
        return false;
    // Taken off while the record is still in the list to be read.
    m_unreadTotal -= m_items.at(position)->unreadCount();
    m_keyById.remove(id);
    m_items.removeAt(position);
    m_keys.removeAt(position);
    return true;
}

void MessengerDialogList::replaceAt(int position, MessengerDialogPtr dialog)
{
    const qint64 key = sortKey(*dialog);
    // Needs the old record still in place: going from 5 unread to 2 adds -3.
    m_unreadTotal += dialog->unreadCount() - m_items.at(position)->unreadCount();
    const int target = messengerTargetOf<MessengerNewestFirst>(m_keys, position, key);
    m_keyById.insert(dialog->id(), key);
    m_items[position] = std::move(dialog);
    // From here the keys may be out of order until the move below; no lookup may run in between.
    m_keys[position] = key;
    messengerMoveEntry(m_items, m_keys, position, target);
}

// The id must not be in the list yet. A dialog with a time already present goes behind the others
// of that time: with keys 30, 20, 10, a new 20 is placed at 2.
void MessengerDialogList::insertNew(MessengerDialogPtr dialog)
{
    const qint64 key = sortKey(*dialog);
    const int position = messengerUpperBound<MessengerNewestFirst>(m_keys, key, 0, int(m_items.size()));
    m_unreadTotal += dialog->unreadCount();
    m_keyById.insert(dialog->id(), key);
    m_items.insert(position, std::move(dialog));
    m_keys.insert(position, key);
}

// ---- messages --------------------------------------------------------------------------

qint64 MessengerMessageList::sortKey(const MessengerMessage &message)
{
    return message.date().toMSecsSinceEpoch();
}

// The same lookup as for dialogs, over ascending keys: several messages may share one millisecond,
// so the id decides among them.
int MessengerMessageList::positionOf(const QString &id) const
{
    const auto found = m_keyById.constFind(id);
    if (found == m_keyById.constEnd())
        return -1;
    const int count = int(m_items.size());
    for (int i = messengerLowerBound<MessengerOldestFirst>(m_keys, *found, 0, count); i < count && m_keys[i] == *found;
         ++i) {
        if (m_items[i]->id() == id)
            return i;
    }
    return -1;
}

MessengerMessagePtr MessengerMessageList::find(const QString &id) const
{
    const int position = positionOf(id);
    return position < 0 ? nullptr : m_items.at(position);
}

void MessengerMessageList::assign(const QList<MessengerMessage> &messages)
{
    std::vector<std::pair<qint64, MessengerMessagePtr>> entries;
    entries.reserve(messages.size());
    for (const MessengerMessage &message : messages)
        entries.emplace_back(sortKey(message), std::make_shared<const MessengerMessage>(message));
    auto sorted = messengerSortedUnique<MessengerMessagePtr, MessengerOldestFirst>(
        std::move(entries), [](const MessengerMessage &m) { return m.id(); });
    clear();
    m_items.reserve(qsizetype(sorted.size()));
    m_keys.reserve(qsizetype(sorted.size()));
    m_keyById.reserve(qsizetype(sorted.size()));
    for (auto &[key, message] : sorted) {
        // Key and record must both be stored before indexEntry, which reads them back by position.
        m_keys.append(key);
        m_items.append(std::move(message));
        indexEntry(int(m_items.size()) - 1);
    }
}

void MessengerMessageList::clear()
{
    m_items = {};
    m_keys = {};
    m_keyById.clear();
    m_unsentIdsByClientId.clear();
    m_unsent = 0;
}

// Several unsent copies may share a client id, and the hash keeps no useful order among them, so
// the lowest list position wins. Only copies whose user id equals ownUserId count; -1 means none.
int MessengerMessageList::firstUnsentWithClientId(const QString &clientMessageId, const QString &ownUserId) const
{
    int first = -1;
    for (auto it = m_unsentIdsByClientId.constFind(clientMessageId);
         it != m_unsentIdsByClientId.cend() && it.key() == clientMessageId; ++it) {
        const int position = positionOf(it.value());
        if (position >= 0 && m_items.at(position)->userId() == ownUserId && (first < 0 || position < first))
            first = position;
    }
    return first;
}

// Finds the local copy that an incoming message should replace. A message with an empty user id
// may still match; one without a client id never does.
int MessengerMessageList::unsentMatchOf(const MessengerMessage &message, const QString &ownUserId) const
{
    // Another member's message never stands in for one of ours, whatever client id it copied.
    const bool couldBeOurs = message.userId().isEmpty() || message.userId() == ownUserId;
    return message.clientMessageId() && couldBeOurs ? firstUnsentWithClientId(*message.clientMessageId(), ownUserId)
                                                    : -1;
}

// True exactly when upsert would replace an entry rather than insert one.
bool MessengerMessageList::holdsCopyOf(const MessengerMessage &message, const QString &ownUserId) const
{
    return m_keyById.contains(message.id()) || unsentMatchOf(message, ownUserId) >= 0;
}

void MessengerMessageList::upsert(MessengerMessage message, const QString &ownUserId)
{
    upsertUnlessOlder(std::move(message), ownUserId, false);
}

// Returns false only when the message was left out: it matches nothing held, olderToLoad is set,
// and it is dated before the oldest delivered message. In every other case it is stored.
bool MessengerMessageList::upsertUnlessOlder(MessengerMessage message, const QString &ownUserId, bool olderToLoad)
{
    auto record = std::make_shared<const MessengerMessage>(std::move(message));
    const qint64 key = sortKey(*record);
    const int byId = positionOf(record->id());
    const int byClientId = unsentMatchOf(*record, ownUserId);
    if (byId < 0 && byClientId < 0) {
        if (olderToLoad) {
            // The list is oldest first, so the first hit is the oldest delivered message; unsent
            // copies do not count. If that one has key 100, a new 90 is refused and a new 100 goes
            // in. With nothing delivered, there is no limit.
            const auto oldest = std::find_if(m_items.cbegin(), m_items.cend(), [](const MessengerMessagePtr &m) {
                return !m->pending() && !m->failed();
            });
            if (oldest != m_items.cend() && key < sortKey(**oldest))
                return false;
        }
        insertNew(std::move(record), key);
        return true;
    }
    int target = byId >= 0 ? byId : byClientId;
    // With the client id match at 2 and the same id at 5, entry 5 is removed first. Position 2
    // stays valid because only entries behind 5 shift.
    if (byId >= 0 && byClientId >= 0 && byClientId < byId) {
        // The first match carries the client id; the later entry with the same
        // id would otherwise be a second bubble of one message.
        removeAt(byId);
        target = byClientId;
    }
    replaceAt(target, std::move(record), key);
    return true;
}

bool MessengerMessageList::removeById(const QString &id)
{
    const int position = positionOf(id);
    if (position < 0)
        return false;
    removeAt(position);
    return true;
}

// Removes at most one copy per call, the earliest. A delivered message with this client id is not
// touched, since the client id index holds only pending and failed ones.
bool MessengerMessageList::removeUnsentCopy(const QString &clientMessageId, const QString &ownUserId)
{
    const int position = firstUnsentWithClientId(clientMessageId, ownUserId);
    if (position < 0)
        return false;
    removeAt(position);
    return true;
}

void MessengerMessageList::mergeOlder(const QList<MessengerMessage> &page)
{
    std::vector<std::pair<qint64, MessengerMessagePtr>> entries;
    entries.reserve(page.size());
    // For an id already in the list the held record wins and the page's is ignored.
    for (const MessengerMessage &message : page) {
        if (!m_keyById.contains(message.id()))
            entries.emplace_back(sortKey(message), std::make_shared<const MessengerMessage>(message));
    }
    auto sorted = messengerSortedUnique<MessengerMessagePtr, MessengerOldestFirst>(
        std::move(entries), [](const MessengerMessage &m) { return m.id(); });
    if (sorted.empty())
        return;
    const int added = int(sorted.size());
    // The empty test must come first, as first() needs an element. If the oldest held key is 100,
    // a page ending at 100 goes in front, while one ending at 120 is interleaved.
    if (m_items.isEmpty() || !MessengerOldestFirst{}(m_keys.first(), sorted.back().first)) {
        // All older (or as old): the page goes in front.
        m_items.insert(0, added, MessengerMessagePtr());
        m_keys.insert(0, added, 0);
        // Only the new entries need indexing. The held ones shift by `added`, but the hash stores
        // keys, not positions, so their index entries remain correct.
        for (int i = 0; i < added; ++i) {
            m_keys[i] = sorted[size_t(i)].first;
            m_items[i] = std::move(sorted[size_t(i)].second);
            indexEntry(i);
        }
        return;
    }
    // Interleaved: sort everything again, the page's messages first as the list is joined.
    QList<MessengerMessage> joined;
    joined.reserve(added + m_items.size());
    for (const auto &entry : sorted)
        joined.append(*entry.second);
    for (const MessengerMessagePtr &held : std::as_const(m_items))
        joined.append(*held);
    // The sort is stable, so on equal dates the page's messages precede the held ones, as in the
    // branch above. Every message gets a fresh record here.
    assign(joined);
}

// Trims towards `keep` entries from the old end; a negative `keep` counts as 0. Unsent copies are
// never dropped, so more than `keep` may remain. Returns whether anything was removed.
bool MessengerMessageList::dropOldestDelivered(qsizetype keep)
{
    qsizetype excess = m_items.size() - std::max<qsizetype>(0, keep);
    if (excess <= 0)
        return false;
    const auto delivered = [](const MessengerMessagePtr &m) { return !m->pending() && !m->failed(); };
    qsizetype lead = 0;
    while (lead < excess && delivered(m_items.at(lead)))
        ++lead;
    if (lead == excess) {
        // The usual case: one block off the front.
        for (int i = 0; i < int(lead); ++i)
            unindexEntry(i);
        // Removal follows the unindexing, which still had to read the records at their positions.
        m_items.remove(0, lead);
        m_keys.remove(0, lead);
        return true;
    }
    // Unsent copies among the oldest stay where they are.
    QList<MessengerMessagePtr> items;
    QList<qint64> keys;
    items.reserve(m_items.size());
    keys.reserve(m_items.size());
    bool dropped = false;
    // With delivered D and unsent U, the list D U D D D and keep 3 has an excess of 2: the first
    // and third entries go, leaving U D D.
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (excess > 0 && delivered(m_items.at(i))) {
            unindexEntry(i);
            --excess;
            dropped = true;
            continue;
        }
        items.append(m_items.at(i));
        keys.append(m_keys.at(i));
    }
    m_items = std::move(items);
    m_keys = std::move(keys);
    return dropped;
}

bool MessengerMessageList::dropNewestDelivered(qsizetype keep)
{
    const qsizetype excess = m_items.size() - std::max<qsizetype>(0, keep);
    return excess > 0 && dropDeliveredFromEnd(0, excess);
}

// A message dated exactly at `date` stays: with keys 10, 20, 20, 30 and date 20, dropping starts
// at position 3.
bool MessengerMessageList::dropDeliveredNewerThan(const QDateTime &date)
{
    const int from =
        messengerUpperBound<MessengerOldestFirst>(m_keys, date.toMSecsSinceEpoch(), 0, int(m_items.size()));
    return dropDeliveredFromEnd(from, m_items.size());
}

bool MessengerMessageList::dropDeliveredFromEnd(int from, qsizetype most)
{
    // Unsent copies stay; the hole the dropped ones leave, [read, write), moves
    // down past them, so the usual case (delivered at the end) moves nothing.
    int write = int(m_items.size());
    int read = write;
    qsizetype dropped = 0;
    // Trace for D1 D2 U D3 with most 2: D3 is dropped, U moves from 2 to 3, D2 is dropped. The
    // hole is then [1, 3), and removing it leaves D1 U.
    while (read > from && dropped < most) {
        --read;
        const MessengerMessage &message = *m_items.at(read);
        if (dropped < most && !message.pending() && !message.failed()) {
            // Must run while the slot still holds its record. Moved copies need no reindexing,
            // because their ids and keys do not change.
            unindexEntry(read);
            ++dropped;
            continue;
        }
        --write;
        if (write != read) {
            m_items[write] = std::move(m_items[read]);
            m_keys[write] = m_keys[read];
        }
    }
    if (dropped == 0)
        return false;
    m_items.remove(read, write - read);
    m_keys.remove(read, write - read);
    return true;
}

// Enters the record at `position` into the id hash and, if it is pending or failed, into the
// unsent count and the client id index.
void MessengerMessageList::indexEntry(int position)
{
    const MessengerMessage &message = *m_items.at(position);
    m_keyById.insert(message.id(), m_keys.at(position));
    m_unsent += message.pending() || message.failed() ? 1 : 0;
    if (message.clientMessageId() && (message.pending() || message.failed()))
        m_unsentIdsByClientId.insert(*message.clientMessageId(), message.id());
}

// The exact reverse of indexEntry, and it must see the same record: its flags and ids decide what
// is taken back. Call it before the slot is overwritten or removed.
void MessengerMessageList::unindexEntry(int position)
{
    const MessengerMessage &message = *m_items.at(position);
    m_keyById.remove(message.id());
    m_unsent -= message.pending() || message.failed() ? 1 : 0;
    // Removes only this pair of client id and message id; other unsent copies with the same client
    // id stay indexed.
    if (message.clientMessageId() && (message.pending() || message.failed()))
        m_unsentIdsByClientId.remove(*message.clientMessageId(), message.id());
}

void MessengerMessageList::replaceAt(int position, MessengerMessagePtr message, qint64 key)
{
    const int target = messengerTargetOf<MessengerOldestFirst>(m_keys, position, key);
    // The old record leaves the index before the new one enters. In the other order, a replacement
    // with the same id would lose its own entry. The id may also change, as when a delivered
    // message takes the place of an unsent copy.
    unindexEntry(position);
    m_items[position] = std::move(message);
    m_keys[position] = key;
    indexEntry(position);
    messengerMoveEntry(m_items, m_keys, position, target);
}

// The id must not be in the list yet. Among equal dates the new message goes last: with keys 10,
// 20, 20, 30, a new 20 is placed at 3.
void MessengerMessageList::insertNew(MessengerMessagePtr message, qint64 key)
{
    const int position = messengerUpperBound<MessengerOldestFirst>(m_keys, key, 0, int(m_items.size()));
    m_items.insert(position, std::move(message));
    m_keys.insert(position, key);
    indexEntry(position);
}

void MessengerMessageList::removeAt(int position)
{
    unindexEntry(position);
    m_items.removeAt(position);
    m_keys.removeAt(position);
}

} // namespace velmoro
