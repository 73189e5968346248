// The open chat's window, walked at random against a model of the service's
// history: live messages, floods past the queue bound (dropped frames), lost
// connections, the player's own sends with the echo before or after the reply,
// edits, deletes and pins of held and unheld messages (some aimed at what a
// page on its way holds), pages back and latest pages that are slow, fail,
// come late or hold more than asked, refresh pages of the held rows after a
// drop (slow, failing, late, after close and switch), the reader scrolling up
// and back, close and reopen. The driver does what the controller does with
// each event. After every step the rows are an unbroken, ordered run of the
// history, the chat says it is complete only when it holds the first message,
// a message reported shown is held, and a row a refresh page has passed reads
// as the history has it. At the end, the sweep run out while still scrolled up
// leaves no held row stale (the newest aside), and back at the end the newest
// message shows and paging back passes every message once, as the service now
// has it.
//
// A failing seed prints its steps. By hand, longer:
//   VELMORO_CHAT_WALK_SEEDS=2000 VELMORO_CHAT_WALK_STEPS=6000 test_messenger_open_chat
#include "walk_setting.h"

#include "core/state/messenger_open_chat.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <optional>

using namespace velmoro;
using velmoro::testing::walkSetting;

namespace {

constexpr qsizetype kBound = 12;
constexpr int kPage = 5;
const QString kOwnUser = QStringLiteral("7");

QDateTime walkTime(qint64 at)
{
    return QDateTime(QDate(2026, 12, 15), QTime(12, 0)).addMSecs(at);
}

struct ServiceMessage {
    QString id;
    qint64 at = 0;
    QString userId;
    QString text;
    bool deleted = false;
    bool pinned = false;
    std::optional<QString> clientId;
    // A change to it was never told to the window while the connection was
    // down or the chat closed: nothing makes up for it but a page that holds it.
    bool changeMissed = false;
    // The window was told of its last change, or a refresh page brought it as
    // it now is, and no change was lost since: held, it reads as it now is.
    bool known = false;

    bool sameAs(const MessengerMessage &row) const
    {
        return row.text() == text && row.deleted() == deleted && row.pinned() == pinned;
    }

    MessengerMessage value() const
    {
        MessengerMessage::Fields fields;
        fields.id = id;
        fields.dialogId = 3;
        fields.userId = userId;
        fields.text = text;
        fields.date = walkTime(at);
        fields.clientMessageId = clientId;
        fields.deleted = deleted;
        fields.pinned = pinned;
        return MessengerMessage(std::move(fields));
    }
};

struct Page {
    QList<MessengerMessage> messages;
    bool hasMore = false;
};

struct Walk {
    explicit Walk(quint32 seed, bool stormy = false, bool aimed = false)
        : rng(seed)
        , stormy(stormy)
        , aimed(aimed)
    {
        chat.setOwnUserId(kOwnUser);
    }

    QRandomGenerator rng;
    // Floods and scroll-ups far more often: the held rows' refresh keeps restarting.
    bool stormy = false;
    // Changes aimed at messages a page on its way holds, as it was made.
    bool aimed = false;
    QStringList steps;
    QString failure;
    QList<ServiceMessage> history;
    QHash<QString, qsizetype> historyIndex;
    qint64 clock = 1000;
    int made = 0;
    MessengerOpenChat chat{kBound};
    bool open = true;
    bool loaded = true;
    bool connected = true;
    quint64 opening = 1;

    struct Latest {
        quint64 opening = 0;
        std::optional<MessengerChatGap> gap;
        std::optional<Page> made; // none: the service makes it when it answers
        bool opensChat = false;
    };
    std::optional<Latest> latest; // the catch-up in flight
    bool again = false;           // asked for once more meanwhile
    bool retryDue = false;        // a failed round waits for its retry
    std::optional<Latest> openingPage;
    // The landed opening page that no sign-in has checked yet, by its newest message.
    std::optional<ServiceMessage> uncheckedNewest;
    bool openingLanded = false;
    bool signInWaits = false;
    struct Older {
        quint64 opening = 0;
        QString beforeId;
        std::optional<Page> made;
        MessengerChatMark mark;
    };
    std::optional<Older> older;
    struct Send {
        quint64 opening = 0;
        MessengerMessage pending;
        std::optional<ServiceMessage> stored;
        bool echoed = false;
    };
    QList<Send> sends;
    struct Refresh {
        quint64 opening = 0;
        MessengerRefreshAsk ask;
        std::optional<Page> made;
    };
    std::optional<Refresh> refreshing; // one on its way, for whichever chat

