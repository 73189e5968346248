// Whether a sign-in may rely on the open chat's opening page: the orders its
// events come in, as a table of scripts, and a seeded walk of them in random
// order against a tiny service that knows what each page lacked.
//
// A failing seed prints its steps. By hand, longer:
//   VELMORO_OPENING_WALK_SEEDS=200000 test_messenger_opening_check
#include "walk_setting.h"

#include "core/state/messenger_opening_check.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

using namespace velmoro;
using velmoro::testing::walkSetting;

namespace {

using Ticket = Generation::Ticket;

QDateTime walkTime(qint64 ms)
{
    return QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).addMSecs(ms);
}

MessengerMessage pageMessage(const QString &id, qint64 dialogId, qint64 ms)
{
    MessengerMessage::Fields fields;
    fields.id = id;
    fields.dialogId = dialogId;
    fields.userId = QStringLiteral("8");
    fields.text = QStringLiteral("hi");
    fields.date = walkTime(ms);
    return MessengerMessage(std::move(fields));
}

// Runs one script line after another, as the controller would call the check:
//   open D | close | signin [D] | lands N [id@ms ...] | fails N | list N (ms | none | unknown)
// A page that lands is then ended, as the controller's refresh ends every page
// it asked for; one that lands for an opening no longer current only ends.
struct Script {
    MessengerOpeningCheck check;
    Ticket current = 0;
    qint64 dialog = 0;
    QStringList said;

    void say(const MessengerOpeningCheck::Verdict &verdict)
    {
        if (!verdict)
            return;
        QString text = QString::number(verdict->opening);
        if (verdict->signInChecked)
            text += QStringLiteral(" checked");
        if (verdict->askAgain)
            text += verdict->gap
                        ? QStringLiteral(" ask after ") + verdict->gap->afterId.value_or(QStringLiteral("nothing"))
                        : QStringLiteral(" ask");
        if (verdict->opening != current)
            text += QStringLiteral(" stale");
        said << text;
    }

    void run(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '));
        const QString &verb = words.first();
        if (verb == QLatin1String("open")) {
            dialog = words.at(1).toLongLong();
            check.began(dialog, ++current);
        } else if (verb == QLatin1String("close")) {
            dialog = 0;
            ++current;
        } else if (verb == QLatin1String("signin")) {
            const qint64 of = words.size() > 1 ? words.at(1).toLongLong() : dialog;
            if (!check.relyOn(of, current))
                said << QStringLiteral("not relied");
        } else if (verb == QLatin1String("lands")) {
            const Ticket opening = words.at(1).toULongLong();
            QList<MessengerMessage> page;
            for (const QString &word : words.mid(2)) {
                const QStringList parts = word.split(QLatin1Char('@'));
                page << pageMessage(parts.at(0), dialog, parts.at(1).toLongLong());
            }
            if (opening == current)
                say(check.landed(opening, MessengerOpeningCheck::afterNewestOf(page)));
            say(check.ended(opening));
        } else if (verb == QLatin1String("fails")) {
            say(check.ended(words.at(1).toULongLong()));
        } else if (verb == QLatin1String("list")) {
            const Ticket reliedOn = words.at(1).toULongLong();
            const QString &last = words.at(2);
            say(last == QLatin1String("unknown") ? check.listUnknown(reliedOn)
                : last == QLatin1String("none")  ? check.listed(reliedOn, std::nullopt)
                                                 : check.listed(reliedOn, walkTime(last.toLongLong())));
        }
    }
};

// The walk's world: two dialogs whose messages the service posts at strictly
// rising times, one connection that listens from its first sign-in on, pages
// and lists made by the service some time after they are asked for. A message
// posted after a page was made and before the connection listened reaches
// neither: only that makes a page lack one.
// Verdicts the walks gave, by kind: each kind must come up.
struct VerdictTally {
    int complete = 0;
    int lacking = 0;
    int pageEnded = 0;
    int stale = 0;
};

struct Walk {
    Walk(quint32 seed, VerdictTally &tally)
        : rng(seed)
        , tally(tally)
    {}

