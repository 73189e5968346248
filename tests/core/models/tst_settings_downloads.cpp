#include "test_registry.h"

#include "core/models/download_task.h"
#include "core/models/game_screenshot.h"
#include "core/models/launcher_settings.h"

#include <QTest>

using namespace velmoro;

class SettingsDownloadsTest : public QObject {
    Q_OBJECT

private slots:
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