    int chance(int percent) { return int(rng.bounded(100)) < percent; }
    qsizetype index(qsizetype count) { return qsizetype(rng.bounded(quint32(count))); }

    Page latestPage(bool longer) const
    {
        // A longer one: a service that ignores the page size, far past the bound.
        const qsizetype from = std::max<qsizetype>(0, history.size() - (longer ? 4 * kBound : kPage));
        Page page;
        for (qsizetype i = from; i < history.size(); ++i)
            page.messages.append(history.at(i).value());
        page.hasMore = from > 0;
        return page;
    }
    Page pageBefore(const QString &id) const
    {
        const qsizetype end = historyIndex.value(id, history.size());
        const qsizetype from = std::max<qsizetype>(0, end - kPage);
        Page page;
        for (qsizetype i = from; i < end; ++i)
            page.messages.append(history.at(i).value());
        page.hasMore = from > 0;
        return page;
    }

    ServiceMessage &newMessage(const QString &userId, std::optional<QString> clientId = std::nullopt)
    {
        clock += 1 + qint64(rng.bounded(3));
        ServiceMessage message{
            QStringLiteral("m%1").arg(made++), clock, userId, QStringLiteral("hi"), false, false, std::move(clientId)};
        historyIndex.insert(message.id, history.size());
        history.append(message);
        return history.last();
    }

    // A frame of the live connection, when it is up and the chat open.
    void tell(const ServiceMessage &message)
    {
        if (!connected || !open)
            return;
        const MessengerMessage value = message.value();
        if (chat.addLive(value) && !chat.find(value.id()))
            failure = QStringLiteral("%1 reported shown, not held").arg(value.id());
    }

    void askCatchUp()
    {
        if (!connected)
            return;
        if (latest) {
            again = true;
            return;
        }
        retryDue = false;
        if (!open)
            return;
        const std::optional<MessengerChatGap> gap = chat.takeGap();
        // An opening page on its way, or landed and unchecked, stands in for
        // the chat when nothing is missed: the list tells whether it lacks any.
        if (!gap && openingPage) {
            signInWaits = true;
            return;
        }
        if (!gap && openingLanded) {
            checkOpeningPage();
            return;
        }
        latest = Latest{opening, gap, chance(50) ? std::optional<Page>(latestPage(chance(10))) : std::nullopt};
    }

    void checkOpeningPage()
    {
        const bool lacks = !history.isEmpty() && (!uncheckedNewest || history.last().at > uncheckedNewest->at);
        openingLanded = false;
        signInWaits = false;
        if (lacks)
            chat.keepGap(uncheckedNewest ? MessengerChatGap{uncheckedNewest->id, walkTime(uncheckedNewest->at)}
                                         : MessengerChatGap{});
        chat.signInChecked();
        if (lacks)
            askCatchUp();
    }

    void landLatest(bool mayFail)
    {
        const Latest round = *std::exchange(latest, std::nullopt);
        const bool current = open && round.opening == opening;
        if (mayFail && chance(25)) {
            if (current) {
                chat.keepGap(round.gap.value_or(chat.afterNewest()));
                chat.markOlderToLoad();
                retryDue = true;
            }
        } else if (current) {
            const Page page = round.made.value_or(latestPage(chance(10)));
            chat.addLatestPage(page.messages, page.hasMore, round.gap);
            chat.signInChecked();
            loaded = true;
            again = again || bool(chat.gap());
            askRefresh();
        }
        if (std::exchange(again, false))
            askCatchUp();
    }

