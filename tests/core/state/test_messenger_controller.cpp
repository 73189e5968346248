// The messenger controller's lists and loads over the fake backend: order and
// index of the lists, refresh and opening, read marks, the user switch, late
// replies of an earlier open, and dispose while a request runs.
#include "messenger_test_fixture.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_lists.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// The signed-in player of the list tests.
const QString kOwnUserId = QStringLiteral("7");

// The random list test casts 0, 1 and 2 straight to this type, so the values must stay contiguous
// from zero. A fourth value would also need a wider draw there.
enum class Sent { delivered, pending, failed };

// Times are offsets in seconds from the fixture's base time, so a negative offset gives an older
// message. The defaults make a delivered message of the signed-in player without a client id,
// which can only be matched by its id.
MessengerMessage plainMessage(const QString &id, qint64 atSeconds, const QString &text,
                              std::optional<QString> clientId = std::nullopt, const QString &userId = kOwnUserId,
                              Sent sent = Sent::delivered)
{
    MessengerMessage::Fields fields;
    fields.id = id;
    fields.dialogId = 1;
    fields.userId = userId;
    fields.text = text;
    fields.date = messengerBaseTime().addSecs(atSeconds);
    fields.clientMessageId = std::move(clientId);
    // Both flags come from one enum value, so a test message is never pending and failed at once.
    fields.pending = sent == Sent::pending;
    fields.failed = sent == Sent::failed;
    return MessengerMessage(std::move(fields));
}

// Without atSeconds the dialog has no last message time at all, which is not the same as offset 0:
// that would be the base time itself.
MessengerDialog plainDialog(qint64 id, std::optional<qint64> atSeconds, int unread, const QString &title)
{
    MessengerDialog::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.unreadCount = unread;
    if (atSeconds)
        fields.lastMessageAt = messengerBaseTime().addSecs(*atSeconds);
    return MessengerDialog(std::move(fields));
}

// This overload and the one for plain values must produce the same text, since the tests compare a
// list of pointers with a model of values through it. Sender, client id and delivery state are not
// printed, so a difference in those shows only once a later upsert matches differently.
QString describe(const QList<MessengerMessagePtr> &list)
{
    QStringList parts;
    for (const auto &m : list)
        parts << QStringLiteral("%1@%2:%3").arg(m->id()).arg(m->date().toSecsSinceEpoch()).arg(m->text());
    return parts.join(' ');
}

QString describe(const QList<MessengerMessage> &list)
{
    QStringList parts;
    for (const auto &m : list)
        parts << QStringLiteral("%1@%2:%3").arg(m.id()).arg(m.date().toSecsSinceEpoch()).arg(m.text());
    return parts.join(' ');
}

// A dialog without a time prints 0 in both dialog overloads, so the missing time itself takes part
// in the comparison.
QString describe(const QList<MessengerDialogPtr> &list)
{
    QStringList parts;
    for (const auto &d : list)
        parts << QStringLiteral("%1@%2:%3:%4")
                     .arg(d->id())
                     .arg(d->lastMessageAt() ? d->lastMessageAt()->toSecsSinceEpoch() : 0)
                     .arg(d->unreadCount())
                     .arg(d->title());
    return parts.join(' ');
}

QString describe(const QList<MessengerDialog> &list)
{
    QStringList parts;
    for (const auto &d : list)
        parts << QStringLiteral("%1@%2:%3:%4")
                     .arg(d.id())
                     .arg(d.lastMessageAt() ? d.lastMessageAt()->toSecsSinceEpoch() : 0)
                     .arg(d.unreadCount())
                     .arg(d.title());
    return parts.join(' ');
}

// The lists as the rules state them: copy, change, stable sort.
void modelSortMessages(QList<MessengerMessage> &list)
{
    // Stability is part of the rule: messages with the same date keep the order they had before
    // the sort. A plain sort could order them either way, and the comparison with the tested list
    // would fail on ties.
    std::stable_sort(list.begin(), list.end(),
                     [](const MessengerMessage &a, const MessengerMessage &b) { return a.date() < b.date(); });
}

// A dialog without messages gets key 0, the epoch, so in the descending order it comes after each
// dialog with a later time.
qint64 modelDialogKey(const MessengerDialog &d)
{
    return d.lastMessageAt() ? d.lastMessageAt()->toMSecsSinceEpoch() : 0;
}

void modelSortDialogs(QList<MessengerDialog> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const MessengerDialog &a, const MessengerDialog &b) {
        // The strict comparison puts the newest first and leaves equal keys untouched, so tied
        // dialogs stay in their insertion order.
        return modelDialogKey(a) > modelDialogKey(b);
    });
}

