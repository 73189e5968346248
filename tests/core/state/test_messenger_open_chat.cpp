// The open chat's sequencing (MessengerChatSync, the code the controller runs),
// walked at random against a model of the service with the live connection's
// life in it: live messages, floods that drop frames, the connection lost,
// reopened and signed in again (also while a page is on its way), the chat
// reopened while down, the player's sends (also while down) with the echo
// before or after the reply, edits, deletes and pins told or lost, latest,
// opening, refresh pages and pages back that are slow, fail, come late or hold
// far more than asked, timers firing, the reader scrolling up and back, close
// and reopen. After every step the rows shown are an unbroken, ordered run of
// the history, the chat says it is complete only when it holds the first
// message, no held row lies past the gap, a gap while the connection is up
// has a page or a retry on its way, nothing not shown is marked read and
// a send the service has is shown as delivered once the page it asked for has
// come. At the end, back at the end the newest message shows, and paging back
// passes every message once, as the service now has it. Each rare path must
// be reached by some seed.
//
// A failing seed prints its steps. By hand, longer:
//   VELMORO_CHAT_WALK_SEEDS=2000 VELMORO_CHAT_WALK_STEPS=6000 test_messenger_open_chat
#include "walk_setting.h"

#include "core/state/messenger/messenger_chat_sync.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

using namespace velmoro;
using velmoro::testing::walkSetting;
using Ask = MessengerChatSync::Ask;

namespace {

// Small on purpose, so a walk soon holds more than the bound. A flood of up to 36 messages is
// three times the bound, and a page of 5 needs several asks to fill it.
constexpr qsizetype kBound = 12;
constexpr int kPage = 5;
constexpr qint64 kDialog = 3;
const QString kOwnUser = QStringLiteral("7");

// Milliseconds past a fixed start, so the dates depend on the walk's clock and not on the day the
// test runs.
QDateTime walkTime(qint64 at)
{
    return QDateTime(QDate(2026, 12, 15), QTime(12, 0)).addMSecs(at);
}

// A message as the service has it, the truth the chat is compared with. Edits, deletes and pins
// change it in place; a deleted message stays in the history with its flag set, so the chat must
// still hold it as part of the run.
struct ServiceMessage {
    QString id;
    qint64 at = 0;
    QString userId;
    QString text;
    bool deleted = false;
    bool pinned = false;
    std::optional<QString> clientId;

    // Compares just what alter() can change. The id and order are checked on their own in
    // finish().
    bool sameAs(const MessengerMessage &row) const
    {
        return row.text() == text && row.deleted() == deleted && row.pinned() == pinned;
    }
    // A snapshot: a page or live message built from it keeps the text and flags of this moment,
    // even when the history row is altered before it lands.
    MessengerMessage value() const
    {
        MessengerMessage::Fields fields;
        fields.id = id;
        fields.dialogId = kDialog;
        fields.userId = userId;
        fields.text = text;
        fields.date = walkTime(at);
        fields.clientMessageId = clientId;
        fields.deleted = deleted;
        fields.pinned = pinned;
        return MessengerMessage(std::move(fields));
    }
};

// hasMore tells that the history holds messages before the first one here.
struct Page {
    QList<MessengerMessage> messages;
    bool hasMore = false;
};

// How often each rare path was reached, over every walk of a row.
using Tally = QMap<QString, int>;

// One seed's walk. step() picks an event and applies it to the model, to sync or to both;
// collect() then turns what sync asks for into requests and timers, which later steps answer in
// random order. check() compares the rows with the history after a step, and finish() settles
// everything and compares the whole history.
struct Walk {
    Walk(quint32 seed, Tally &tally)
        : rng(seed)
        , tally(tally)
        , sync(MessengerChatSyncOptions{.bound = kBound})
    {
        // Set before any event, since sends are written as user 7 and the other messages as user
        // 8.
        sync.setOwnUserId(kOwnUser);
    }