    void landOpening(bool mayFail)
    {
        const Latest page = *std::exchange(openingPage, std::nullopt);
        if (page.opening != opening || !open)
            return;
        if (mayFail && chance(20)) {
            // A sign-in that relied on it asks for the chat; else the next sign-in does, or the player opens it again.
            if (std::exchange(signInWaits, false))
                askCatchUp();
            return;
        }
        const Page made = page.made.value_or(latestPage(chance(10)));
        chat.open(made.messages, made.hasMore);
        loaded = true;
        uncheckedNewest.reset();
        for (const MessengerMessage &message : made.messages)
            uncheckedNewest = ServiceMessage{message.id(), walkTime(0).msecsTo(message.date())};
        openingLanded = true;
        if (signInWaits)
            checkOpeningPage();
    }

    void landOlder(bool mayFail)
    {
        const Older request = *std::exchange(older, std::nullopt);
        if (mayFail && chance(20))
            return;
        if (request.opening != opening || !open)
            return;
        const Page page = request.made.value_or(pageBefore(request.beforeId));
        chat.addOlderPage(request.beforeId, page.messages, page.hasMore, request.mark);
    }

    void serveSend(qsizetype at, bool mayFail)
    {
        Send &send = sends[at];
        if (!send.stored) {
            if (mayFail && chance(15)) {
                const bool current = open && send.opening == opening;
                if (current && !chat.wasDelivered(send.pending.id()))
                    chat.addUnsent(send.pending.copyWith());
                sends.removeAt(at);
                return;
            }
            send.stored = newMessage(kOwnUser, send.pending.id());
            if (chance(50)) {
                tell(*send.stored); // the echo before the reply
                send.echoed = true;
                return;
            }
        }
        const Send done = sends.takeAt(at);
        if (open && done.opening == opening)
            chat.delivered(done.pending.id(), done.stored->value());
        if (!done.echoed)
            tell(*done.stored);
    }

    // A message to change: mostly one the window holds, where a lost change shows.
    ServiceMessage &target()
    {
        if (aimed && chance(40)) {
            const qsizetype end = older ? historyIndex.value(older->beforeId, 0) : history.size();
            if (end > 0 && (older || latest))
                return history[end - 1 - index(std::min<qsizetype>(end, kPage))];
        }
        const QList<MessengerMessagePtr> &rows = chat.rows();
        if (!rows.isEmpty() && chance(60)) {
            const auto held = historyIndex.constFind(rows.at(index(rows.size()))->id());
            if (held != historyIndex.cend())
                return history[*held];
        }
        return history[index(history.size())];
    }

    void alter(ServiceMessage &target)
    {
        switch (rng.bounded(3)) {
        case 0:
            target.text = QStringLiteral("edit %1").arg(made++);
            break;
        case 1:
            target.deleted = true;
            break;
        default:
            target.pinned = !target.pinned;
        }
    }

    // A change the window was never told: dropped with the frames, or missed offline.
    void lose(ServiceMessage &target, bool offline)
    {
        target.changeMissed = target.changeMissed || offline;
        target.known = false;
    }

    // What the controller does when a refresh page is due: one on its way at a time.
    void askRefresh()
    {
        if (refreshing || !open)
            return;
        if (const std::optional<MessengerRefreshAsk> ask = chat.takeRefreshAsk()) {
            refreshing =
                Refresh{opening, *ask, chance(50) ? std::optional<Page>(pageBefore(ask->beforeId)) : std::nullopt};
            steps.last() += QStringLiteral(" (asks before %1%2)")
                                .arg(ask->beforeId, refreshing->made ? QStringLiteral(", made now") : QString());
        }
    }

    void landRefresh(bool mayFail)
    {
        const Refresh request = *std::exchange(refreshing, std::nullopt);
        // The next page is often due before anything else happens.
        const auto next = qScopeGuard([this] {
            if (chance(60))
                askRefresh();
        });
        if ((mayFail && chance(20)) || request.opening != opening || !open) {
            chat.refreshPageFailed(request.ask);
            return;
        }
        const Page page = request.made.value_or(pageBefore(request.ask.beforeId));
        chat.addRefreshPage(request.ask, page.messages, page.hasMore);
        for (const MessengerMessage &message : page.messages) {
            ServiceMessage &now = history[historyIndex.value(message.id())];
            const MessengerMessagePtr row = chat.find(message.id());
            // Applied, or kept as told since the page was asked (then it waits for the next).
            if (row && !row->pending() && !row->failed() && now.sameAs(message) && now.sameAs(*row)) {
                now.known = true;
                now.changeMissed = false;
            }
        }
    }

