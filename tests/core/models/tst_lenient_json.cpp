/*
 * Checks the readers that take loosely typed JSON and answer with an empty optional where a value
 * does not fit. They work on a pointer to a value, and a null pointer stands for an absent key.
 * The rows hold JSON as text: valueOf parses it, ptr turns the result into the pointer, and the
 * test passes that to one reader or to two that differ in strictness. Time tests compare instants
 * or local fields, whichever does not depend on the time zone of the machine.
 */
#include "test_registry.h"

#include "core/utils/lenient_json.h"

#include <QTest>

#include <limits>

using namespace velmoro::lenient;

namespace {

// Parses one JSON value; "<missing>" stands for an absent key.
std::optional<Json> valueOf(const QString &jsonText)
{
    if (jsonText == QLatin1String("<missing>")) {
        return std::nullopt;
    }
    // toStdString gives UTF-8, so rows with letters outside ASCII reach the parser unharmed.
    return Json::parse(jsonText.toStdString());
}

// The pointer aims into the optional, so the caller keeps that in a variable for as long as it
// reads. A row with JSON null gives a valid pointer to a null value; only "<missing>" gives a null
// pointer.
const Json *ptr(const std::optional<Json> &value)
{
    return value ? &*value : nullptr;
}

} // namespace

// Declares the optionals as column types for the data tables. The macro has to stand at global
// scope, outside the namespace above.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)

