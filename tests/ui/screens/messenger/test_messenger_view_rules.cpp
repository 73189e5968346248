// The messenger screens' small rules: grouping, time and date labels, avatar letters.
#include "ui/screens/messenger/messenger_list_diff.h"
#include "ui/screens/messenger/messenger_view_rules.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

#include <memory>

#include <ctime>

using namespace velmoro;

namespace {

// Sender "8" and the plain text kind are the defaults, so a grouping case names only what differs.
// The messages share one id.
MessengerMessage textAt(const QDateTime &date, const QString &userId = "8",
                        MessengerMessageKind kind = MessengerMessageKind::text)
{
    MessengerMessage::Fields fields;
    fields.id = "m";
    fields.userId = userId;
    fields.date = date;
    fields.kind = kind;
    return MessengerMessage(std::move(fields));
}

} // namespace

class MessengerViewRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Rows as letters: a capital is a new record under the same key (an edit),
    // so the diff reports it as changed in place, not as a new row.
    void diffKeepsHeadAndTail_data()
    {
        // The numbers describe steps in order: `dropped` rows leave the head, then at index
        // `first` `removed` rows go and `inserted` rows come. `first` and the changed range count
        // from after the drop. The changed range includes both ends and is -1, -1 when no kept row
        // has a new record.
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QList<int>>("expected"); // first, removed, inserted, changed first, changed last, dropped
        QTest::newRow("append") << "abc"
                                << "abcde" << QList<int>{3, 0, 2, -1, -1, 0};
        QTest::newRow("older page") << "cde"
                                    << "abcde" << QList<int>{0, 0, 2, -1, -1, 0};
        // The keys are all equal, so the shared head runs to the end: `first` is 5 with nothing to
        // remove or insert, and only row 2 has changed.
        QTest::newRow("edit in the middle") << "abcde"
                                            << "abCde" << QList<int>{5, 0, 0, 2, 2, 0};
        // A and b match by key, c gives way to x at index 2, and d and E match from the end. The
        // changed range is one span, 0 to 4, and so takes in unchanged rows too.
        QTest::newRow("edits at both ends") << "abcde"
                                            << "AbxdE" << QList<int>{2, 1, 1, 0, 4, 0};
        QTest::newRow("edit and append") << "abc"
                                         << "aBcd" << QList<int>{3, 0, 1, 1, 1, 0};
        // Cheaper than rebuilding the three rows: the two above it go and come back below it.
        QTest::newRow("moved to the top") << "abcd"
                                          << "cabd" << QList<int>{1, 0, 2, -1, -1, 2};
        // A capped chat: its oldest rows go as new ones come, the rows between stay.
        QTest::newRow("oldest gone, newest come") << "abcde"
                                                  << "cdefg" << QList<int>{3, 0, 2, -1, -1, 2};
        // Dropping a and b leaves c, d, e. All three match by key, so f is inserted at 3, and D is
        // the changed row at index 1.
        QTest::newRow("oldest gone, one edited") << "abcde"
                                                 << "cDef" << QList<int>{3, 0, 1, 1, 1, 2};
        // A replaced first row counts as removed and inserted at 0, not as dropped.
        QTest::newRow("first replaced") << "abc"
                                        << "xbc" << QList<int>{0, 1, 1, -1, -1, 0};
        // An emptied list is reported as three removed rows, with nothing dropped.
        QTest::newRow("all gone") << "abc"
                                  << "" << QList<int>{0, 3, 0, -1, -1, 0};
    }
    void diffKeepsHeadAndTail()
    {
        QFETCH(QString, held);
        QFETCH(QString, next);
        QFETCH(QList<int>, expected);
        using Row = std::shared_ptr<const QChar>;
        // Shared by both calls of rows(), so a small letter stands for the same pointer in both
        // lists. That identity marks a row as unchanged.
        QHash<QChar, Row> made;
        const auto rows = [&made](const QString &letters) {
            QList<Row> list;
            for (const QChar letter : letters) {
                const QChar key = letter.toLower();
                Row &kept = made[key];
                if (!kept)
                    kept = std::make_shared<const QChar>(key);
                // A capital gets a new pointer that holds the small letter: the key is equal but
                // the record is another one.
                list.append(letter.isUpper() ? std::make_shared<const QChar>(key) : kept);
            }
            return list;
        };
        const QList<Row> before = rows(held);
        const messenger_view::ListDiff diff =
            messenger_view::diffByKey(before, rows(next), [](const Row &row) { return *row; });
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(
            (QList<int>{diff.first, diff.removed, diff.inserted, diff.changedFirst, diff.changedLast, diff.dropped}),
            expected);
    }

    void grouping_data()
    {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("second");
        QTest::addColumn<QString>("secondUser");
        QTest::addColumn<bool>("secondIsInvite");
        QTest::addColumn<bool>("grouped");
        const QDateTime noon(QDate(2026, 6, 1), QTime(12, 0));
        // The limit is inclusive: 300 seconds still group and 301 do not.
        QTest::newRow("300 s") << noon << noon.addSecs(300) << "8" << false << true;
        QTest::newRow("301 s") << noon << noon.addSecs(301) << "8" << false << false;
        // Ten seconds is well within the limit, so here only the sender, and in the next row only
        // the kind, can break the group.
        QTest::newRow("other sender") << noon << noon.addSecs(10) << "9" << false << false;
        QTest::newRow("invite") << noon << noon.addSecs(10) << "8" << true << false;
        // 23:59 plus 120 seconds is 00:01 of the next day. The gap is below 300 seconds, so the
        // change of date alone splits the two.
        const QDateTime late(QDate(2026, 6, 1), QTime(23, 59));
        QTest::newRow("across midnight") << late << late.addSecs(120) << "8" << false << false;
    }
    void grouping()
    {
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, second);
        QFETCH(QString, secondUser);
        QFETCH(bool, secondIsInvite);
        QFETCH(bool, grouped);
        const auto b =
            textAt(second, secondUser, secondIsInvite ? MessengerMessageKind::gameInvite : MessengerMessageKind::text);
        QCOMPARE(messenger_view::sameGroup(textAt(first), b), grouped);
    }

    void labels()
    {
        const AppStrings en("en");
        const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
        // The expected text comes from QLocale rather than a literal, because the short time
        // format depends on Qt's locale data.
        QCOMPARE(messenger_view::dialogTimeLabel(now.addSecs(-3600), now, en),
                 QLocale("en").toString(QTime(11, 0), QLocale::ShortFormat));
        // Only 13 hours before `now`, but on the previous date: the calendar day decides, not the
        // hours that have passed.
        QCOMPARE(messenger_view::dialogTimeLabel(QDateTime(QDate(2026, 12, 14), QTime(23, 0)), now, en),
                 QString("yesterday"));
        // A date in the same year gives month and day; the one from 2025 below gets the short date
        // format instead.
        QCOMPARE(messenger_view::dialogTimeLabel(QDateTime(QDate(2026, 3, 4), QTime(9, 0)), now, en), QString("Mar 4"));
        QCOMPARE(messenger_view::dialogTimeLabel(QDateTime(QDate(2025, 3, 4), QTime(9, 0)), now, en),
                 QLocale("en").toString(QDate(2025, 3, 4), QLocale::ShortFormat));
        QCOMPARE(messenger_view::dateChipLabel(now, now, en), QString("Today"));
        QCOMPARE(messenger_view::dateChipLabel(now.addDays(-1), now, en), QString("Yesterday"));
        // Zero gives an empty text, 99 is the last number shown as it is, and from 100 the text is
        // capped.
        QCOMPARE(messenger_view::unreadBadgeText(0), QString());
        QCOMPARE(messenger_view::unreadBadgeText(99), QString("99"));
        QCOMPARE(messenger_view::unreadBadgeText(100), QString("99+"));
    }

    // "Yesterday" is the calendar day before today, also next to a clock change
    // (Berlin: 2024-03-31 has 23 hours, 2024-10-27 has 25).
    void yesterdayIsTheDayBeforeAcrossClockChanges_data()
    {
        const QTimeZone berlin("Europe/Berlin");
        const auto at = [&](int month, int day, int hour, int minute) {
            return QDateTime(QDate(2024, month, day), QTime(hour, minute), berlin);
        };
        const QLocale en("en");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("rowLabel");
        QTest::addColumn<QString>("chip");
        // The dialog row uses the small first letter and the date chip the capital one.
        const QString yesterday[] = {"yesterday", "Yesterday"};
        QTest::newRow("day after spring, yesterday morning")
            << at(4, 1, 12, 0) << at(3, 31, 10, 0) << yesterday[0] << yesterday[1];
        // Taking 24 hours from 00:30 on 1 April gives 23:30 on 30 March, because 31 March lost an
        // hour. A label worked out that way would miss yesterday.
        QTest::newRow("day after spring, yesterday just after midnight")
            << at(4, 1, 0, 30) << at(3, 31, 0, 10) << yesterday[0] << yesterday[1];
        QTest::newRow("day after spring, the day before yesterday")
            << at(4, 1, 12, 0) << at(3, 30, 23, 30) << "Mar 30"
            << en.toString(QDate(2024, 3, 30), QLocale::ShortFormat);
        QTest::newRow("spring day, yesterday") << at(3, 31, 23, 50) << at(3, 30, 0, 10) << yesterday[0] << yesterday[1];
        // Taking 24 hours from 23:50 on 27 October gives 00:50 on the same day, because that day
        // has an extra hour; yesterday began earlier still.
        QTest::newRow("autumn day, yesterday")
            << at(10, 27, 23, 50) << at(10, 26, 0, 10) << yesterday[0] << yesterday[1];
        // These two times are 24 hours and 40 minutes apart and still fall on one date.
        QTest::newRow("autumn day, today")
            << at(10, 27, 23, 50) << at(10, 27, 0, 10) << en.toString(QTime(0, 10), QLocale::ShortFormat) << "Today";
        QTest::newRow("day after autumn, yesterday")
            << at(10, 28, 0, 5) << at(10, 27, 0, 5) << yesterday[0] << yesterday[1];
        // Yesterday comes before the rule for another year: 31 December 2023 is not shown as a
        // full date on 1 January 2024.
        QTest::newRow("new year") << at(1, 1, 9, 0) << QDateTime(QDate(2023, 12, 31), QTime(23, 0), berlin)
                                  << yesterday[0] << yesterday[1];
    }
    void yesterdayIsTheDayBeforeAcrossClockChanges()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, rowLabel);
        QFETCH(QString, chip);
        const AppStrings en("en");
        // Told in another zone, the same instant is still read on the clock of `now`.
        const QDateTime elsewhere = time.toTimeZone(QTimeZone("Asia/Tokyo"));
        // The zone matters for 23:30 on 30 March in Berlin, which is 07:30 on 31 March in Tokyo:
        // reading the date there would turn the day before yesterday into yesterday.
        QCOMPARE(messenger_view::dialogTimeLabel(elsewhere, now, en), rowLabel);
        QCOMPARE(messenger_view::dateChipLabel(elsewhere, now, en), chip);
    }

    // The lists pass the local clock (QDateTime::currentDateTime()) and the
    // readers' local times: the same cases with the process in that zone.
    void yesterdayOnTheLocalClockAcrossClockChanges_data() { yesterdayIsTheDayBeforeAcrossClockChanges_data(); }
    void yesterdayOnTheLocalClockAcrossClockChanges()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, rowLabel);
        QFETCH(QString, chip);
        const QByteArray savedZone = qgetenv("TZ");
        // Asked separately because qgetenv() gives an empty array both for an unset variable and
        // for an empty one, and the two are restored differently.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read the changed variable; setting it alone may leave the old zone
        // in use.
        tzset();
        // A failed QCOMPARE returns from the function early, so the guard puts the zone back on
        // that path too and later tests do not run in Berlin time.
        const auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", savedZone);
            else
                qunsetenv("TZ");
            tzset();
        });
        // The instants stay the same, but fromMSecsSinceEpoch() gives them in local time, which is
        // how the lists receive them.
        const QDateTime localNow = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch());
        const QDateTime localTime = QDateTime::fromMSecsSinceEpoch(time.toMSecsSinceEpoch());
        QCOMPARE(localNow.timeSpec(), Qt::LocalTime);
        // `now` carries Berlin's clock time, so the two are equal only if the process reads the
        // same clock.
        QCOMPARE(localNow.time(), now.time()); // the zone took
        const AppStrings en("en");
        QCOMPARE(messenger_view::dialogTimeLabel(localTime, localNow, en), rowLabel);
        QCOMPARE(messenger_view::dateChipLabel(localTime, localNow, en), chip);
    }

    // The fields set no member count, so the number has to come from the three members in the
    // list.
    void groupHeaderCountsMembersWhenTheCountIsMissing()
    {
        MessengerDialog::Fields fields;
        fields.id = 5;
        fields.isGroup = true;
        for (const char *id : {"1", "2", "3"}) {
            MessengerMember::Fields member;
            member.userId = id;
            member.name = id;
            fields.members.append(MessengerMember(std::move(member)));
        }
        // A description of spaces only counts as empty: the subtitle is the bare count with no
        // separator after it.
        fields.description = "  ";
        const AppStrings en("en");
        QCOMPARE(messenger_view::chatHeaderSubtitle(MessengerDialog(fields), en), en.memberCount(3));
        fields.description = "raid";
        QCOMPARE(messenger_view::chatHeaderSubtitle(MessengerDialog(fields), en), en.memberCount(3) + " · raid");
    }
};

QTEST_MAIN(MessengerViewRulesTest)
#include "test_messenger_view_rules.moc"