    void change()
    {
        if (history.isEmpty())
            return;
        ServiceMessage &target = this->target();
        alter(target);
        if (connected && open) {
            chat.applyChange(target.value());
            target.known = true;
        } else {
            lose(target, true);
        }
        steps.last() += QStringLiteral(" %1").arg(target.id);
    }

    void flood()
    {
        const int count = 1 + int(rng.bounded(quint32(3 * kBound)));
        for (int i = 0; i < count; ++i) {
            if (chance(15) && !history.isEmpty()) {
                ServiceMessage &changed = target();
                alter(changed);
                lose(changed, !connected || !open);
            }
            newMessage(QStringLiteral("8"));
        }
        steps.last() += QStringLiteral(" %1").arg(count);
        if (!connected || !open)
            return;
        chat.holdNewer();
        chat.noteGap(true);
        askCatchUp();
    }

    void emptyChat()
    {
        ++opening;
        chat.clear();
        openingPage.reset();
        openingLanded = false;
        signInWaits = false;
        // Opened while the connection is down: the next sign-in tells whether the page lacks any.
        if (!connected)
            chat.awaitSignIn();
    }

    void reopen()
    {
        emptyChat();
        open = true;
        loaded = false;
        openingPage =
            Latest{opening, std::nullopt, chance(50) ? std::optional<Page>(latestPage(chance(10))) : std::nullopt};
    }

    // The extra steps of a stormy walk; false when it takes none this time.
    bool stormStep()
    {
        const int pick = int(rng.bounded(100));
        if (pick < 4) {
            steps << QStringLiteral("flood");
            flood();
        } else if (pick < 10) {
            steps << QStringLiteral("scroll up");
            scrollUp();
        } else if (pick < 18) {
            steps << QStringLiteral("land latest");
            if (latest)
                landLatest(true);
        } else if (pick < 30) {
            steps << QStringLiteral("land refresh");
            if (refreshing)
                landRefresh(true);
        } else if (pick < 31) {
            steps << QStringLiteral("sweep out");
            sweepOut();
        } else {
            return false;
        }
        return true;
    }

    void scrollUp()
    {
        if (!chat.rows().isEmpty() && chance(80)) {
            const QString inView = chat.rows().at(index(chat.rows().size()))->id();
            chat.setRowInView(inView);
            steps.last() += QStringLiteral(" to %1").arg(inView);
        }
        chat.setFollows(false);
        askRefresh();
    }