// The first entry that matches by id or by client id is replaced where it stands, and without a
// match the message is appended. With a pending own "p" (client id c1) followed by "x", an own
// message "x" with c1 hits "p" first, takes its place, and the old "x" is then removed.
void modelUpsertMessage(QList<MessengerMessage> &list, const MessengerMessage &message)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const bool sameId = list[i].id() == message.id();
        // By client id only one's own copy that has not been delivered.
        const bool unsentOwn = (list[i].pending() || list[i].failed()) && list[i].userId() == kOwnUserId;
        // An empty sender counts as the player, because an echo may come back without naming who
        // sent it.
        const bool fromUs = message.userId().isEmpty() || message.userId() == kOwnUserId;
        // The leading check that the message has a client id matters: two empty optionals compare
        // equal, so without it a message with no client id would replace an unsent own copy that
        // has none either.
        const bool sameClient =
            message.clientMessageId() && unsentOwn && fromUs && list[i].clientMessageId() == message.clientMessageId();
        if (sameId || sameClient) {
            // Replacing in place before sorting decides ties: if the date is unchanged, the
            // message keeps its position among the entries of the same second.
            list[i] = message;
            // Ids stay unique: a later entry with the same id is the same message.
            for (qsizetype j = list.size() - 1; j > i; --j) {
                // The scan runs from the end down to i + 1, so removing an entry does not shift
                // the ones still to be checked. Only equal ids are dropped; another unsent copy
                // with the same client id stays.
                if (list[j].id() == message.id())
                    list.removeAt(j);
            }
            modelSortMessages(list);
            return;
        }
    }
    // Appending before the stable sort places a new message after the held ones with the same
    // date.
    list.append(message);
    modelSortMessages(list);
}

} // namespace

// Qt Test runs each private slot as a test. A slot named with "_data" is not a test itself: it
// fills the table for the slot of the same name, which then runs once per row. Each test builds
// its own list or rig, so none depends on what another left behind.
class MessengerControllerTest : public QObject {
    Q_OBJECT
private slots:
    // Random changes on small id and time pools (many equal keys, client ids
    // that collide) give the same lists as the plain copy-change-sort rules.
    void messageListMatchesTheRules()
    {
        // The fixed seed gives the same sequence on every run, so a failing step can be
        // reproduced. Adding, removing or reordering draws changes everything that follows.
        QRandomGenerator random(20261215);
        MessengerMessageList list;
        QList<MessengerMessage> model;
        for (int step = 0; step < 4000; ++step) {
            // The ranges below weigh the operations: 70 in 100 upsert, 15 remove, 12 merge an
            // older page and 3 replace the whole list. Replacement is rare so that the list has
            // time to grow and collect ties.
            const int op = random.bounded(100);
            const QString id = QStringLiteral("m%1").arg(random.bounded(40));
            const qint64 at = random.bounded(12);
            // The step number makes each text unique, so the comparison shows which version of a
            // message survived and not just that its id is present.
            const QString text = QStringLiteral("t%1").arg(step);
            std::optional<QString> clientId;
            if (random.bounded(3) == 0)
                clientId = QStringLiteral("c%1").arg(random.bounded(15));
            const QString userId = random.bounded(4) == 0 ? QStringLiteral("8") : kOwnUserId;
            const Sent sent = Sent(random.bounded(3));
            if (op < 70) {
                const MessengerMessage message = plainMessage(id, at, text, clientId, userId, sent);
                list.upsert(message, kOwnUserId);
                modelUpsertMessage(model, message);
            } else if (op < 85) {
                list.removeById(id);
                model.removeIf([&](const MessengerMessage &m) { return m.id() == id; });
            } else if (op < 97) {
                // A page has up to five messages. Ids m40 to m59 come only from pages, while lower
                // ones may be held already, and the offsets run from -6 to 5, so pages overlap the
                // held time range rather than lying strictly before it.
                QList<MessengerMessage> page;
                for (int i = random.bounded(6); i > 0; --i)
                    page.append(plainMessage(QStringLiteral("m%1").arg(random.bounded(60)), random.bounded(12) - 6,
                                             text + QStringLiteral("p%1").arg(i)));
                list.mergeOlder(page);
                QList<MessengerMessage> joined;
                // The held entry wins over a page entry with the same id, and within the page the
                // first copy wins. This is the reverse of upsert, where the incoming message
                // replaces the held one.
                for (const MessengerMessage &m : page) {
                    const auto held = [&](const QList<MessengerMessage> &in) {
                        return std::any_of(in.begin(), in.end(), [&](const auto &x) { return x.id() == m.id(); });
                    };
                    if (!held(model) && !held(joined))
                        joined.append(m);
                }
                // Page entries go in front of the held ones before the stable sort, so on equal
                // dates the older page comes first. A page message at second 3 ends up ahead of a
                // held message at second 3.
                joined.append(model);
                model = joined;
                modelSortMessages(model);
            } else {
                QList<MessengerMessage> fresh;
                for (int i = random.bounded(8); i > 0; --i)
                    fresh.append(plainMessage(QStringLiteral("m%1").arg(random.bounded(40)), random.bounded(12),
                                              text + QStringLiteral("a%1").arg(i)));
                list.assign(fresh);
                model.clear();
                // Assigning forgets the old content completely. If the new list repeats an id, the
                // first occurrence stays, even if a later one has a newer date.
                for (const MessengerMessage &m : fresh) {
                    if (std::none_of(model.begin(), model.end(), [&](const auto &x) { return x.id() == m.id(); }))
                        model.append(m);
                }
                modelSortMessages(model);
            }
            // Checking after each step makes the test stop at the first operation that diverges,
            // before later ones can hide the difference.
            QCOMPARE(describe(list.items()), describe(model));
            // Looking up each message by id also checks the list's index: after a move or removal
            // it must still lead to the right entry, which the order comparison alone would not
            // show.
            for (const MessengerMessage &m : model)
                QVERIFY(list.find(m.id()) && list.find(m.id())->text() == m.text());
        }
    }

