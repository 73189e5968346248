// The settings file: defaults for missing keys, the lenient reading rules per
// key, and the exact bytes written back.
#include "core/install/launcher_settings_file.h"

#include <QTest>

using namespace velmoro;
using Json = nlohmann::ordered_json;

// Each test passes JSON through fromJson, or settings through toJson or toFileBytes, and checks
// the result with no state kept between tests. The reading rules are driven by a table, one key
// per row, while the writing tests pin whole files and a round trip from settings to bytes and
// back. A new setting therefore touches the defaults, the list of read values and the expected
// bytes here.
class LauncherSettingsFileTest : public QObject {
    Q_OBJECT

private slots:
    void emptyObjectGivesDefaults()
    {
        const auto s = launcher_settings_file::fromJson(Json::object());
        QCOMPARE(s.installPath(), QStringLiteral("~/Velmoro"));
        QCOMPARE(s.maxMemoryMb(), 1024);
        QVERIFY(s.closeOnLaunch());
        QVERIFY(!s.enableSnapshots());
        QVERIFY(!s.allowPrerelease());
        QCOMPARE(s.languageCode(), QStringLiteral("en"));
        // The Java path is an optional, so a missing key reads as no value and not as an empty
        // string.
        QVERIFY(!s.javaExecutablePath());
    }

    // One key at a time; each row names the key, its JSON value and what reads back.
    void readingRules_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // Words are matched without regard to case. The default is true, so this row shows that
        // the text was really understood.
        QTest::newRow("close text No") << R"({"closeOnLaunch": "No"})"
                                       << "close=0";
        // A word that is neither yes nor no leaves the default, which is true for this key.
        QTest::newRow("close text maybe") << R"({"closeOnLaunch": "maybe"})"
                                          << "close=1";
        QTest::newRow("snapshots number 1") << R"({"enableSnapshots": 1})"
                                            << "snap=1";
        // Only the whole number 1 turns the flag on. The real 1.0 gives false, which is also this
        // key's default.
        QTest::newRow("snapshots real 1.0") << R"({"enableSnapshots": 1.0})"
                                            << "snap=0";
        QTest::newRow("prerelease yes") << R"({"allowPrerelease": " YES "})"
                                        << "pre=1";
        QTest::newRow("memory text") << R"({"maxMemoryMb": "4096"})"
                                     << "mem=4096";
        QTest::newRow("memory real") << R"({"maxMemoryMb": 4096.5})"
                                     << "mem=1024";
        // The JSON number type decides, not the value: 2048.0 has no fraction, yet it is a real
        // and falls back to 1024.
        QTest::newRow("memory whole real") << R"({"maxMemoryMb": 2048.0})"
                                           << "mem=1024";
        QTest::newRow("memory with unit") << R"({"maxMemoryMb": "2 GB"})"
                                          << "mem=1024";
        // The value is above 2147483647, the largest 32-bit int, and must give the default and not
        // a wrapped number.
        QTest::newRow("memory beyond int") << R"({"maxMemoryMb": 99999999999})"
                                           << "mem=1024";
        // Reading applies no lower bound, so whoever uses maxMemoryMb has to expect negative
        // values.
        QTest::newRow("memory negative kept") << R"({"maxMemoryMb": -5})"
                                              << "mem=-5";
        QTest::newRow("empty install path") << R"({"installPath": ""})"
                                            << "path=~/Velmoro";
        // A number is turned into its text here, while an empty text counts as missing and gives
        // the default path.
        QTest::newRow("number install path") << R"({"installPath": 5})"
                                             << "path=5";
        QTest::newRow("null language") << R"({"languageCode": null})"
                                       << "lang=en";
        QTest::newRow("language trimmed") << R"({"languageCode": " uk "})"
                                          << "lang=uk";
        QTest::newRow("blank java path") << R"({"javaExecutablePath": "   "})"
                                         << "java=<none>";
        QTest::newRow("java path") << R"({"javaExecutablePath": " C:\\j\\java.exe "})"
                                   << "java=C:\\j\\java.exe";
    }
    void readingRules()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const auto s = launcher_settings_file::fromJson(Json::parse(json.toStdString()));
        // A bool passed to arg() prints as 1 or 0, which is why the rows write close=0 and snap=1.
        const QStringList got = {
            QStringLiteral("close=%1").arg(s.closeOnLaunch()),
            QStringLiteral("snap=%1").arg(s.enableSnapshots()),
            QStringLiteral("pre=%1").arg(s.allowPrerelease()),
            QStringLiteral("mem=%1").arg(s.maxMemoryMb()),
            QStringLiteral("path=%1").arg(s.installPath()),
            QStringLiteral("lang=%1").arg(s.languageCode()),
            QStringLiteral("java=%1").arg(s.javaExecutablePath().value_or(QStringLiteral("<none>"))),
        };
        // The match is on a whole list element, so a row checks its own key alone; the joined list
        // appears only in the failure message.
        QVERIFY2(got.contains(expected), qPrintable(got.join(u' ')));
    }

    void fileBytesHaveExactKeyOrder()
    {
        // The layout is fixed to the byte: two-space indent, schemaVersion first, a newline at the
        // end, and no javaExecutablePath key when there is no path.
        const QByteArray expected = "{\n"
                                    "  \"schemaVersion\": 1,\n"
                                    "  \"installPath\": \"~/Velmoro\",\n"
                                    "  \"maxMemoryMb\": 1024,\n"
                                    "  \"closeOnLaunch\": true,\n"
                                    "  \"enableSnapshots\": false,\n"
                                    "  \"allowPrerelease\": false,\n"
                                    "  \"languageCode\": \"uk\"\n"
                                    "}\n";
        QCOMPARE(launcher_settings_file::toFileBytes(LauncherSettings(QStringLiteral("uk"))), expected);

        // The path has a backslash and non-Latin letters, so the round trip below also covers JSON
        // escaping and UTF-8.
        const LauncherSettings withJava(QStringLiteral("en"), QStringLiteral("D:\\Игры"), 2048, false, true, true,
                                        QStringLiteral("C:\\java.exe"));
        const Json json = launcher_settings_file::toJson(withJava);
        // ordered_json keeps insertion order, so back() is the key written last, which must be the
        // Java path.
        QCOMPARE(json.back().get<std::string>(), std::string("C:\\java.exe"));
        // These are the seven keys of the file above plus javaExecutablePath.
        QCOMPARE(json.size(), size_t(8));
        const auto back =
            launcher_settings_file::fromJson(Json::parse(launcher_settings_file::toFileBytes(withJava).toStdString()));
        QCOMPARE(back.installPath(), QStringLiteral("D:\\Игры"));
        // Comparing the bytes covers the remaining fields at once, as a value lost in reading
        // would change the second file.
        QCOMPARE(launcher_settings_file::toFileBytes(back), launcher_settings_file::toFileBytes(withJava));
    }

    // A blank path becomes no value on reading, so saving the settings again drops the key and
    // does not store blanks.
    void blankJavaPathIsNotWrittenBack()
    {
        const auto s = launcher_settings_file::fromJson(Json::parse(R"({"javaExecutablePath": "  "})"));
        QVERIFY(!launcher_settings_file::toJson(s).contains("javaExecutablePath"));
    }
};

QTEST_GUILESS_MAIN(LauncherSettingsFileTest)
#include "test_launcher_settings_file.moc"