    void step()
    {
        if (stormy && stormStep())
            return;
        const int pick = int(rng.bounded(100));
        if (pick < 22) {
            steps << QStringLiteral("live");
            tell(newMessage(QStringLiteral("8")));
        } else if (pick < 26) {
            steps << QStringLiteral("flood");
            flood();
        } else if (pick < 29) {
            steps << QStringLiteral("disconnect");
            if (connected && open)
                chat.noteGap(false);
            connected = false;
        } else if (pick < 33) {
            steps << QStringLiteral("reconnect");
            if (!connected) {
                connected = true;
                askCatchUp();
            }
        } else if (pick < 40) {
            steps << QStringLiteral("change");
            change();
        } else if (pick < 45) {
            steps << QStringLiteral("send");
            if (open) {
                const QString clientId = QStringLiteral("c%1").arg(made++);
                MessengerMessage::Fields fields;
                fields.id = clientId;
                fields.dialogId = 3;
                fields.userId = kOwnUser;
                fields.text = QStringLiteral("mine");
                fields.date = walkTime(clock + 1);
                fields.clientMessageId = clientId;
                fields.pending = true;
                MessengerMessage pending(std::move(fields));
                chat.addUnsent(pending);
                sends.append(Send{opening, pending});
                if (chat.setFollows(true))
                    askCatchUp();
            }
        } else if (pick < 52) {
            steps << QStringLiteral("serve send");
            if (!sends.isEmpty())
                serveSend(index(sends.size()), true);
        } else if (pick < 58) {
            steps << QStringLiteral("page back");
            const std::optional<QString> oldest = chat.oldestDeliveredId();
            if (open && loaded && !older && chat.olderToLoad() && oldest)
                older = Older{opening, *oldest, chance(50) ? std::optional<Page>(pageBefore(*oldest)) : std::nullopt,
                              chat.mark()};
        } else if (pick < 64) {
            steps << QStringLiteral("land page back");
            if (older)
                landOlder(true);
        } else if (pick < 72) {
            steps << QStringLiteral("land latest");
            if (latest)
                landLatest(true);
        } else if (pick < 75) {
            steps << QStringLiteral("retry");
            if (retryDue)
                askCatchUp();
        } else if (pick < 79) {
            steps << QStringLiteral("scroll up");
            scrollUp();
        } else if (pick < 81) {
            steps << QStringLiteral("refresh due");
            askRefresh();
        } else if (pick < 84) {
            steps << QStringLiteral("land refresh");
            if (refreshing)
                landRefresh(true);
        } else if (pick < 87) {
            steps << QStringLiteral("back at the end");
            if (chat.setFollows(true) && open)
                askCatchUp();
        } else if (pick < 90) {
            steps << QStringLiteral("close");
            emptyChat();
            open = false;
        } else if (pick < 94) {
            steps << QStringLiteral("open");
            if (!open || chance(30))
                reopen();
        } else {
            steps << QStringLiteral("land opening");
            if (openingPage)
                landOpening(true);
        }
    }

    // What the window holds, for the steps a failing seed prints.
    QString state() const
    {
        QStringList rows;
        for (const MessengerMessagePtr &row : chat.rows())
            rows << (row->pending()  ? QStringLiteral("~")
                     : row->failed() ? QStringLiteral("!")
                                     : QString())
                        + row->id();
        const auto &gap = chat.gap();
        return QStringLiteral("   [%1]%2%3%4%5%6%7")
            .arg(rows.join(' '), chat.olderToLoad() ? QStringLiteral(" older") : QString(),
                 chat.newerToLoad() ? QStringLiteral(" newer") : QString(),
                 chat.follows() ? QString() : QStringLiteral(" up"),
                 chat.refreshOwed() ? QStringLiteral(" refresh owed") : QString(),
                 gap ? QStringLiteral(" gap after %1%2")
                           .arg(gap->afterId.value_or(QStringLiteral("-")),
                                gap->anywhere ? QStringLiteral(" anywhere") : QString())
                     : QString(),
                 connected ? QString() : QStringLiteral(" offline"));
    }

    // The rows shown are an unbroken, ordered run of the history; complete only with the first message.
    void check()
    {
        if (!failure.isEmpty() || !open || !loaded)
            return;
        QStringList delivered;
        for (const MessengerMessagePtr &row : chat.rows()) {
            if (!row->pending() && !row->failed())
                delivered << row->id();
        }
        const qsizetype at = delivered.isEmpty() ? -1 : historyIndex.value(delivered.first(), -1);
        if (!delivered.isEmpty() && at < 0) {
            failure = QStringLiteral("%1 held but not in the history").arg(delivered.first());
            return;
        }
        for (qsizetype k = 0; k < delivered.size(); ++k) {
            if (at + k >= history.size() || history.at(at + k).id != delivered.at(k)) {
                failure = QStringLiteral("a gap before %1 (held: %2)")
                              .arg(delivered.at(k), delivered.mid(std::max<qsizetype>(0, k - 3), 6).join(' '));
                return;
            }
        }
        for (const MessengerMessagePtr &row : chat.rows()) {
            const auto at = historyIndex.constFind(row->id());
            if (at == historyIndex.cend() || row->pending() || row->failed())
                continue;
            const ServiceMessage &message = history.at(*at);
            if (message.known && !message.sameAs(*row)) {
                failure = QStringLiteral("%1 told or refreshed, then stale: %2%3%4 for %5%6%7")
                              .arg(row->id(), row->text(), row->deleted() ? QStringLiteral(" deleted") : QString(),
                                   row->pinned() ? QStringLiteral(" pinned") : QString(), message.text,
                                   message.deleted ? QStringLiteral(" deleted") : QString(),
                                   message.pinned ? QStringLiteral(" pinned") : QString());
                return;
            }
        }
        // An empty run that may lack newer messages lacks them at its newer end.
        const bool lacksOnlyNewer = delivered.isEmpty() && chat.mayLackNewer();
        if (!chat.olderToLoad() && !history.isEmpty() && !lacksOnlyNewer && (delivered.isEmpty() || at != 0))
            failure = QStringLiteral("complete without the first message (held: %1)").arg(delivered.join(' '));
    }