    struct Opening {
        qint64 dialog = 0;
        bool relied = false;
        std::optional<qint64> pageMadeAt;
        std::optional<MessengerChatGap> pageAfter;
        // The latest list of a sign-in that relied on it: when it was made, and whether it told nothing.
        std::optional<qint64> listMadeAt;
        bool listUnknown = false;
        int verdicts = 0;
    };
    struct PageRequest {
        Ticket opening = 0;
        qint64 dialog = 0;
        std::optional<qint64> madeAt;
    };
    struct ListRequest {
        Ticket reliedOn = 0;
        qint64 dialog = 0;
        std::optional<qint64> madeAt;
    };

    QRandomGenerator rng;
    VerdictTally &tally;
    QStringList steps;
    QString failure;
    MessengerOpeningCheck check;
    qint64 clock = 0;
    QHash<qint64, QList<qint64>> posted; // by dialog, times
    std::optional<qint64> listeningSince;
    Ticket current = 0;
    qint64 dialog = 0;
    QHash<Ticket, Opening> openings;
    QList<PageRequest> pages;
    // The catch-up runs one round at a time; a sign-in meanwhile asks for one more.
    std::optional<ListRequest> list;
    bool signInAgain = false;

    bool chance(int percent) { return int(rng.bounded(100)) < percent; }
    void note(const QString &text) { steps << text; }
    void fail(const QString &text)
    {
        if (failure.isEmpty())
            failure = text;
    }

    // Messages of `dialogId` posted in (after, until].
    bool postedBetween(qint64 dialogId, qint64 after, qint64 until) const
    {
        const QList<qint64> times = posted.value(dialogId);
        return std::any_of(times.cbegin(), times.cend(), [&](qint64 t) { return t > after && t <= until; });
    }
    std::optional<qint64> lastPosted(qint64 dialogId, qint64 until) const
    {
        std::optional<qint64> last;
        for (const qint64 t : posted.value(dialogId))
            if (t <= until)
                last = t;
        return last;
    }

    void apply(const MessengerOpeningCheck::Verdict &verdict)
    {
        if (!verdict)
            return;
        note(QStringLiteral("  verdict for %1: %2%3%4")
                 .arg(verdict->opening)
                 .arg(verdict->signInChecked ? QStringLiteral("checked ") : QString())
                 .arg(verdict->askAgain ? QStringLiteral("ask ") : QString())
                 .arg(verdict->gap ? verdict->gap->afterId.value_or(QStringLiteral("(nothing)")) : QString()));
        if (!openings.contains(verdict->opening))
            return fail(QStringLiteral("a verdict for an opening never begun"));
        Opening &opening = openings[verdict->opening];
        if (verdict->opening != current)
            ++tally.stale;
        else if (!verdict->signInChecked)
            ++tally.pageEnded;
        else
            ++(verdict->askAgain ? tally.lacking : tally.complete);
        if (++opening.verdicts > 1)
            return fail(QStringLiteral("a second verdict for one opening"));
        if (!opening.relied)
            return fail(QStringLiteral("a verdict for a page no sign-in relied on"));
        if (verdict->dialogId != opening.dialog)
            return fail(QStringLiteral("a verdict names another dialog"));
        if (!verdict->signInChecked) {
            if (!verdict->askAgain || verdict->gap || opening.pageAfter)
                fail(QStringLiteral("an unchecked page gives no verdict but asking again from nothing"));
            return;
        }
        if (!opening.pageAfter || !opening.listMadeAt)
            return fail(QStringLiteral("checked without its page and its own list"));
        const qint64 madeAt = *opening.pageMadeAt;
        // The page lacks a message the connection did not bring: asked again from at most its newest.
        const bool lacked = postedBetween(opening.dialog, madeAt, *listeningSince - 1);
        if (lacked && !verdict->askAgain)
            return fail(QStringLiteral("relied on a page that lacks a message"));
        // Only a failed list or a message posted since the page was made asks again.
        if (verdict->askAgain && !opening.listUnknown && !postedBetween(opening.dialog, madeAt, *opening.listMadeAt))
            return fail(QStringLiteral("asked again though the list shows nothing newer"));
        if (verdict->askAgain
            && (!verdict->gap || verdict->gap->afterId != opening.pageAfter->afterId
                || verdict->gap->afterDate != opening.pageAfter->afterDate || verdict->gap->anywhere))
            fail(QStringLiteral("asked again from elsewhere than the page's newest"));
    }