class LenientJsonTest : public QObject {
    Q_OBJECT

private slots:
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<qint64>>("strict");
        QTest::addColumn<std::optional<qint64>>("rounding");
        const std::optional<qint64> none;
        QTest::newRow("integer") << "42" << std::optional<qint64>(42) << std::optional<qint64>(42);
        QTest::newRow("negative") << "-7" << std::optional<qint64>(-7) << std::optional<qint64>(-7);
        QTest::newRow("text") << "\" 2048 \"" << std::optional<qint64>(2048) << std::optional<qint64>(2048);
        // The prefix switches to base 16: 1 * 16 + 15 = 31.
        QTest::newRow("hex text") << "\"0x1F\"" << std::optional<qint64>(31) << std::optional<qint64>(31);
        // The strict reader goes by the type of the number, not its value: 2048.0 is a real and is
        // refused although nothing would be lost.
        QTest::newRow("whole real") << "2048.0" << none << std::optional<qint64>(2048);
        // Halves go away from zero on both sides, 2.5 to 3 and -2.5 to -3. Adding a half and
        // rounding down would give -2 for the second.
        QTest::newRow("half rounds away") << "2.5" << none << std::optional<qint64>(3);
        QTest::newRow("negative half") << "-2.5" << none << std::optional<qint64>(-3);
        // Rounding is for JSON numbers only; a text with a fraction is refused by both readers.
        QTest::newRow("real text") << "\"4096.5\"" << none << none;
        QTest::newRow("unit text") << "\"2 GB\"" << none << none;
        QTest::newRow("boolean") << "true" << none << none;
        QTest::newRow("null") << "null" << none << none;
        QTest::newRow("missing") << "<missing>" << none << none;
        QTest::newRow("object") << "{\"a\":1}" << none << none;
        QTest::newRow("int64 max") << "9223372036854775807" << std::optional<qint64>(std::numeric_limits<qint64>::max())
                                   << std::optional<qint64>(std::numeric_limits<qint64>::max());
        // One above the largest qint64 still fits an unsigned 64-bit integer, and a plain
        // conversion would wrap to a negative number. Both readers have to notice and give
        // nothing.
        QTest::newRow("beyond int64") << "9223372036854775808" << none << none;
        QTest::newRow("text beyond int64") << "\"99999999999999999999\"" << none << none;
        // Converting a real outside the range of the integer type is undefined in C++, so the
        // range has to be checked before the conversion.
        QTest::newRow("huge real") << "1e300" << none << none;
        QTest::newRow("empty text") << "\"\"" << none << none;
        QTest::newRow("sign only") << "\"-\"" << none << none;
    }
    void wholeNumbers()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<qint64>, strict);
        QFETCH(std::optional<qint64>, rounding);
        const auto value = valueOf(json);
        QCOMPARE(readWholeNumber(ptr(value)), strict);
        QCOMPARE(readWholeNumberOrRounded(ptr(value)), rounding);
    }

    void nonFiniteNumbersCountAsMissing()
    {
        for (const double odd : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()}) {
            // Set directly, because JSON text has no spelling for infinity or NaN.
            const Json value = odd;
            QVERIFY(!readWholeNumberOrRounded(&value));
            QVERIFY(!readReal(&value));
            QVERIFY(!readText(&value));
            QVERIFY(!readLocalDateTimeFromMillis(&value));
        }
        // Common number parsers accept this word as infinity, so a text needs the same check after
        // it has been parsed.
        const Json infText = "inf";
        QVERIFY(!readReal(&infText));
    }

    void narrowingToInt()
    {
        QCOMPARE(toInt(qint64(5)), std::optional<int>(5));
        // The sum is made in 64 bits and does not overflow; it is the narrowing that must give
        // nothing instead of a wrapped value. An empty input passes through, so the result of a
        // reader can be handed on directly.
        QCOMPARE(toInt(qint64(std::numeric_limits<int>::max()) + 1), std::optional<int>());
        QCOMPARE(toInt(std::nullopt), std::optional<int>());
    }

    void flags_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<bool>>("trimmed");
        QTest::addColumn<std::optional<bool>>("untrimmed");
        const std::optional<bool> none;
        const std::optional<bool> yes(true);
        const std::optional<bool> no(false);
        QTest::newRow("true") << "true" << yes << yes;
        QTest::newRow("false") << "false" << no << no;
        QTest::newRow("Yes") << "\"Yes\"" << yes << yes;
        QTest::newRow("NO") << "\"NO\"" << no << no;
        // The one row where the two readers part: only the first drops the blanks before comparing
        // the word.
        QTest::newRow("padded yes") << "\" yes \"" << yes << none;
        QTest::newRow("number 1") << "1" << yes << yes;
        QTest::newRow("number 0") << "0" << no << no;
        // The integer 1 is a flag, but the real 1.0 is not.
        QTest::newRow("real 1.0") << "1.0" << none << none;
        QTest::newRow("maybe") << "\"maybe\"" << none << none;
        QTest::newRow("null") << "null" << none << none;
        QTest::newRow("missing") << "<missing>" << none << none;
    }
    void flags()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<bool>, trimmed);
        QFETCH(std::optional<bool>, untrimmed);
        const auto value = valueOf(json);
        QCOMPARE(readFlag(ptr(value)), trimmed);
        QCOMPARE(readFlagUntrimmed(ptr(value)), untrimmed);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<QString>>("text");
        const std::optional<QString> none;
        QTest::newRow("trimmed") << "\"  Ann \"" << std::optional<QString>("Ann");
        // A text with nothing left after trimming reads as absent, not as an empty string.
        QTest::newRow("blank") << "\"   \"" << none;
        QTest::newRow("integer") << "5" << std::optional<QString>("5");
        // The decimal point stays, so a real remains distinct from the integer 1.
        QTest::newRow("real keeps point") << "1.0" << std::optional<QString>("1.0");
        QTest::newRow("boolean") << "false" << std::optional<QString>("false");
        // Containers are never dumped into text: they read as absent.
        QTest::newRow("object") << "{\"a\": [1, \"b\"]}" << none;
        QTest::newRow("list") << "[\"Ann\"]" << none;
        QTest::newRow("null") << "null" << none;
        QTest::newRow("non-ascii") << "\"Привіт\"" << std::optional<QString>("Привіт");
    }
    void texts()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<QString>, text);
        const auto value = valueOf(json);
        QCOMPARE(readText(ptr(value)), text);
    }

    // The display encoding of containers stops at the parse bound instead of walking deeper.
    void jsonEncodingIsBounded()
    {
        const Json object = Json::parse(R"({"a": [1, "b"]})");
        QCOMPARE(jsonEncoding(&object), std::optional<QString>(R"({"a":[1,"b"]})"));
        // Each turn wraps the value in one more array. After the loop 64 arrays surround the
        // number and it is still encoded; the 65th makes the result empty.
        Json deep = 1;
        for (int depth = 1; depth <= 64; ++depth)
            deep = Json::array({std::move(deep)});
        QVERIFY(jsonEncoding(&deep));
        deep = Json::array({std::move(deep)});
        QVERIFY(!jsonEncoding(&deep));
        QVERIFY(!jsonEncoding(nullptr));
    }

    void nullWordIsAbsentOnlyWhereAsked()
    {
        // The word is trimmed before it is compared with the lower-case null. Ignoring case it is
        // rejected, while the case-sensitive comparison lets the capitals through as ordinary
        // text.
        const Json word = " NULL ";
        QCOMPARE(readText(&word), std::optional<QString>("NULL"));
        QVERIFY(!readTextRejectingNullWord(&word, Qt::CaseInsensitive));
        QCOMPARE(readTextRejectingNullWord(&word, Qt::CaseSensitive), std::optional<QString>("NULL"));
    }

    void firstPresentStopsAtTheFirstNonNullValue()
    {
        const Json object = Json::parse(R"({"a": null, "b": "", "c": "used"})");
        // The absent key and the null are both passed over, and the search ends at "b". Had it
        // gone on to "c", the reader below would find "used".
        const Json *value = firstPresent(object, {"missing", "a", "b", "c"});
        QVERIFY(value);
        // The empty text decides even though it reads as nothing.
        QVERIFY(!readText(value));
        QCOMPARE(firstPresent(Json::array(), {"a"}), nullptr);
        QCOMPARE(firstPresent(static_cast<const Json *>(nullptr), {"a"}), nullptr);
        // Across objects: a missing object is passed over, and the first present pair wins over later objects.
        const Json other = Json::parse(R"({"a": 1})");
        // Compares addresses: the result points into the object that was searched, so that object
        // has to outlive it.
        QCOMPARE(firstPresentIn({{nullptr, "a"}, {&object, "a"}, {&other, "a"}, {&object, "c"}}), &other["a"]);
        QCOMPARE(firstPresentIn({{&object, "a"}, {nullptr, "c"}}), nullptr);
    }

    void collections()
    {
        const Json object = Json::parse(R"({"z": 1, "a": 2})");
        // The entries are pointers to the values inside the object, not copies.
        const auto values = collectionValues(&object);
        QCOMPARE(values.size(), size_t(2));
        QCOMPARE(values[0]->get<int>(), 1); // reply order, not key order
        const Json text = "x";
        // A plain text is no collection and gives an empty list, not a list of one.
        QVERIFY(collectionValues(&text).empty());
    }

    void reals()
    {
        const Json text = " 2.5 ";
        QCOMPARE(readReal(&text), std::optional<double>(2.5));
        const Json integer = 3;
        QCOMPARE(readReal(&integer), std::optional<double>(3));
        const Json word = "fast";
        QVERIFY(!readReal(&word));
    }

    void millisecondTimes()
    {
        const Json millis = 1709769600000; // 2024-03-07T00:00:00Z
        const auto local = readLocalDateTimeFromMillis(&millis);
        const auto utc = readUtcDateTimeFromMillis(&millis);
        QVERIFY(local && utc);
        QCOMPARE(local->timeSpec(), Qt::LocalTime);
        QCOMPARE(utc->timeSpec(), Qt::UTC);
        QCOMPARE(utc->toString(Qt::ISODate), QStringLiteral("2024-03-07T00:00:00Z"));
        QCOMPARE(local->toMSecsSinceEpoch(), utc->toMSecsSinceEpoch());
        // Zero and negative times count as absent, and 1e20 lies beyond the range of qint64. The
        // value is passed as the message, so that a failure names it.
        for (const char *odd : {"0", "-5", "\"soon\"", "1e20"}) {
            const Json value = Json::parse(odd);
            QVERIFY2(!readLocalDateTimeFromMillis(&value), odd);
        }
    }

    void epochOrIsoTimes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("millis"); // -1: none
        // The unit is told from the size of the number: the ten digits here are seconds and are
        // multiplied by 1000, the thirteen digits of the next row are taken as they are.
        QTest::newRow("seconds") << "1709769600" << qint64(1709769600000);
        QTest::newRow("millis") << "1709769600000" << qint64(1709769600000);
        QTest::newRow("seconds as text") << "\"1709769600\"" << qint64(1709769600000);
        QTest::newRow("zero") << "0" << qint64(-1);
        QTest::newRow("negative") << "-1709769600" << qint64(-1);
        QTest::newRow("iso utc") << "\"2024-03-07T00:00:00Z\"" << qint64(1709769600000);
        // Two in the morning at an offset of two hours is midnight in UTC, the same instant as the
        // row before.
        QTest::newRow("iso offset") << "\"2024-03-07T02:00:00+02:00\"" << qint64(1709769600000);
        QTest::newRow("iso millis") << "\"2024-03-07T00:00:00.250Z\"" << qint64(1709769600250);
        QTest::newRow("garbage") << "\"next week\"" << qint64(-1);
        QTest::newRow("null") << "null" << qint64(-1);
    }
    void epochOrIsoTimes()
    {
        QFETCH(QString, json);
        QFETCH(qint64, millis);
        const auto value = valueOf(json);
        const auto time = readLocalDateTimeFromEpochOrIso(ptr(value));
        // Rows that expect no time end here, before the optional is dereferenced.
        if (millis < 0) {
            QVERIFY(!time);
            return;
        }
        QVERIFY(time);
        QCOMPARE(time->timeSpec(), Qt::LocalTime);
        QCOMPARE(time->toMSecsSinceEpoch(), millis);
    }

    void isoTextsWithoutZoneAreLocal()
    {
        const auto dateOnly = parseIsoDateTime(QStringLiteral("2024-03-07"));
        QVERIFY(dateOnly);
        // Date and time fields are compared instead of the instant, which for a text without a
        // zone would differ with the zone of the machine.
        QCOMPARE(dateOnly->date(), QDate(2024, 3, 7));
        QCOMPARE(dateOnly->timeSpec(), Qt::LocalTime);
        const auto spaced = parseIsoDateTime(QStringLiteral("2024-03-07 10:15:00"));
        QVERIFY(spaced);
        QCOMPARE(spaced->time(), QTime(10, 15));
        // The offset is applied and not just dropped: 02:00 minus two hours gives midnight.
        const Json zoned = "2024-03-07T02:00:00+02:00";
        const auto utc = readUtcIsoDateTime(&zoned);
        QVERIFY(utc);
        QCOMPARE(utc->timeSpec(), Qt::UTC);
        QCOMPARE(utc->time(), QTime(0, 0));
    }
};

// The include below brings in the meta-object code of the class. It has to follow the class
// definition, because the class lives in this source file and not in a header.
VELMORO_REGISTER_TEST(LenientJsonTest);
#include "tst_lenient_json.moc"