    // Back at the end, every reply answered: the newest message shows, and
    // paging back passes every message once, as the service now has it.
    void finish()
    {
        steps << QStringLiteral("sweep out");
        sweepOut();
        check();
        if (!failure.isEmpty())
            return;
        steps << QStringLiteral("finish");
        const bool signsIn = !connected;
        connected = true;
        while (!sends.isEmpty())
            serveSend(0, false);
        // A chat whose first page failed is opened again by the player.
        if (!open || (!loaded && !openingPage))
            reopen();
        if (signsIn)
            askCatchUp();
        if (openingPage)
            landOpening(false);
        if (chat.setFollows(true) || chat.gap())
            askCatchUp();
        for (int round = 0; latest && round < 20; ++round)
            landLatest(false);
        if (older)
            landOlder(false);
        check();
        if (!failure.isEmpty())
            return;
        const auto newestShown = [this] {
            return history.isEmpty() || (!chat.rows().isEmpty() && chat.find(history.last().id));
        };
        if (!newestShown()) {
            failure = QStringLiteral("the newest message is not shown back at the end");
            return;
        }
        for (std::optional<QString> last; chat.olderToLoad();) {
            const std::optional<QString> oldest = chat.oldestDeliveredId();
            if (!oldest || oldest == last)
                break;
            last = oldest;
            const Page before = pageBefore(*oldest);
            chat.addOlderPage(*oldest, before.messages, before.hasMore, chat.mark());
        }
        QStringList shown;
        for (const MessengerMessagePtr &row : chat.rows()) {
            // A failed copy stays until the chat is opened again.
            if (row->pending()) {
                failure = QStringLiteral("%1 still pending after every reply").arg(row->id());
                return;
            }
            if (!row->failed())
                shown << row->id();
        }
        QStringList ids;
        for (const ServiceMessage &message : history)
            ids << message.id;
        if (shown != ids) {
            qsizetype at = 0;
            while (at < shown.size() && at < ids.size() && shown.at(at) == ids.at(at))
                ++at;
            failure = QStringLiteral("paged back %1 of %2 messages, first apart at %3: %4 for %5")
                          .arg(shown.size())
                          .arg(ids.size())
                          .arg(at)
                          .arg(shown.value(at), ids.value(at));
            return;
        }
        // Only what was missed offline may still be stale: dropped frames were made up for.
        for (const ServiceMessage &message : history) {
            if (!message.changeMissed && !message.sameAs(*chat.find(message.id))) {
                failure = QStringLiteral("%1 not as the service has it").arg(message.id);
                return;
            }
        }
    }

    // Still scrolled up, every round answered and the refresh run out: no
    // held row is stale but the newest (no page back reaches it) and those
    // missed offline.
    void sweepOut()
    {
        if (!open || !loaded || chat.follows())
            return;
        if (!connected) {
            connected = true; // and signs in
            askCatchUp();
        }
        if (openingPage)
            landOpening(false);
        if (retryDue || chat.gap())
            askCatchUp();
        for (int round = 0; latest && round < 20; ++round)
            landLatest(false);
        for (int page = 0; page < 400; ++page) {
            askRefresh();
            if (!refreshing)
                break;
            landRefresh(false);
        }
        if (chat.refreshOwed()) {
            failure = QStringLiteral("the refresh never ran out");
            return;
        }
        const QList<MessengerMessagePtr> &rows = chat.rows();
        const auto newest = std::find_if(rows.crbegin(), rows.crend(), [](const MessengerMessagePtr &row) {
            return !row->pending() && !row->failed();
        });
        for (const MessengerMessagePtr &row : rows) {
            if (row->pending() || row->failed() || row == *newest)
                continue;
            const ServiceMessage &message = history.at(historyIndex.value(row->id()));
            if (!message.changeMissed && !message.sameAs(*row)) {
                failure = QStringLiteral("%1 stale after the refresh").arg(row->id());
                return;
            }
        }
    }
};

} // namespace