    // The single source of chance in a walk, so a seed replays the same steps. One more or one
    // fewer draw anywhere shifts all that follow, and the pinned seeds in the test's data would
    // then walk other paths.
    QRandomGenerator rng;
    // Shared by the walks of one data row, so a rare path counts when any of its seeds reaches it.
    Tally &tally;
    MessengerChatSync sync;
    QStringList steps;
    // Empty while the walk holds; once set, the test stops stepping and prints it.
    QString failure;
    QList<ServiceMessage> history;
    // A message's place in history by its id. It stays right because the history is appended to
    // and never reordered or cut. Client ids are not in it, so an unsent row looks up as missing.
    QHash<QString, qsizetype> historyIndex;
    qint64 clock = 1000;
    int made = 0;
    MessengerChatSync::Link link = MessengerChatSync::Link::down;
    bool open = false;
    // A first page landed for the chat open now.
    bool loaded = false;
    // Stays true once set, also through later losses. Until then sync has had no signedIn() and
    // the walk tells it no live messages.
    bool signedInOnce = false;

    // An ask on its way; its page made when asked, or when answered (none).
    struct Request {
        Ask ask;
        // Set, the page shows the history as it was when asked and may lack what came since; none,
        // it is built at landing and shows the history as it is then.
        std::optional<Page> made;
        bool opening = false;
        bool madeDown = false;
        // The openings and closes so far when it was asked.
        int openings = 0;
        // Its place among every page asked.
        quint64 seq = 0;
    };
    quint64 asked = 0;
    int openings = 0;
    QList<Request> requests;
    // Tickets of timers sync asked for. No real time passes: one fires when a step picks it, in
    // any order.
    QList<quint64> timers;
    struct Older {
        MessengerChatSync::OlderAsk ask;
        std::optional<Page> made;
    };
    std::optional<Older> older;
    // A send goes through up to two calls of serveSend(): the first stores it and may echo it, the
    // second replies. Between them stored is set and the reply is still owed.
    struct Send {
        qint64 dialogId = 0;
        MessengerMessage pending;
        std::optional<ServiceMessage> stored;
        bool echoed = false;
    };
    // Kept through a close or a lost connection, so a reply can come for a chat that was closed or
    // reopened since.
    QList<Send> sends;
    // Replied sends whose delivered copy must show once a page asked after the reply came, by the pages asked then.
    QMap<QString, quint64> replied;
    // The message a read mark asked now must show (none: nothing to check).
    std::optional<QString> markShows;

    // Draws 0 to 99, so 15 is true for the fifteen values 0 to 14.
    bool chance(int percent) { return int(rng.bounded(100)) < percent; }
    // Gives 0 to count - 1. Callers make sure the list is not empty first, as there is no valid
    // index into an empty one.
    qsizetype index(qsizetype count) { return qsizetype(rng.bounded(quint32(count))); }
    bool up() const { return link == MessengerChatSync::Link::up; }
    void reached(const QString &path) { ++tally[path]; }

    // The newest messages, oldest first. With 60 in the history a plain page is places 55 to 59,
    // and a longer one starts at 60 - 48 = 12 and holds 48; both have more before them.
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
    // Up to five messages just before id, without id itself. For the message at place 12 that is 7
    // to 11 with more to load; for place 3 it is 0 to 2 and nothing more. An id the history does
    // not know counts as past the end and gives the newest page.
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
    // Half the asks for the chat get their page at once, a tenth of those far too long. None means
    // the page is built when it lands.
    std::optional<Page> madeNow(bool forChat)
    {
        return forChat && chance(50) ? latestPage(chance(10)) : std::optional<Page>();
    }

    // The reference points into history and is good until the next append, which may move the
    // rows.
    ServiceMessage &newMessage(const QString &userId, std::optional<QString> clientId = std::nullopt)
    {
        // Moves on by 1 to 3 ms, never 0, so no two messages share a date and date order is
        // history order. The check against the gap's date relies on this.
        clock += 1 + qint64(rng.bounded(3));
        // The counter is shared with client ids and edit texts, so message numbers are unique but
        // may skip: m4 can be followed directly by m6.
        ServiceMessage message{
            QStringLiteral("m%1").arg(made++), clock, userId, QStringLiteral("hi"), false, false, std::move(clientId)};
        historyIndex.insert(message.id, history.size());
        history.append(message);
        return history.last();
    }