    void dialogListMatchesTheRules()
    {
        QRandomGenerator random(151226);
        MessengerDialogList list;
        QList<MessengerDialog> model;
        for (int step = 0; step < 4000; ++step) {
            // The split is 55 in 100 upsert, 25 update, 15 remove and 5 replace the list.
            const int op = random.bounded(100);
            const qint64 id = random.bounded(30) + 1;
            // About one dialog in five has no time; the others get offsets from -2 to 7. The
            // update below uses 9, which is later than any of these.
            std::optional<qint64> at;
            if (random.bounded(5) != 0)
                at = random.bounded(10) - 2;
            const QString title = QStringLiteral("d%1").arg(step);
            // The lambda searches the model as it is at the moment of the call. Its iterator must
            // be used before the model changes, since appending or removing may invalidate it.
            const auto modelFind = [&](qint64 wanted) {
                return std::find_if(model.begin(), model.end(), [&](const auto &d) { return d.id() == wanted; });
            };
            if (op < 55) {
                const MessengerDialog dialog = plainDialog(id, at, random.bounded(4), title);
                list.upsert(dialog);
                const auto it = modelFind(id);
                if (it != model.end())
                    *it = dialog;
                else
                    model.append(dialog);
            } else if (op < 80) {
                // The update moves the dialog to second 9, ahead of those with drawn times but
                // behind dialogs already at second 9, as ties keep their order. The callback
                // returns a changed copy and leaves the dialog it receives alone.
                const bool listed = list.update(id, [](const MessengerDialog &d) {
                    return d.copyWith(
                        {.lastMessageAt = messengerBaseTime().addSecs(9), .unreadCount = d.unreadCount() + 1});
                });
                const auto it = modelFind(id);
                // The return value must say whether the id was listed. For an unknown id the model
                // stays unchanged, so the comparison below also proves that update adds nothing.
                QCOMPARE(listed, it != model.end());
                if (it != model.end())
                    *it = it->copyWith(
                        {.lastMessageAt = messengerBaseTime().addSecs(9), .unreadCount = it->unreadCount() + 1});
            } else if (op < 95) {
                list.remove(id);
                model.removeIf([&](const MessengerDialog &d) { return d.id() == id; });
            } else {
                QList<MessengerDialog> fresh;
                for (int i = random.bounded(10); i > 0; --i)
                    fresh.append(plainDialog(random.bounded(30) + 1, random.bounded(6), 1, title + QString::number(i)));
                list.assign(fresh);
                // The model is emptied before the loop because modelFind searches it for repeats:
                // the first dialog with an id is kept and later ones are skipped.
                model.clear();
                for (const MessengerDialog &d : fresh) {
                    if (modelFind(d.id()) == model.end())
                        model.append(d);
                }
            }
            // One sort after the branches covers all operations; after a removal it changes
            // nothing, because the rest is in order already.
            modelSortDialogs(model);
            QCOMPARE(describe(list.items()), describe(model));
            qint64 unread = 0;
            for (const MessengerDialog &d : model) {
                unread += d.unreadCount();
                QVERIFY(list.find(d.id()) && list.find(d.id())->title() == d.title());
            }
            // The total is compared with a fresh sum each step, so a count that is not corrected
            // when a dialog is replaced, removed or assigned shows up at once.
            QCOMPARE(list.unreadTotal(), unread);
        }
    }