class MessengerOpenChatTest : public QObject {
    Q_OBJECT
private slots:
    void randomWalkKeepsTheRunWhole_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("seeds");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("stormy");
        QTest::addColumn<bool>("aimed");
        const int first = walkSetting("VELMORO_CHAT_WALK_FIRST_SEED", 1);
        const int seeds = walkSetting("VELMORO_CHAT_WALK_SEEDS", 24);
        const int length = walkSetting("VELMORO_CHAT_WALK_STEPS", 1500);
        QTest::newRow("seeds") << first << seeds << length << false << false;
        QTest::newRow("stormy seeds") << first << seeds << length << true << false;
        QTest::newRow("aimed seeds") << first << seeds << length << false << true;
        // Walks that once broke the run, as far as they took to.
        QTest::newRow("more unsent copies than the bound") << 20793 << 1 << 258 << false << false;
        QTest::newRow("a latest page asked past a row let go since") << 42 << 1 << 3058 << false << false;
        QTest::newRow("a latest page made before a change told since") << 1000 << 1 << 2572 << true << false;
        QTest::newRow("a send's reply after its echo and a pin") << 291 << 1 << 50 << true << false;
        QTest::newRow("an opening page landing after later pages") << 1061 << 1 << 2500 << true << false;
        QTest::newRow("a latest page made before a change told to a row let go since")
            << 50832 << 1 << 5000 << true << false;
        QTest::newRow("a latest page made before a change told to a row not held") << 51341 << 1 << 18 << true << false;
        QTest::newRow("a change told to a copy kept aside") << 159 << 1 << 40 << false << false;
        QTest::newRow("a page back made before changes told past the bound") << 215 << 1 << 450 << true << false;
        QTest::newRow("rows kept past a page that replaced the run") << 51 << 1 << 1500 << false << true;
        QTest::newRow("an opening page asked before a drop") << 61663 << 1 << 200 << true << false;
        QTest::newRow("a refresh page made before a change told to a row not held")
            << 71455 << 1 << 2900 << false << true;
        QTest::newRow("a sweep begun again with the newest row in view") << 81006 << 1 << 140 << true << false;
        QTest::newRow("a page back made before a change told to a held row let go since")
            << 80126 << 1 << 3250 << false << false;
        QTest::newRow("a change told to the player's own message before its reply")
            << 93001 << 1 << 1540 << false << true;
    }

    void randomWalkKeepsTheRunWhole()
    {
        QFETCH(int, first);
        QFETCH(int, seeds);
        QFETCH(int, length);
        QFETCH(bool, stormy);
        QFETCH(bool, aimed);
        for (int seed = first; seed < first + seeds; ++seed) {
            Walk walk{quint32(seed), stormy, aimed};
            for (int i = 0; i < length && walk.failure.isEmpty(); ++i) {
                walk.step();
                walk.check();
                walk.steps.last() += walk.state();
            }
            if (walk.failure.isEmpty())
                walk.finish();
            if (!walk.failure.isEmpty()) {
                const QStringList last = walk.steps.mid(std::max<qsizetype>(0, walk.steps.size() - 80));
                QFAIL(qPrintable(QStringLiteral("seed %1, step %2: %3\nlast steps:\n  %4")
                                     .arg(seed)
                                     .arg(walk.steps.size())
                                     .arg(walk.failure, last.join(QStringLiteral("\n  ")))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(MessengerOpenChatTest)
#include "test_messenger_open_chat.moc"