    void open(qint64 dialogId)
    {
        dialog = dialogId;
        openings.insert(++current, Opening{dialogId});
        check.began(dialogId, current);
        pages.append({current, dialogId});
        note(QStringLiteral("open %1 as %2").arg(dialogId).arg(current));
    }

    void signIn()
    {
        if (list) {
            signInAgain = true;
            note(QStringLiteral("sign-in while a round runs"));
            return;
        }
        if (!listeningSince)
            listeningSince = ++clock;
        const std::optional<Ticket> relied = check.relyOn(dialog, current);
        note(QStringLiteral("sign-in at %1 %2").arg(clock).arg(relied ? QStringLiteral("relies") : QString()));
        if (relied && (*relied != current || !openings.contains(*relied)))
            return fail(QStringLiteral("relied on an opening not current"));
        if (relied) {
            openings[*relied].relied = true;
            list = ListRequest{*relied, dialog};
        }
    }

    void makePage(PageRequest &page)
    {
        if (!page.madeAt)
            page.madeAt = clock;
    }
    void resolvePage(qsizetype at, bool fails)
    {
        PageRequest page = pages.takeAt(at);
        makePage(page);
        if (fails || page.opening != current) {
            note(QStringLiteral("page %1 %2").arg(page.opening).arg(fails ? "fails" : "lands, overtaken"));
            return apply(check.ended(page.opening));
        }
        QList<MessengerMessage> made;
        const QList<qint64> times = posted.value(page.dialog);
        for (const qint64 t : times)
            if (t <= *page.madeAt)
                made << pageMessage(QStringLiteral("%1-%2").arg(page.dialog).arg(t), page.dialog, t);
        made = made.mid(std::max<qsizetype>(0, made.size() - 3));
        Opening &opening = openings[page.opening];
        opening.pageMadeAt = page.madeAt;
        opening.pageAfter = MessengerOpeningCheck::afterNewestOf(made);
        note(QStringLiteral("page %1 made at %2 lands, newest %3")
                 .arg(page.opening)
                 .arg(*page.madeAt)
                 .arg(opening.pageAfter->afterId.value_or(QStringLiteral("(none)"))));
        apply(check.landed(page.opening, *opening.pageAfter));
        apply(check.ended(page.opening));
    }

    void resolveList(bool fails)
    {
        ListRequest request = *std::exchange(list, std::nullopt);
        if (!request.madeAt)
            request.madeAt = clock;
        // A list that lacks the dialog tells as little as a failed one.
        const bool unknown = fails || chance(10);
        const std::optional<qint64> last = lastPosted(request.dialog, *request.madeAt);
        note(QStringLiteral("list for %1 made at %2: %3")
                 .arg(request.reliedOn)
                 .arg(*request.madeAt)
                 .arg(unknown ? QStringLiteral("unknown")
                      : last  ? QString::number(*last)
                              : QStringLiteral("none")));
        Opening &opening = openings[request.reliedOn];
        opening.listMadeAt = request.madeAt;
        opening.listUnknown = unknown;
        apply(unknown
                  ? check.listUnknown(request.reliedOn)
                  : check.listed(request.reliedOn, last ? std::optional<QDateTime>(walkTime(*last)) : std::nullopt));
        if (std::exchange(signInAgain, false))
            signIn();
    }