    // A screen's copy of a list is a snapshot: later changes do not reach it.
    void heldListIsASnapshot()
    {
        MessengerMessageList list;
        list.assign({plainMessage("a", 1, "one"), plainMessage("b", 2, "two")});
        // The copy holds pointers, so the check below fails both if the list itself changes and if
        // a message behind a pointer is edited in place.
        const QList<MessengerMessagePtr> held = list.items();
        // This replaces "a" and moves it from second 1 to second 3, and the next call puts "c" in
        // front at second 0, so content, order and size all differ from the held copy.
        list.upsert(plainMessage("a", 3, "changed"), kOwnUserId);
        list.upsert(plainMessage("c", 0, "new"), kOwnUserId);
        QCOMPARE(describe(held),
                 describe(QList<MessengerMessage>{plainMessage("a", 1, "one"), plainMessage("b", 2, "two")}));
        QCOMPARE(list.items().size(), 3);
    }

    // Every member sees client message ids: one only finds one's own unsent
    // copy, and anything else is matched by its id or added.
    void clientIdFindsOnlyOwnUnsentCopies_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        // The expected texts list id and text in date order. The incoming message is at second 9,
        // later than the four held ones, so it comes last, and a replaced copy disappears from its
        // old place.
        const QString held = "a:peer b:mine p:sending f:lost";
        QTest::newRow("a peer reuses another member's client id") << "x"
                                                                  << "c-a"
                                                                  << "9" << held + " x:new";
        QTest::newRow("a peer reuses my delivered message's client id") << "x"
                                                                        << "c-b"
                                                                        << "8" << held + " x:new";
        QTest::newRow("my echo replaces my pending copy") << "x"
                                                          << "c-p" << kOwnUserId << "a:peer b:mine f:lost x:new";
        QTest::newRow("my echo replaces my failed copy") << "x"
                                                         << "c-f" << kOwnUserId << "a:peer b:mine p:sending x:new";
        // The copy is the player's own and still pending, so only the sender of the incoming
        // message prevents the match here.
        QTest::newRow("a peer reuses my pending copy's client id") << "x"
                                                                   << "c-p"
                                                                   << "8" << held + " x:new";
        QTest::newRow("an echo that names no sender replaces my pending copy")
            << "x"
            << "c-p" << QString() << "a:peer b:mine f:lost x:new";
        // An id match needs neither the same sender nor an unsent copy. Entry "a" is replaced and
        // moves from the front to the end, because its new date is second 9.
        QTest::newRow("same id still replaces") << "a"
                                                << "c-z"
                                                << "8"
                                                << "b:mine p:sending f:lost a:new";
    }
    void clientIdFindsOnlyOwnUnsentCopies()
    {
        QFETCH(QString, id);
        QFETCH(QString, clientId);
        QFETCH(QString, from);
        QFETCH(QString, expected);
        MessengerMessageList list;
        // The four entries cover one case each: a peer's message, an own delivered one, an own
        // pending one and an own failed one. Only the last two may be found by client id.
        list.assign({plainMessage("a", 1, "peer", QString("c-a"), "8"), plainMessage("b", 2, "mine", QString("c-b")),
                     plainMessage("p", 3, "sending", QString("c-p"), kOwnUserId, Sent::pending),
                     plainMessage("f", 4, "lost", QString("c-f"), kOwnUserId, Sent::failed)});
        list.upsert(plainMessage(id, 9, "new", clientId, from), kOwnUserId);
        QStringList shown;
        for (const MessengerMessagePtr &m : list.items())
            shown << m->id() + ":" + m->text();
        QCOMPARE(shown.join(' '), expected);
    }

    // A message the connection brings while the dialog's first page is on its
    // way joins the chat with that page, unread by nobody; also in the messenger window,
    // which opens its dialog by id before its list has landed.
    void messageArrivingWhileTheDialogOpensIsKept_data()
    {
        QTest::addColumn<bool>("inPage");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("byIdBeforeTheList");
        QTest::newRow("newer than the page") << false << false << false;
        QTest::newRow("newer than a page with more before it") << false << true << false;
        QTest::newRow("also in the page") << true << false << false;
        QTest::newRow("by id before the list") << false << false << true;
        QTest::newRow("by id before the list, more before the page") << false << true << true;
    }
    void messageArrivingWhileTheDialogOpensIsKept()
    {
        QFETCH(bool, inPage);
        QFETCH(bool, hasMore);
        QFETCH(bool, byIdBeforeTheList);
        MessengerRig rig;
        rig.serveList(MessengerJson::array({dialogJson(3, "Cid", 1000, 2)}));
        auto &messenger = rig.start(sampleUser(), !byIdBeforeTheList);
        MessengerJson page = MessengerJson::array({messageJson("a", 3, 500, "one"), messageJson("b", 3, 1000, "two")});
        const MessengerJson live = messageJson("live", 3, 4000, "just now");
        // With the live message in the page as well, it reaches the chat twice, and the expected
        // ids below still name it once.
        if (inPage)
            page.push_back(live);
        // The long delay keeps the page on its way while the live message is applied. If the page
        // landed first, the test would no longer cover the waiting.
        rig.backend.route(
            "POST", "/messenger",
            delayedJson(messengerList(MessengerJson::array({dialogJson(3, "Cid", 1000)}), page, hasMore), 1500));
        auto opening =
            byIdBeforeTheList ? messenger.openDialogById(3) : messenger.openDialog(*listedDialog(messenger, 3));
        // The opening request must have reached the backend before the frame is applied. The count
        // is 2 when the start has loaded the list already, and 1 when the opening request is the
        // first.
        QTRY_COMPARE(rig.backend.requestsTo("/messenger").size(), byIdBeforeTheList ? 1 : 2);
        // The frame is handed to the controller directly, so its timing does not depend on the
        // socket connection.
        messenger.applySocketFrame(frameText(messageFrame("message/notify", live)));
        // It waits for the page: before it, nothing tells where it lies in the history.
        QCOMPARE(messageIds(messenger), QStringList());
        awaitTask(std::move(opening));
        QCOMPARE(messageIds(messenger), (QStringList{"a", "b", "live"}));
        QCOMPARE(messenger.hasMoreMessages(), hasMore);
        // The list first gave this dialog 2 unread, and a newer message came in while it was
        // opening. Both count as read, and no notification is counted, because the dialog is the
        // one being opened.
        QCOMPARE(messenger.unreadCount(), 0);
        QCOMPARE(messenger.notificationCounter(), 0);
    }

    void refreshSortsListsAndOpenLoadsTheDialog()
    {
        MessengerRig rig;
        rig.serveList(MessengerJson::array({dialogJson(1, "Ann", 1000, 1), dialogJson(2, "Bob"),
                                            dialogJson(3, "Cid", 3000, 2), dialogJson(3, "Cid again", 9000)}));
        auto &messenger = rig.start();
        QCOMPARE(dialogIds(messenger), (QList<qint64>{3, 1, 2})); // no time sorts last; one entry per id
        // The first entry for id 3 wins although the second has the later time 9000. Its own time
        // 3000 is what puts it ahead of Ann at 1000.
        QCOMPARE(listedDialog(messenger, 3)->title(), QString("Cid"));
        QCOMPARE(messenger.unreadCount(), 3);
        QVERIFY(!messenger.loading());
        QCOMPARE(messenger.error(), std::nullopt);

        // The reply gives the messages newest first and still reports 2 unread for Cid, so the
        // checks below show that the controller sorts the page and keeps the open dialog read.
        rig.serveList(MessengerJson::array({dialogJson(1, "Ann", 1000, 1), dialogJson(3, "Cid", 3000, 2)}),
                      MessengerJson::array({messageJson("b", 3, 2000, "later"), messageJson("a", 3, 1000, "first")}),
                      true);
        rig.backend.clearRequests();
        QSignalSpy changes(&messenger, &MessengerController::changed);
        // Each change signal records the unread count of dialog 3 at that moment, or -1 if it is
        // not listed. The first value must already be 0, so the count is cleared before the first
        // signal goes out.
        QList<int> unreadAtChange;
        connect(&messenger, &MessengerController::changed, this, [&] {
            unreadAtChange << (listedDialog(messenger, 3) ? listedDialog(messenger, 3)->unreadCount() : -1);
        });
        awaitTask(messenger.openDialogById(3));
        QCOMPARE(messenger.activeDialogId(), qint64(3));
        QCOMPARE(messenger.activeDialog()->title(), QString("Cid"));
        QCOMPARE(messageIds(messenger), (QStringList{"a", "b"}));
        QVERIFY(messenger.hasMoreMessages());
        QCOMPARE(unreadAtChange.value(0), 0); // read from the moment it opens
        // Only Ann's 1 is left; the 2 that the reply repeats for the open dialog are not counted
        // again.
        QCOMPARE(messenger.unreadCount(), 1);
        // The list with the dialog's first page, then the read mark.
        QTRY_COMPARE(rig.backend.requests().size(), 2);
        QCOMPARE(rig.backend.requests()[0].path, QByteArray("/messenger"));
        QCOMPARE(rig.backend.requests()[0].json()["dialogId"], MessengerJson(3));
        QCOMPARE(rig.backend.requests()[0].json()["messagesLimit"], MessengerJson(50));
        QCOMPARE(rig.backend.requests()[1].path, QByteArray("/dialog/read"));

        // A list refresh keeps the open dialog as it is.
        rig.serveList(MessengerJson::array({dialogJson(7, "Dee", 8000)}));
        awaitTask(messenger.refresh());
        QCOMPARE(dialogIds(messenger), QList<qint64>{7});
        QCOMPARE(messenger.activeDialogId(), qint64(3));
        // The active id can outlive the list entry: dialog 3 is still open, but the new list has
        // only 7, so there is no dialog object to return. Callers must check the pointer even when
        // the id is not 0.
        QVERIFY(!messenger.activeDialog());
        QCOMPARE(messageIds(messenger), (QStringList{"a", "b"}));
        QVERIFY(messenger.hasMoreMessages());

        messenger.closeDialog();
        QCOMPARE(messenger.activeDialogId(), qint64(0));
        QVERIFY(messenger.messages().isEmpty());
        QVERIFY(!messenger.hasMoreMessages());
    }

    void unlistedDialogOpensFromTheReply()
    {
        MessengerRig rig;
        rig.serveList(MessengerJson::array({dialogJson(1, "Ann", 1000)}));
        auto &messenger = rig.start();
        rig.serveList(MessengerJson::array({dialogJson(1, "Ann", 1000)}),
                      MessengerJson::array({messageJson("x", 9, 5, "hey")}));
        awaitTask(messenger.openDialogById(9));
        QCOMPARE(messenger.activeDialogId(), qint64(9));
        // The reply brings messages for dialog 9 but no list entry for it, so the chat is open by
        // id with its messages and without a dialog object.
        QVERIFY(!messenger.activeDialog());
        QCOMPARE(messageIds(messenger), QStringList{"x"});
        QCOMPARE(rig.bodies("/messenger").last()["dialogId"], MessengerJson(9));
    }

    void failedRefreshKeepsTheList_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("shown") << false;
        QTest::newRow("silent") << true;
    }
    void failedRefreshKeepsTheList()
    {
        QFETCH(bool, silent);
        MessengerRig rig;
        rig.serveList(MessengerJson::array({dialogJson(1, "Ann", 1000)}));
        auto &messenger = rig.start();
        // The route is replaced only after the start, so there is a loaded list for the failure to
        // leave in place.
        rig.backend.route("POST", "/messenger", FakeReply::json(MessengerJson::object(), 503));
        QList<bool> loadingAtChange;
        connect(&messenger, &MessengerController::changed, this, [&] { loadingAtChange << messenger.loading(); });
        awaitTask(messenger.refresh(0, silent));
        QCOMPARE(dialogIds(messenger), QList<qint64>{1});
        // The error is set in the silent case too; silent only concerns the loading state.
        QCOMPARE(messenger.error(), QString("Messenger service returned HTTP 503."));
        QVERIFY(!messenger.loading());
        // A shown refresh signals twice, with loading on and then off. A silent one signals once,
        // at the end, and loading is never seen as true.
        QCOMPARE(loadingAtChange, silent ? QList<bool>{false} : (QList<bool>{true, false}));
    }

    void readMarks()
    {
        MessengerRig rig;
        rig.serveList(MessengerJson::array({dialogJson(1, "Ann", 1000, 4)}));
        auto &messenger = rig.start();
        rig.backend.clearRequests();
        QSignalSpy changes(&messenger, &MessengerController::changed);

        // Id 0 stands for no dialog, so marking it read must not signal a change.
        awaitTask(messenger.markDialogRead(0));
        QCOMPARE(changes.size(), 0);

        // An unlisted dialog changes nothing until the service returns it, then with no unread.
        rig.backend.route("POST", "/dialog/read", FakeReply::json({{"dialog", dialogJson(8, "Eve", 500, 3)}}));
        awaitTask(messenger.markDialogRead(8));
        // The returned dialog is added behind Ann because its time 500 is earlier than her 1000.
        // The service's 3 unread are overridden by 0, as the dialog has just been marked read.
        QCOMPARE(dialogIds(messenger), (QList<qint64>{1, 8}));
        QCOMPARE(listedDialog(messenger, 8)->unreadCount(), 0);

        // A failure is not reported and the local count stays 0.
        rig.backend.route("POST", "/dialog/read", FakeReply::json(MessengerJson::object(), 500));
        awaitTask(messenger.markDialogRead(1));
        QCOMPARE(listedDialog(messenger, 1)->unreadCount(), 0);
        QCOMPARE(messenger.error(), std::nullopt);

        // Marks asked for while one is on its way go out as one more when it lands.
        rig.backend.clearRequests();
        // The delay keeps the first mark on its way while the loop asks for three more. These
        // three are merged into a single request, which makes 2 in total instead of 4.
        rig.backend.route("POST", "/dialog/read", delayedJson(MessengerJson::object(), 200));
        for (int i = 0; i < 4; ++i)
            startGuarded(messenger.markDialogRead(1));
        QTRY_COMPARE(rig.backend.requestsTo("/dialog/read").size(), 2);
        // The second has landed; a round trip after it comes after anything it could still send.
        QTRY_COMPARE(rig.backend.activeRequests(), 0);
        awaitTask(messenger.refresh(0, true));
        QCOMPARE(rig.backend.requestsTo("/dialog/read").size(), 2);
    }

    void userSwitch_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<bool>("reconnects");
        // Id and token are those of the fixture's user, so only the login differs. The list, the
        // open chat and the connection must all survive that.
        QTest::newRow("new login only") << "7"
                                        << "tok" << false << false;
        // A token the service may have refused: the connection signs in again.
        QTest::newRow("new token") << "7"
                                   << "tok-2" << true << true;
        QTest::newRow("another account") << "8"
                                         << "tok-8" << true << true;
    }
    void userSwitch()
    {
        QFETCH(QString, userId);
        QFETCH(QString, token);
        QFETCH(bool, reloads);
        QFETCH(bool, reconnects);
        MessengerRig rig;
        rig.serveList(MessengerJson::array({dialogJson(1, "Ann", 1000)}),
                      MessengerJson::array({messageJson("a", 1, 5, "x")}));
        auto &messenger = rig.start();
        // A dialog with a message is open before the switch, so the test can tell whether the chat
        // is closed or kept.
        awaitTask(messenger.openDialogById(1));
        QVERIFY(rig.waitConnected());
        // The first sign-in frame must be in before the switch. Otherwise the later count of 2
        // could not be put down to a reconnect.
        QTRY_COMPARE(rig.backend.webSocketFrames().size(), 1);
        rig.backend.clearRequests();
        rig.serveList(MessengerJson::array({dialogJson(2, "Bob", 1000)}));

        QSignalSpy changes(&messenger, &MessengerController::changed);
        awaitTask(messenger.updateUser(sampleUser({.userId = userId, .login = "renamed", .accessToken = token})));
        // The new user data is taken over in each row, also where nothing is reloaded.
        QCOMPARE(messenger.user().login(), QString("renamed"));
        if (!reloads) {
            QCOMPARE(changes.size(), 0);
            QCOMPARE(dialogIds(messenger), QList<qint64>{1});
            QCOMPARE(messenger.activeDialogId(), qint64(1));
            QVERIFY(rig.backend.requests().isEmpty());
        } else {
            QCOMPARE(dialogIds(messenger), QList<qint64>{2});
            QCOMPARE(messenger.activeDialogId(), qint64(0));
            QVERIFY(messenger.messages().isEmpty());
            // The requests were cleared before the switch, so the first one in the list belongs to
            // it and must carry the new id and token.
            const MessengerJson body = rig.bodies("/messenger").value(0);
            QCOMPARE(body["userId"], MessengerJson(userId.toStdString()));
            QCOMPARE(body["accessToken"], MessengerJson(token.toStdString()));
        }
        if (reconnects) {
            // At once, authenticated as the new account.
            QTRY_COMPARE(rig.backend.webSocketFrames().size(), 2);
            const auto frame = MessengerJson::parse(rig.backend.webSocketFrames().last().toStdString());
            QCOMPARE(frame["userId"], MessengerJson(userId.toStdString()));
            QCOMPARE(frame["accessToken"], MessengerJson(token.toStdString()));
            QCOMPARE(rig.backend.webSocketAttempts().size(), 2);
            // The old connection must have ended, not just been joined by a second one.
            QTRY_VERIFY(rig.backend.webSocketAttempts().first().endedAtMs >= 0);
        } else {
            // Nothing signals that a reconnect did not happen, so the test waits a moment to let
            // an unwanted one show itself.
            QTest::qWait(100);
            QCOMPARE(rig.backend.webSocketFrames().size(), 1);
            QCOMPARE(rig.backend.webSocketAttempts().size(), 1);
        }
    }

    // A reply for the account signed in before a switch lands in no list.
    void repliesOfTheEarlierAccountAreDropped()
    {
        MessengerRig rig;
        auto &messenger = rig.start();
        // The route answers by the user id in the request: the earlier account gets dialog 1 after
        // 300 ms, the new one gets dialog 2 at once. The old reply therefore lands after the new
        // list and would overwrite it if it were applied.
        rig.backend.route("POST", "/messenger", [](const FakeRequest &request) {
            const bool earlier = request.json()["userId"] == MessengerJson("7");
            const auto list = messengerList(MessengerJson::array({dialogJson(earlier ? 1 : 2, "x", 1000)}),
                                            MessengerJson::array({messageJson("m", 1, 5, "old")}));
            return delayedJson(list, earlier ? 300 : 0);
        });
        auto earlier = messenger.refresh(1);
        // The count includes the load at the start, so 2 means that the earlier account's refresh
        // has reached the backend before the switch.
        QTRY_COMPARE(rig.backend.requestsTo("/messenger").size(), 2);
        awaitTask(messenger.updateUser(sampleUser({.userId = "8", .accessToken = "tok-8"})));
        awaitTask(std::move(earlier)); // its reply has landed
        QCOMPARE(dialogIds(messenger), QList<qint64>{2});
        QCOMPARE(messenger.activeDialogId(), qint64(0));
        QVERIFY(messenger.messages().isEmpty());
        // The dropped reply must not leave the loading state on either.
        QVERIFY(!messenger.loading());
    }

    // A late reply of an earlier open leaves alone what the player did since;
    // its dialog list still applies.
    void lateOpenReplyLeavesTheChatAlone_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<qint64>("open");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("closed") << "close" << qint64(0) << QStringList();
        QTest::newRow("other dialog opened") << "open 6" << qint64(6) << QStringList{"six"};
        QTest::newRow("dialog removed") << "removed" << qint64(0) << QStringList();
    }
    void lateOpenReplyLeavesTheChatAlone()
    {
        QFETCH(QString, then);
        QFETCH(qint64, open);
        QFETCH(QStringList, messages);
        MessengerRig rig;
        rig.serveList(MessengerJson::array({dialogJson(5, "Five", 1000), dialogJson(6, "Six", 2000)}));
        auto &messenger = rig.start();
        // The extra dialog in each reply shows which one was applied: 9 comes only with the slow
        // reply for dialog 5, and 8 with the quick one for any other id.
        rig.backend.route("POST", "/messenger", [](const FakeRequest &request) {
            const qint64 id = request.json()["dialogId"].get<qint64>();
            const auto list =
                messengerList(MessengerJson::array({dialogJson(5, "Five", 1000), dialogJson(6, "Six", 2000),
                                                    dialogJson(id == 5 ? 9 : 8, "x")}),
                              MessengerJson::array({messageJson(id == 5 ? "five" : "six", id, 5, "m")}), true);
            return delayedJson(list, id == 5 ? 300 : 0);
        });
        // The open is started without waiting for it, so the player's next action falls within the
        // 300 ms before its reply.
        startGuarded(messenger.openDialogById(5));
        QTRY_COMPARE(rig.backend.requestsTo("/messenger").size(), 2);
        if (then == "close")
            messenger.closeDialog();
        else if (then == "open 6")
            awaitTask(messenger.openDialogById(6));
        else
            messenger.applySocketFrame(frameText({{"type", "dialog/removed"}, {"dialogId", 5}}));
        // Waiting for dialog 9 makes sure the late reply has been handled; checked earlier, the
        // chat would look untouched simply because nothing had arrived yet.
        QTRY_COMPARE_WITH_TIMEOUT(dialogIds(messenger).contains(9), true, 3000); // the late list applied
        QCOMPARE(messenger.activeDialogId(), open);
        QCOMPARE(messageIds(messenger), messages);
        // Each reply reports more messages, so the flag may be on only where dialog 6 is open. In
        // the other rows a value of true would come from the late reply.
        QCOMPARE(messenger.hasMoreMessages(), open != 0);
    }

    void disposeDuringARequest()
    {
        MessengerRig rig;
        rig.serveList(MessengerJson::array({dialogJson(1, "Ann", 1000)}));
        auto &messenger = rig.start();
        QVERIFY(rig.waitConnected());
        rig.backend.route("POST", "/messenger",
                          delayedJson(messengerList(MessengerJson::array({dialogJson(2, "Bob", 1000)})), 200));
        QSignalSpy changes(&messenger, &MessengerController::changed);
        auto refreshing = messenger.refresh();
        // The refresh signals its loading state before the call returns. The count must still be 1
        // after the reply has landed, so nothing is signalled after dispose.
        QCOMPARE(changes.size(), 1);
        messenger.dispose();
        QTRY_COMPARE(rig.backend.webSocketClientCount(), 0);
        awaitTask(std::move(refreshing)); // its reply has landed
        QVERIFY(!messenger.connection().isReconnectPending());
        QCOMPARE(changes.size(), 1);
        // The reply held Bob, so the unchanged list shows that a result landing after dispose is
        // dropped.
        QCOMPARE(dialogIds(messenger), QList<qint64>{1});
        QCOMPARE(rig.backend.webSocketAttempts().size(), 1); // no reconnect after dispose
        // Refreshes do nothing any more.
        awaitTask(messenger.refresh());
        // The two requests are the load at the start and the refresh that was running during
        // dispose; the refresh after it sent none.
        QCOMPARE(rig.backend.requestsTo("/messenger").size(), 2);
        // Freed once the last running operation has ended.
        QPointer<MessengerController> gone(&messenger);
        // The reference to the controller dangles after this line, so this has to stay the last
        // step. The QPointer turns null when the object is destroyed, and it would stay set if an
        // unfinished operation still kept the controller alive.
        rig.controller.reset();
        QVERIFY(gone.isNull());
    }

    void unreadCountOfAnEmptyListIsZero()
    {
        MessengerRig rig;
        auto &messenger = rig.start();
        QVERIFY(messenger.dialogs().isEmpty());
        QCOMPARE(messenger.unreadCount(), 0);
    }
};

// The guiless main provides the core application and event loop that the waits, timers and network
// calls need, without a display.
QTEST_GUILESS_MAIN(MessengerControllerTest)
#include "test_messenger_controller.moc"