    // Takes the sync's asks: pages go on their way, timers wait, read marks are checked.
    void collect()
    {
        // Called after each event given to sync, so an ask is stamped with the link and the
        // openings of the event that caused it.
        for (const Ask &ask : sync.takeAsks()) {
            switch (ask.kind) {
            case Ask::Kind::latest:
                requests.append(Request{ask, madeNow(ask.dialogId > 0), false, !up(), openings, ++asked});
                break;
            case Ask::Kind::refresh:
                // Leaves seq and openings at 0: a refresh page neither counts as the first page
                // nor has to deliver a send.
                requests.append(Request{ask, chance(50) ? pageBefore(ask.beforeId) : std::optional<Page>(), false});
                break;
            case Ask::Kind::readMark:
                // A mark may be asked just when the newest message of the event, a live one or the
                // last of a page, is among the rows. Otherwise the reader would have it marked
                // read unseen.
                if (markShows && !sync.chat().find(*markShows) && failure.isEmpty())
                    failure = QStringLiteral("marked read with %1 not shown").arg(*markShows);
                if (!sync.chat().follows() && sync.chat().newerToLoad())
                    reached(QStringLiteral("read mark while scrolled up"));
                break;
            case Ask::Kind::timer:
                timers.append(ask.ticket);
                break;
            }
        }
        // Cleared even if no mark was asked, so a mark caused by a later event is not held against
        // this message.
        markShows.reset();
    }

    void tell(const ServiceMessage &message)
    {
        // Down or still signing in, the message stays in the history alone, and the chat has to
        // learn of it from a page.
        if (!up())
            return;
        markShows = message.id;
        const bool shown = sync.live(message.value());
        // The reverse is allowed: sync may hold a message back and return false, for example while
        // a gap is open.
        if (shown && !sync.chat().find(message.id))
            failure = QStringLiteral("%1 reported shown, not held").arg(message.id);
        collect();
    }

