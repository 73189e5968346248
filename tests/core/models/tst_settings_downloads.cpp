#include "test_registry.h"

#include "core/models/download_task.h"
#include "core/models/game_screenshot.h"
#include "core/models/launcher_settings.h"

#include <QtTest>

using namespace velmoro;
using Json = nlohmann::ordered_json;

class SettingsDownloadsTest : public QObject {
    Q_OBJECT

private slots:
    void emptyObjectGivesDefaults()
    {
        const auto s = LauncherSettings::fromJson(Json::object());
        QCOMPARE(s.installPath(), QStringLiteral("~/Velmoro"));
        QCOMPARE(s.maxMemoryMb(), 1024);
        QVERIFY(s.closeOnLaunch());
        QVERIFY(!s.enableSnapshots());
        QVERIFY(!s.allowPrerelease());
        QCOMPARE(s.languageCode(), QStringLiteral("en"));
        QVERIFY(!s.javaExecutablePath());
    }

    // One key at a time; each row names the key, its JSON value and what reads back.
    void readingRules_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("close text No") << R"({"closeOnLaunch": "No"})"
                                       << "close=0";
        QTest::newRow("close text maybe") << R"({"closeOnLaunch": "maybe"})"
                                          << "close=1";
        QTest::newRow("snapshots number 1") << R"({"enableSnapshots": 1})"
                                            << "snap=1";
        QTest::newRow("snapshots real 1.0") << R"({"enableSnapshots": 1.0})"
                                            << "snap=0";
        QTest::newRow("prerelease yes") << R"({"allowPrerelease": " YES "})"
                                        << "pre=1";
        QTest::newRow("memory text") << R"({"maxMemoryMb": "4096"})"
                                     << "mem=4096";
        QTest::newRow("memory real") << R"({"maxMemoryMb": 4096.5})"
                                     << "mem=1024";
        QTest::newRow("memory whole real") << R"({"maxMemoryMb": 2048.0})"
                                           << "mem=1024";
        QTest::newRow("memory with unit") << R"({"maxMemoryMb": "2 GB"})"
                                          << "mem=1024";
        QTest::newRow("memory beyond int") << R"({"maxMemoryMb": 99999999999})"
                                           << "mem=1024";
        QTest::newRow("memory negative kept") << R"({"maxMemoryMb": -5})"
                                              << "mem=-5";
        QTest::newRow("empty install path") << R"({"installPath": ""})"
                                            << "path=~/Velmoro";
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
        const auto s = LauncherSettings::fromJson(Json::parse(json.toStdString()));
        const QStringList got = {
            QStringLiteral("close=%1").arg(s.closeOnLaunch()),
            QStringLiteral("snap=%1").arg(s.enableSnapshots()),
            QStringLiteral("pre=%1").arg(s.allowPrerelease()),
            QStringLiteral("mem=%1").arg(s.maxMemoryMb()),
            QStringLiteral("path=%1").arg(s.installPath()),
            QStringLiteral("lang=%1").arg(s.languageCode()),
            QStringLiteral("java=%1").arg(s.javaExecutablePath().value_or(QStringLiteral("<none>"))),
        };
        QVERIFY2(got.contains(expected), qPrintable(got.join(u' ')));
    }

    void fileBytesHaveExactKeyOrder()
    {
        const QByteArray expected = "{\n"
                                    "  \"schemaVersion\": 1,\n"
                                    "  \"installPath\": \"~/Velmoro\",\n"
                                    "  \"maxMemoryMb\": 1024,\n"
                                    "  \"closeOnLaunch\": true,\n"
                                    "  \"enableSnapshots\": false,\n"
                                    "  \"allowPrerelease\": false,\n"
                                    "  \"languageCode\": \"uk\"\n"
                                    "}\n";
        QCOMPARE(LauncherSettings(QStringLiteral("uk")).toFileBytes(), expected);

        const LauncherSettings withJava(QStringLiteral("en"), QStringLiteral("D:\\Игры"), 2048, false, true, true,
                                        QStringLiteral("C:\\java.exe"));
        const Json json = withJava.toJson();
        QCOMPARE(json.back().get<std::string>(), std::string("C:\\java.exe"));
        QCOMPARE(json.size(), size_t(8));
        const auto back = LauncherSettings::fromJson(Json::parse(withJava.toFileBytes().toStdString()));
        QCOMPARE(back.installPath(), QStringLiteral("D:\\Игры"));
        QCOMPARE(back.toFileBytes(), withJava.toFileBytes());
    }

    void blankJavaPathIsNotWrittenBack()
    {
        const auto s = LauncherSettings::fromJson(Json::parse(R"({"javaExecutablePath": "  "})"));
        QVERIFY(!s.toJson().contains("javaExecutablePath"));
    }

    void copyKeepsFlagsAndClearsJavaOnlyWhenAsked()
    {
        const LauncherSettings s(QStringLiteral("en"), QStringLiteral("/games"), 3000, false, true, true,
                                 QStringLiteral("/usr/bin/java"));
        const auto kept = s.copyWith(QStringLiteral("uk"));
        QCOMPARE(kept.languageCode(), QStringLiteral("uk"));
        QCOMPARE(kept.installPath(), QStringLiteral("/games"));
        QCOMPARE(kept.maxMemoryMb(), 3000);
        QCOMPARE(kept.javaExecutablePath(), std::optional<QString>(QStringLiteral("/usr/bin/java")));
        const auto cleared = s.copyWith(QStringLiteral("uk"), QStringLiteral("/new"), 4096, true);
        QVERIFY(!cleared.javaExecutablePath());
        QCOMPARE(cleared.installPath(), QStringLiteral("/new"));
        QCOMPARE(cleared.maxMemoryMb(), 4096);
        QVERIFY(!cleared.closeOnLaunch() && cleared.enableSnapshots() && cleared.allowPrerelease());
    }

    void downloadCopyDropsTheErrorUnlessGiven()
    {
        const DownloadTask failed({.id = QStringLiteral("runtime-java17"),
                                   .title = QStringLiteral("Java"),
                                   .currentVersion = QStringLiteral("17"),
                                   .status = DownloadStatus::failed,
                                   .progress = 0.4,
                                   .bytesDownloaded = 40,
                                   .totalBytes = 100,
                                   .errorMessage = QStringLiteral("disk full")});
        const auto progressed = failed.copyWith({.progress = 0.5});
        QVERIFY(!progressed.errorMessage());
        QCOMPARE(progressed.progress(), 0.5);
        QCOMPARE(progressed.status(), DownloadStatus::failed);
        QCOMPARE(progressed.bytesDownloaded(), qint64(40));
        QCOMPARE(progressed.id(), QStringLiteral("runtime-java17"));
        const auto refailed = failed.copyWith({.errorMessage = QStringLiteral("again")});
        QCOMPARE(refailed.errorMessage(), std::optional<QString>(QStringLiteral("again")));
    }

    void screenshotFileNameAndEquality()
    {
        QCOMPARE(GameScreenshot::fileNameOf(QStringLiteral("C:\\shots\\a.png")), QStringLiteral("a.png"));
        QCOMPARE(GameScreenshot::fileNameOf(QStringLiteral("/home/p/shots/b.png")), QStringLiteral("b.png"));
        QCOMPARE(GameScreenshot::fileNameOf(QStringLiteral("c.png")), QStringLiteral("c.png"));

        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1709769600000, Qt::UTC);
        const GameScreenshot::Fields base{
            .path = QStringLiteral("/s/a.png"), .modifiedAt = when, .sizeBytes = 10, .width = 4, .height = 3};
        const GameScreenshot plain(base);
        QCOMPARE(plain, GameScreenshot(base));
        QCOMPARE(qHash(plain), qHash(GameScreenshot(base)));

        auto titled = base;
        titled.gameTitle = QStringLiteral("Skyblock");
        QVERIFY(plain != GameScreenshot(titled));

        // The same instant as a local time is another kind of time.
        auto local = base;
        local.modifiedAt = when.toLocalTime();
        QVERIFY(plain != GameScreenshot(local));
    }
};

VELMORO_REGISTER_TEST(SettingsDownloadsTest);
#include "tst_settings_downloads.moc"