    void step()
    {
        const int pick = int(rng.bounded(100));
        if (pick < 25) {
            const qint64 dialogId = chance(80) ? 3 : 4;
            posted[dialogId].append(++clock);
            note(QStringLiteral("post in %1 at %2").arg(dialogId).arg(clock));
        } else if (pick < 35) {
            open(chance(70) ? 3 : 4);
        } else if (pick < 38) {
            ++current;
            dialog = 0;
            note(QStringLiteral("close"));
        } else if (pick < 50) {
            signIn();
        } else if (pick < 60 && !pages.isEmpty()) {
            makePage(pages[qsizetype(rng.bounded(quint32(pages.size())))]);
            note(QStringLiteral("a page is made at %1").arg(clock));
        } else if (pick < 80 && !pages.isEmpty()) {
            // Replies come in any order.
            resolvePage(qsizetype(rng.bounded(quint32(pages.size()))), chance(20));
        } else if (pick < 85 && list && !list->madeAt) {
            list->madeAt = clock;
            note(QStringLiteral("the list is made at %1").arg(clock));
        } else if (pick < 100 && list) {
            resolveList(chance(15));
        }
    }

    // Every reply in; a sign-in that relied on the open chat's page has had its verdict.
    void finish()
    {
        while (failure.isEmpty() && (!pages.isEmpty() || list)) {
            if (list && (pages.isEmpty() || chance(50)))
                resolveList(chance(15));
            else if (!pages.isEmpty())
                resolvePage(0, chance(20));
        }
        const Opening last = openings.value(current);
        if (failure.isEmpty() && last.relied && last.verdicts != 1)
            fail(QStringLiteral("the sign-in that relied on the open chat's page had no verdict"));
    }
};

} // namespace