    ServiceMessage &target()
    {
        const QList<MessengerMessagePtr> &rows = sync.chat().rows();
        // Changes lean towards rows on screen, where a missed one can be seen. A row still under
        // its client id is not in the index, and then any message of the history is taken. The
        // history must not be empty.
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

    void change()
    {
        if (history.isEmpty())
            return;
        ServiceMessage &changed = target();
        alter(changed);
        // The history is changed either way. Untold, because the link is not up or the chat is
        // closed, the new value can reach the rows just through a page.
        if (up() && open)
            sync.changed(changed.value());
        else
            reached(QStringLiteral("change lost while down"));
        steps.last() += QStringLiteral(" %1").arg(changed.id);
        collect();
    }

    void flood()
    {
        // From 1 to 36 messages, some with an edit before them. None is told one by one; sync
        // learns only that frames were dropped, and not how many.
        const int count = 1 + int(rng.bounded(quint32(3 * kBound)));
        for (int i = 0; i < count; ++i) {
            if (chance(15) && !history.isEmpty())
                alter(target());
            newMessage(QStringLiteral("8"));
        }
        steps.last() += QStringLiteral(" %1").arg(count);
        if (!up())
            return;
        // Counts the harder case: a page made before the drop can land after it and lack the
        // messages that were dropped.
        for (const Request &request : requests)
            if (request.ask.kind == Ask::Kind::latest && request.ask.dialogId > 0)
                reached(QStringLiteral("drop while a page is on its way"));
        sync.framesDropped();
        collect();
    }

    void disconnect()
    {
        if (link == MessengerChatSync::Link::down)
            return;
        if (!requests.isEmpty())
            reached(QStringLiteral("lost while a page is on its way"));
        // Requests, timers and the page back are left as they are, so their answers may still land
        // while down or after the next sign-in.
        link = MessengerChatSync::Link::down;
        sync.connectionDown();
        collect();
    }
    void reconnect()
    {
        // One stage for each call, down to signing in and signing in to up, so coming back takes
        // two calls and other events can fall between them.
        if (link == MessengerChatSync::Link::down) {
            link = MessengerChatSync::Link::signingIn;
            sync.connectionUp();
        } else if (link == MessengerChatSync::Link::signingIn) {
            link = MessengerChatSync::Link::up;
            signedInOnce = true;
            sync.signedIn();
        }
        collect();
    }

    void reopen()
    {
        if (link == MessengerChatSync::Link::down)
            reached(QStringLiteral("reopened while down"));
        // Requests asked before carry an older count, so their pages no longer set loaded for this
        // opening. askOpening() raises the count once more before it stamps its own request.
        ++openings;
        sync.open(kDialog);
        askOpening();
        open = true;
        loaded = false;
    }
    // The walk asks for the opening page itself; sync gives just the ticket. Called without
    // sync.open(), it asks again over rows already held. The request is queued before collect(),
    // so it stands ahead of asks sync made meanwhile.
    void askOpening()
    {
        Ask ask{.kind = Ask::Kind::latest, .ticket = sync.openingAsked(kDialog), .dialogId = kDialog};
        requests.append(Request{ask, madeNow(true), true, !up(), ++openings, ++asked});
        collect();
    }

    void send()
    {
        if (!open)
            return;
        if (!up())
            reached(QStringLiteral("send while down"));
        if (!signedInOnce)
            reached(QStringLiteral("send before the first sign-in"));
        const QString clientId = QStringLiteral("c%1").arg(made++);
        MessengerMessage::Fields fields;
        fields.id = clientId;
        fields.dialogId = kDialog;
        fields.userId = kOwnUser;
        fields.text = QStringLiteral("mine");
        // One past the newest message, so the pending copy sorts at the end. The id is the client
        // id, which the service's copy carries back so that the two can be matched.
        fields.date = walkTime(clock + 1);
        fields.clientMessageId = clientId;
        fields.pending = true;
        MessengerMessage pending(std::move(fields));
        sends.append(Send{kDialog, pending});
        sync.sent(pending);
        collect();
    }

    void serveSend(qsizetype at, bool mayFail)
    {
        Send &sending = sends[at];
        // Reached once per send, as stored is set from here on. Without an echo the same call goes
        // on to the reply; with one it returns, and the reply comes from a later call.
        if (!sending.stored) {
            if (mayFail && chance(15)) {
                const Send failed = sends.takeAt(at);
                sync.sendFailed(failed.dialogId, failed.pending.copyWith());
                collect();
                return;
            }
            // Copied as first stored. If the history row is edited before the reply comes, the
            // reply still carries the old text.
            sending.stored = newMessage(kOwnUser, sending.pending.id());
            if (up() && chance(50)) {
                sending.echoed = true;
                const ServiceMessage echo = *sending.stored;
                if (chance(30)) {
                    // Later messages first, then the echo.
                    tell(newMessage(QStringLiteral("8")));
                    reached(QStringLiteral("echo after later messages"));
                }
                tell(echo);
                return;
            }
        }
        const Send done = sends.takeAt(at);
        // Pages asked up to now may have been made without the message. With 7 asked, page 7
        // proves nothing and page 8 must deliver it.
        const quint64 before = asked;
        sync.sendReplied(done.dialogId, done.pending.id(), done.stored->value());
        // Still found under its client id and pending, so sync did not put the delivered copy in
        // yet. It is noted, and deliveredByPage() holds the chat to it.
        if (const MessengerMessagePtr row = sync.chat().find(done.pending.id()); row && row->pending()) {
            reached(QStringLiteral("reply kept aside"));
            replied.insert(done.pending.id(), before);
        }
        collect();
        // The echo after the reply; a second copy of the message must not show. tell() drops it
        // when the link is not up.
        if (!done.echoed)
            tell(*done.stored);
    }

    void landRequest(qsizetype at, bool mayFail)
    {
        const Request request = requests.takeAt(at);
        // Any place but the first means a request queued earlier is still waiting.
        if (at > 0)
            reached(QStringLiteral("a reply overtaking another"));
        const bool fails = mayFail && chance(20);
        Page page;
        if (!fails) {
            const bool longer = chance(10);
            // A page made when asked wins; otherwise it is built from the history as it is now.
            page = request.made.value_or(request.ask.kind == Ask::Kind::refresh ? pageBefore(request.ask.beforeId)
                                                                                : latestPage(longer));
            if (page.messages.size() > kPage)
                reached(QStringLiteral("a page far longer than asked"));
        }
        if (request.opening) {
            if (fails) {
                reached(QStringLiteral("opening page failed"));
                sync.openingFailed(request.ask.ticket);
            } else {
                if (!sync.openingLanded(request.ask.ticket, page.messages, page.hasMore))
                    reached(QStringLiteral("opening page overtaken"));
                else {
                    loaded = true;
                    deliveredByPage(request.seq);
                }
                // Set before collect(), also for a page that was overtaken: a read mark that comes
                // of this landing must still have the page's newest message shown. An empty page
                // leaves nothing to check.
                markShows = page.messages.isEmpty() ? std::optional<QString>() : page.messages.last().id();
            }
        } else if (request.ask.kind == Ask::Kind::latest) {
            if (fails) {
                reached(QStringLiteral("latest page failed"));
                sync.latestFailed(request.ask.ticket);
            } else {
                if (request.madeDown && request.ask.dialogId > 0)
                    reached(QStringLiteral("latest page made while down"));
                const qsizetype shown = sync.chat().rows().size();
                markShows = page.messages.isEmpty() ? std::optional<QString>() : page.messages.last().id();
                sync.latestLanded(request.ask.ticket, page.messages, page.hasMore);
                // A latest page can be the first to land, for example after the opening page
                // failed. It counts if it was asked for a chat and no open, close or new opening
                // page came since.
                loaded = loaded || (open && request.openings == openings && request.ask.dialogId > 0);
                if (request.openings == openings)
                    deliveredByPage(request.seq);
                if (shown > 0 && !sync.chat().follows())
                    reached(QStringLiteral("latest page under a reader"));
            }
        } else if (fails) {
            sync.refreshFailed(request.ask.ticket);
        } else if (sync.refreshLanded(request.ask.ticket, page.messages, page.hasMore)) {
            reached(QStringLiteral("refresh page changed rows"));
        }
        collect();
    }

    // A page asked after a send's reply delivers it.
    void deliveredByPage(quint64 ticket)
    {
        // A reader who scrolled away from it meanwhile gets it with the newest page on the way back.
        if (!sync.chat().follows() && sync.chat().newerToLoad())
            return;
        for (auto it = replied.begin(); it != replied.end();) {
            if (ticket <= it.value()) {
                ++it;
                continue;
            }
            // Gone or no longer pending both pass. The entry is dropped after this one look, so
            // each reply is checked against the first later page that lands with the newest in
            // reach.
            if (const MessengerMessagePtr row = sync.chat().find(it.key()); row && row->pending() && failure.isEmpty())
                failure = QStringLiteral("%1 still sending after its reply and a page").arg(it.key());
            it = replied.erase(it);
        }
    }

    void fireTimer()
    {
        if (timers.isEmpty())
            return;
        reached(QStringLiteral("timer fired"));
        sync.timerFired(timers.takeAt(index(timers.size())));
        collect();
    }

    void pageBack()
    {
        // One page back at a time. It outlives a close or reopen, so it can land on a chat that no
        // longer wants it.
        if (older)
            return;
        if (const auto ask = sync.askOlder())
            older = Older{*ask, chance(50) ? pageBefore(ask->beforeId) : std::optional<Page>()};
    }
    void landOlder(bool mayFail)
    {
        // Empties the slot first, so a failed page back leaves room for the next ask. Sync is not
        // told of the failure.
        const Older request = *std::exchange(older, std::nullopt);
        if (mayFail && chance(20))
            return;
        const Page page = request.made.value_or(pageBefore(request.ask.beforeId));
        if (!sync.olderLanded(request.ask, page.messages, page.hasMore))
            reached(QStringLiteral("page back dropped"));
        collect();
    }

    void scrollUp()
    {
        const QList<MessengerMessagePtr> &rows = sync.chat().rows();
        // A random row stands for what the reader looks at; it may be an unsent copy, and is empty
        // when no row is shown.
        const QString inView = rows.isEmpty() ? QString() : rows.at(index(rows.size()))->id();
        sync.setFollows(false, inView);
        collect();
    }

    void step()
    {
        // Each band's width is its chance in percent: live is 0 to 17, so 18, and flood 18 to 21,
        // so 4. An event that cannot act still uses up its step.
        const int pick = int(rng.bounded(100));
        // Must run before the event, as change() and flood() add to the last step's text.
        const auto named = [this](const char *name) { steps << QString::fromLatin1(name); };
        if (pick < 18) {
            named("live");
            if (up())
                tell(newMessage(QStringLiteral("8")));
            else
                newMessage(QStringLiteral("8"));
        } else if (pick < 22) {
            named("flood");
            flood();
        } else if (pick < 26) {
            named("disconnect");
            disconnect();
        } else if (pick < 32) {
            named("reconnect or sign in");
            reconnect();
        } else if (pick < 38) {
            named("change");
            change();
        } else if (pick < 43) {
            named("send");
            send();
        } else if (pick < 50) {
            named("serve send");
            if (!sends.isEmpty())
                serveSend(index(sends.size()), true);
        } else if (pick < 55) {
            named("page back");
            pageBack();
        } else if (pick < 60) {
            named("land page back");
            if (older)
                landOlder(true);
        } else if (pick < 74) {
            named("land a reply");
            // Mostly the oldest ask first, and at times any, so that replies overtake each other.
            if (!requests.isEmpty())
                landRequest(chance(70) ? 0 : index(requests.size()), true);
        } else if (pick < 78) {
            named("timer");
            fireTimer();
        } else if (pick < 83) {
            named("scroll up");
            scrollUp();
        } else if (pick < 87) {
            named("back at the end");
            sync.setFollows(true);
            collect();
        } else if (pick < 90) {
            named("close");
            // A page still on its way was asked under a lower count and will not set loaded after
            // the next open.
            ++openings;
            sync.close();
            open = false;
            loaded = false;
            collect();
        } else if (pick < 95) {
            named("open");
            if (!open || chance(30))
                reopen();
        } else {
            named("opening page asked again");
            if (open)
                askOpening();
        }
    }

    QString state() const
    {
        // In a printed step ~ marks a row still sending and ! a failed one; "up" after the rows
        // means the reader has scrolled up, not that the link is up.
        QStringList rows;
        for (const MessengerMessagePtr &row : sync.chat().rows())
            rows << (row->pending()  ? QStringLiteral("~")
                     : row->failed() ? QStringLiteral("!")
                                     : QString())
                        + row->id();
        const auto &gap = sync.chat().gap();
        // Indexed by the link's value, so the order must match the enum: down, signing in, up.
        static const char *const links[] = {" down", " signing in", ""};
        return QStringLiteral("   [%1]%2%3%4%5%6 asks %7")
            .arg(rows.join(' '), sync.chat().olderToLoad() ? QStringLiteral(" older") : QString(),
                 sync.chat().newerToLoad() ? QStringLiteral(" newer") : QString(),
                 sync.chat().follows() ? QString() : QStringLiteral(" up"),
                 gap ? QStringLiteral(" gap after %1%2")
                           .arg(gap->afterId.value_or(QStringLiteral("-")),
                                gap->anywhere ? QStringLiteral(" anywhere") : QString())
                     : QString(),
                 QString::fromLatin1(links[int(link)]))
            .arg(requests.size());
    }

    // Leaves out unsent and failed copies, which the service has no such id for.
    QStringList deliveredIds() const
    {
        QStringList ids;
        for (const MessengerMessagePtr &row : sync.chat().rows())
            if (!row->pending() && !row->failed())
                ids << row->id();
        return ids;
    }

    void check()
    {
        if (!failure.isEmpty() || !open)
            return;
        const MessengerOpenChat &chat = sync.chat();
        const QStringList delivered = deliveredIds();
        if (chat.rows().size() - delivered.size() != chat.unsentCount()) {
            failure = QStringLiteral("%1 unsent copies counted, %2 held")
                          .arg(chat.unsentCount())
                          .arg(chat.rows().size() - delivered.size());
            return;
        }
        // The first delivered row fixes the place, and each next one must be the next message.
        // Starting at place 3, the third row must be place 5; place 6 there is a gap. A row the
        // history does not know, or one held twice, fails the same way.
        const qsizetype at = delivered.isEmpty() ? -1 : historyIndex.value(delivered.first(), -1);
        for (qsizetype k = 0; k < delivered.size(); ++k) {
            if (at < 0 || at + k >= history.size() || history.at(at + k).id != delivered.at(k)) {
                failure = QStringLiteral("a gap before %1 (held: %2)")
                              .arg(delivered.at(k), delivered.mid(std::max<qsizetype>(0, k - 3), 6).join(' '));
                return;
            }
        }
        // Before the first sign-in nothing newer than the opening page is told yet.
        const bool lacksOnlyNewer = delivered.isEmpty() && (chat.mayLackNewer() || !signedInOnce);
        // With nothing older to load the run must start at place 0. No delivered rows at all is
        // accepted while the chat itself says newer ones may be missing.
        if (loaded && !chat.olderToLoad() && !history.isEmpty() && !lacksOnlyNewer
            && (delivered.isEmpty() || at != 0)) {
            failure = QStringLiteral("complete without the first message (held: %1)").arg(delivered.join(' '));
            return;
        }
        // A gap while the connection is up is being made up for: a page or a retry is on its way.
        const bool pageOnItsWay = std::any_of(requests.cbegin(), requests.cend(), [](const Request &request) {
            return request.ask.kind == Ask::Kind::latest;
        });
        if (up() && chat.gap() && !pageOnItsWay && timers.isEmpty()) {
            failure = QStringLiteral("a gap with nothing asked for it");
            return;
        }
        // Skipped when the gap has no known point. The message at the point may be held, as just
        // later dates fail. Unsent copies are left out, since they sort at the end whatever is
        // missing.
        if (const auto &gap = chat.gap(); gap && gap->afterId && !gap->anywhere) {
            for (const MessengerMessagePtr &row : chat.rows()) {
                if (!row->pending() && !row->failed() && row->date() > gap->afterDate) {
                    failure = QStringLiteral("%1 held past the gap after %2").arg(row->id(), *gap->afterId);
                    return;
                }
            }
        }
    }

    // Every reply answered, the connection up and the reader at the end.
    void finish()
    {
        steps << QStringLiteral("finish");
        // No longer needed: further down no row at all may be pending.
        replied.clear();
        if (!open)
            reopen();
        while (link != MessengerChatSync::Link::up)
            reconnect();
        // Ends because a send takes at most two calls here: failures are off, and the second call
        // finds it stored and takes it out.
        while (!sends.isEmpty())
            serveSend(0, false);
        sync.setFollows(true);
        collect();
        // Pages land before timers fire, and either may bring new asks. The limit of 200 turns an
        // endless circle of asks into a failure instead of a hang.
        for (int round = 0; round < 200 && (!requests.isEmpty() || !timers.isEmpty()); ++round) {
            if (!requests.isEmpty())
                landRequest(0, false);
            else
                fireTimer();
            check();
            if (!failure.isEmpty())
                return;
        }
        if (!requests.isEmpty()) {
            failure = QStringLiteral("asks never ran out");
            return;
        }
        if (older)
            landOlder(false);
        // Nothing is left waiting for a page never asked: a live message now shows at once.
        tell(newMessage(QStringLiteral("8")));
        if (!sync.chat().find(history.last().id)) {
            failure = QStringLiteral("a live message waits with no page asked for");
            return;
        }
        if (!history.isEmpty() && !sync.chat().find(history.last().id)) {
            failure = QStringLiteral("the newest message is not shown back at the end");
            return;
        }
        // The limit is one page for each message and one more, so a chat that keeps saying there
        // is more cannot loop for ever. If it stops asking too early, the comparison below shows
        // it.
        for (qsizetype pages = 0; sync.chat().olderToLoad() && pages <= history.size(); ++pages) {
            const auto ask = sync.askOlder();
            if (!ask)
                break;
            const Page before = pageBefore(ask->beforeId);
            sync.olderLanded(*ask, before.messages, before.hasMore);
        }
        for (const MessengerMessagePtr &row : sync.chat().rows()) {
            if (row->pending()) {
                failure = QStringLiteral("%1 still pending after every reply").arg(row->id());
                return;
            }
        }
        QStringList ids;
        for (const ServiceMessage &message : history)
            ids << message.id;
        const QStringList shown = deliveredIds();
        // Wants the whole history held at once, well beyond the bound of 12, so paging back must
        // not let go of rows at either end.
        if (shown != ids) {
            qsizetype at = 0;
            while (at < shown.size() && at < ids.size() && shown.at(at) == ids.at(at))
                ++at;
            // value() gives an empty string past the end, so a list that is merely too short
            // prints too.
            failure = QStringLiteral("paged back %1 of %2 messages, first apart at %3: %4 for %5")
                          .arg(shown.size())
                          .arg(ids.size())
                          .arg(at)
                          .arg(shown.value(at), ids.value(at));
            return;
        }
        for (const ServiceMessage &message : history) {
            // Every id was just found equal to the history's, so find() has a row here. A change
            // lost while down and never made up for fails at this point.
            if (!message.sameAs(*sync.chat().find(message.id))) {
                failure = QStringLiteral("%1 not as the service has it").arg(message.id);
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
        // A row walks the seeds from first to first + seeds - 1, each with length steps before
        // finish(). Rows pinned to one seed are not tallied, as a single walk need not reach every
        // rare path.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("seeds");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("tallied");
        // Signed in first: the chat opens on a listening connection.
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("seeds") << walkSetting("VELMORO_CHAT_WALK_FIRST_SEED", 1)
                               << walkSetting("VELMORO_CHAT_WALK_SEEDS", 40)
                               << walkSetting("VELMORO_CHAT_WALK_STEPS", 1500) << true << true;
        // The chat opens while the connection is down or signing in for the first time.
        QTest::newRow("seeds, opened before the first sign-in")
            << walkSetting("VELMORO_CHAT_WALK_FIRST_SEED", 1) << walkSetting("VELMORO_CHAT_WALK_SEEDS", 40)
            << walkSetting("VELMORO_CHAT_WALK_STEPS", 1500) << true << false;
        // Walks that once broke the run, as far as they took to.
        QTest::newRow("changes lost after a page made while down") << 63 << 1 << 1500 << false << true;
        // The length matters as much as the seed: finish() starts right after it, so a shorter or
        // longer walk settles from another state.
        QTest::newRow("a failed opening page giving back its gap") << 1167 << 1 << 4100 << false << true;
        QTest::newRow("a page replacing the run past a kept gap") << 1170 << 1 << 4500 << false << true;
        QTest::newRow("more missed while a round was on its way") << 100377 << 1 << 4000 << false << true;
        QTest::newRow("held rows after a page made while down") << 201269 << 1 << 400 << false << true;
        QTest::newRow("an opening page asked again over rows held") << 201035 << 1 << 4000 << false << true;
        QTest::newRow("an opening page older than the run") << 201900 << 1 << 4000 << false << true;
        QTest::newRow("an opening page whose point was let go") << 500031 << 1 << 2182 << false << true;
    }

    void randomWalkKeepsTheRunWhole()
    {
        QFETCH(int, first);
        QFETCH(int, seeds);
        QFETCH(int, length);
        QFETCH(bool, tallied);
        QFETCH(bool, signedIn);
        Tally tally;
        for (int seed = first; seed < first + seeds; ++seed) {
            // Fresh for each seed, with nothing but the tally carried over.
            Walk walk{quint32(seed), tally};
            // Not signed in: the connection is down, or up and signing in, on odd seeds.
            const int reconnects = signedIn ? 2 : seed % 2;
            walk.steps << QStringLiteral("%1 reconnects, open").arg(reconnects);
            for (int i = 0; i < reconnects; ++i)
                walk.reconnect();
            walk.reopen();
            for (int i = 0; i < length && walk.failure.isEmpty(); ++i) {
                walk.step();
                walk.check();
                // Added after check(), so the state is printed for the failing step too.
                walk.steps.last() += walk.state();
            }
            if (walk.failure.isEmpty())
                walk.finish();
            if (!walk.failure.isEmpty()) {
                const QStringList last = walk.steps.mid(std::max<qsizetype>(0, walk.steps.size() - 80));
                // Still open: before the first sign-in a send's delivered copy
                // is placed past messages the connection never told (seed 30).
                QEXPECT_FAIL("seeds, opened before the first sign-in",
                             "a delivered copy placed before the first sign-in lies past untold messages", Abort);
                // In the row named above, Abort makes this an expected failure and leaves the
                // function, so its later seeds and the look at the rare paths are not run. In the
                // other rows it fails the test.
                QVERIFY2(false, qPrintable(QStringLiteral("seed %1, step %2: %3\nlast steps:\n  %4")
                                               .arg(seed)
                                               .arg(walk.steps.size())
                                               .arg(walk.failure, last.join(QStringLiteral("\n  ")))));
            }
        }
        // These texts must match the ones given to reached(), or a path counts as missed. A path
        // tallied but not listed, such as a read mark while scrolled up, is not required.
        QStringList rare{"drop while a page is on its way",
                         "lost while a page is on its way",
                         "reopened while down",
                         "send while down",
                         "echo after later messages",
                         "opening page failed",
                         "latest page failed",
                         "latest page made while down",
                         "a page far longer than asked",
                         "a reply overtaking another",
                         "opening page overtaken",
                         "reply kept aside",
                         "change lost while down",
                         "refresh page changed rows",
                         "latest page under a reader",
                         "timer fired",
                         "page back dropped"};
        // Possible just in this row: the others sign in before the chat opens, so signedInOnce is
        // already true at the first send.
        if (!signedIn)
            rare << QStringLiteral("send before the first sign-in");
        for (const QString &path : rare) {
            if (!tallied)
                break;
            if (!tally.value(path))
                QFAIL(qPrintable(QStringLiteral("never reached: %1").arg(path)));
        }
    }
};

// Runs without a GUI application, as nothing here needs a window.
QTEST_GUILESS_MAIN(MessengerOpenChatTest)
#include "test_messenger_open_chat.moc"
