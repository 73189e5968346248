#pragma once
// The messenger controller's two sorted lists, each with an index by id, so
// that an event costs what it changes and not what is held: the index gives a
// record's sort key, a binary search over the keys its place; a replaced
// record moves only as far as its new key takes it, and nothing else is
// renumbered when records move.
//
// The records are shared and immutable. The list itself is an implicitly
// shared QList: a screen that keeps a copy keeps a consistent snapshot, and
// our next change detaches from it instead of changing it under the screen.
//
// Order is that of a stable sort of the list after each change (a replaced
// record keeps its place among equal keys, a new one goes after them):
//   dialogs   by lastMessageAt, newest first; none counts as the epoch
//   messages  by date, oldest first

#include "core/models/messenger_dialog.h"
#include "core/models/messenger_message.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>

#include <functional>

namespace velmoro {

class MessengerDialogList {
public:
    const QList<MessengerDialogPtr> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // The sum of the listed dialogs' unread counts.
    qint64 unreadTotal() const { return m_unreadTotal; }
    MessengerDialogPtr find(qint64 id) const;

    // The list becomes these dialogs, sorted; a repeated id keeps its first entry.
    void assign(const QList<MessengerDialog> &dialogs);
    void clear();
    // Replaces the entry with the dialog's id, or adds the dialog.
    void upsert(MessengerDialog dialog);
    // Replaces the entry with `id` by change(entry); false, and nothing changes, when none is listed.
    bool update(qint64 id, const std::function<MessengerDialog(const MessengerDialog &)> &change);
    bool remove(qint64 id);

private:
    static qint64 sortKey(const MessengerDialog &dialog);
    int positionOf(qint64 id) const;
    void replaceAt(int position, MessengerDialogPtr dialog);
    void insertNew(MessengerDialogPtr dialog);

    QList<MessengerDialogPtr> m_items;
    QList<qint64> m_keys; // sort keys, beside m_items
    QHash<qint64, qint64> m_keyById;
    qint64 m_unreadTotal = 0;
};

class MessengerMessageList {
public:
    const QList<MessengerMessagePtr> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // Unsent (pending or failed) entries, counted as they come and go.
    qsizetype unsentCount() const { return m_unsent; }
    MessengerMessagePtr find(const QString &id) const;
    // The place of the entry with `id`, or -1.
    int indexOf(const QString &id) const { return positionOf(id); }

    // The list becomes these messages, sorted; a repeated id keeps its first entry.
    void assign(const QList<MessengerMessage> &messages);
    void clear();
    // Replaces the entry with the message's id or, when it has a client
    // message id, the first unsent (pending or failed) copy of `ownUserId`'s
    // with that client id; else adds the message. Every member sees client
    // ids, so a delivered message, or another member's, is never replaced by
    // client id. Ids stay unique: should both match different entries, the one
    // with the same id goes as well.
    void upsert(MessengerMessage message, const QString &ownUserId);
    // Whether upsert(message, ownUserId) would replace an entry rather than add one.
    bool holdsCopyOf(const MessengerMessage &message, const QString &ownUserId) const;
    // As upsert, but when older messages remain to load (`olderToLoad`), a
    // message that matches no entry and is older than every delivered one
    // changes nothing (false). Older pages are asked for from the oldest
    // delivered message, so that one must stay the edge of an unbroken run:
    // the page that reaches the message brings it as it then is.
    bool upsertUnlessOlder(MessengerMessage message, const QString &ownUserId, bool olderToLoad);
    bool removeById(const QString &id);
    // The player's unsent copy with that client message id removed, when one is held.
    bool removeUnsentCopy(const QString &clientMessageId, const QString &ownUserId);
    // Older messages joined to the held ones; messages already held keep their
    // held copy.
    void mergeOlder(const QList<MessengerMessage> &page);
    // The oldest delivered messages removed until at most `keep` are held;
    // unsent copies always stay. True when any went.
    bool dropOldestDelivered(qsizetype keep);
    // The same from the newest end.
    bool dropNewestDelivered(qsizetype keep);
    // The delivered messages dated after `date` removed; unsent copies stay. True when any went.
    bool dropDeliveredNewerThan(const QDateTime &date);

private:
    static qint64 sortKey(const MessengerMessage &message);
    int positionOf(const QString &id) const;
    void replaceAt(int position, MessengerMessagePtr message, qint64 key);
    void insertNew(MessengerMessagePtr message, qint64 key);
    void removeAt(int position);
    void indexEntry(int position);
    void unindexEntry(int position);
    int firstUnsentWithClientId(const QString &clientMessageId, const QString &ownUserId) const;
    int unsentMatchOf(const MessengerMessage &message, const QString &ownUserId) const;
    // The delivered entries from `from` to the end removed, the newest first, at most `most` of them.
    bool dropDeliveredFromEnd(int from, qsizetype most);

    QList<MessengerMessagePtr> m_items;
    QList<qint64> m_keys;
    QHash<QString, qint64> m_keyById;
    // Client message id -> ids of the unsent (pending or failed) entries carrying it.
    QMultiHash<QString, QString> m_unsentIdsByClientId;
    qsizetype m_unsent = 0;
};

} // namespace velmoro