class MessengerOpeningCheckTest : public QObject {
    Q_OBJECT
private slots:
    void orders_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("said");
        const QStringList none;
        QTest::newRow("page first, the list names its newest")
            << QStringList{"open 3", "lands 1 m1@100 m2@200", "signin", "list 1 200"} << QStringList{"1 checked"};
        QTest::newRow("page first, the list names a newer one")
            << QStringList{"open 3", "lands 1 m1@100 m2@200", "signin", "list 1 300"}
            << QStringList{"1 checked ask after m2"};
        QTest::newRow("list first, the same newest")
            << QStringList{"open 3", "signin", "list 1 200", "lands 1 m1@100 m2@200"} << QStringList{"1 checked"};
        QTest::newRow("list first, a newer one")
            << QStringList{"open 3", "signin", "list 1 300", "lands 1 m1@100 m2@200"}
            << QStringList{"1 checked ask after m2"};
        // A message posted after the list was made came over the connection.
        QTest::newRow("the list older than the page")
            << QStringList{"open 3", "signin", "list 1 100", "lands 1 m1@100 m2@200"} << QStringList{"1 checked"};
        QTest::newRow("the list failed, or lacks the dialog")
            << QStringList{"open 3", "lands 1 m2@200", "signin", "list 1 unknown"}
            << QStringList{"1 checked ask after m2"};
        QTest::newRow("an empty page of a dialog with messages")
            << QStringList{"open 3", "signin", "list 1 200", "lands 1"} << QStringList{"1 checked ask after nothing"};
        QTest::newRow("an empty page of an empty dialog")
            << QStringList{"open 3", "lands 1", "signin", "list 1 none"} << QStringList{"1 checked"};
        QTest::newRow("equal newest dates: the first the page lists")
            << QStringList{"open 3", "lands 1 m1@200 m2@200", "signin", "list 1 300"}
            << QStringList{"1 checked ask after m1"};
        QTest::newRow("the page fails after a sign-in relied on it")
            << QStringList{"open 3", "signin", "fails 1", "list 1 200"} << QStringList{"1 ask"};
        QTest::newRow("the page fails after the list came")
            << QStringList{"open 3", "signin", "list 1 200", "fails 1"} << QStringList{"1 ask"};
        QTest::newRow("the page fails before any sign-in")
            << QStringList{"open 3", "fails 1", "signin"} << QStringList{"not relied"};
        QTest::newRow("overtaken by another open: only the new page counts")
            << QStringList{"open 3",     "signin",         "open 4", "lands 1 m2@200",
                           "list 1 300", "lands 2 m9@900", "signin", "list 2 900"}
            << QStringList{"2 checked"};
        QTest::newRow("overtaken by a close")
            << QStringList{"open 3", "signin", "close", "lands 1 m2@200"} << QStringList{"1 ask stale"};
        QTest::newRow("reopened: the earlier sign-in's list does not count")
            << QStringList{"open 3", "signin", "open 3", "lands 2 m5@500", "list 1 600", "signin", "list 2 600"}
            << QStringList{"2 checked ask after m5"};
        QTest::newRow("a list for an earlier opening, while a sign-in relies on the new one")
            << QStringList{"open 3", "signin", "open 3", "signin", "list 1 600", "lands 2 m5@500", "list 2 500"}
            << QStringList{"2 checked"};
        QTest::newRow("a sign-in after the chat was closed")
            << QStringList{"open 3", "close", "signin 3"} << QStringList{"not relied"};
        QTest::newRow("a sign-in for another dialog")
            << QStringList{"open 3", "signin 4", "lands 1 m2@200"} << QStringList{"not relied"};
        QTest::newRow("no sign-in relies on a page once checked")
            << QStringList{"open 3", "lands 1 m2@200", "signin", "list 1 200", "signin", "list 1 300"}
            << QStringList{"1 checked", "not relied"};
        QTest::newRow("a page no sign-in relied on gives nothing")
            << QStringList{"open 3", "lands 1 m2@200", "list 1 300", "open 4", "fails 2"} << none;
        QTest::newRow("two sign-ins: the later list decides")
            << QStringList{"open 3", "signin", "signin", "list 1 unknown", "list 1 200", "lands 1 m2@200"}
            << QStringList{"1 checked"};
    }
    void orders()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, said);
        Script run;
        for (const QString &line : script)
            run.run(line);
        QCOMPARE(run.said, said);
    }

    void afterNewestKeepsTheDate()
    {
        const MessengerChatGap after = MessengerOpeningCheck::afterNewestOf(
            {pageMessage("b", 3, 300), pageMessage("a", 3, 100), pageMessage("c", 3, 200)});
        QCOMPARE(after.afterId, std::optional<QString>("b"));
        QCOMPARE(after.afterDate, walkTime(300));
        QVERIFY(!after.anywhere);
        QCOMPARE(MessengerOpeningCheck::afterNewestOf({}).afterId, std::nullopt);
    }

    void randomOrders_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("seeds");
        QTest::addColumn<int>("length");
        QTest::newRow("seeds") << walkSetting("VELMORO_OPENING_WALK_FIRST_SEED", 1)
                               << walkSetting("VELMORO_OPENING_WALK_SEEDS", 3000)
                               << walkSetting("VELMORO_OPENING_WALK_STEPS", 120);
    }
    void randomOrders()
    {
        QFETCH(int, first);
        QFETCH(int, seeds);
        QFETCH(int, length);
        VerdictTally tally;
        for (int seed = first; seed < first + seeds; ++seed) {
            Walk walk{quint32(seed), tally};
            for (int i = 0; i < length && walk.failure.isEmpty(); ++i)
                walk.step();
            if (walk.failure.isEmpty())
                walk.finish();
            if (!walk.failure.isEmpty()) {
                const QStringList last = walk.steps.mid(std::max<qsizetype>(0, walk.steps.size() - 60));
                QFAIL(qPrintable(QStringLiteral("seed %1: %2\nlast steps:\n  %3")
                                     .arg(seed)
                                     .arg(walk.failure, last.join(QStringLiteral("\n  ")))));
            }
        }
        qInfo("verdicts: %d complete, %d lacking, %d for a page that ended, %d stale", tally.complete, tally.lacking,
              tally.pageEnded, tally.stale);
        QVERIFY(tally.complete > 0 && tally.lacking > 0 && tally.pageEnded > 0 && tally.stale > 0);
    }
};

QTEST_GUILESS_MAIN(MessengerOpeningCheckTest)
#include "test_messenger_opening_check.moc"
