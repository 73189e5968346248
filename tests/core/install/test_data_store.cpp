// The data store: layout, the settings file's exact bytes and its failure
// cases, the install path rules, migration and clearing.
#include "desktop_fixtures.h"
#include "full_disk.h"

#include "core/install/install_path_rules.h"
#include "core/install/launcher_data_store.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;

// Runs the data store against real files in a temporary folder, then checks the bytes and names
// left on disk as well as the values returned. store() builds a new store over the same data
// folder, so a test can plant files before a store looks at them, or use a second store to prove
// that values come from disk. The asynchronous calls are driven to their end through awaitTask.
// The install path rules need no files: they are checked as functions from text to text.
class DataStoreTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir;
    QString settingsPath() const { return dir->filePath("data/settings.json"); }
    LauncherDataStore store() const { return LauncherDataStore(dir->filePath("data")); }

private slots:
    // Qt Test calls this before each test and each data row. Assigning the new folder destroys the
    // old QTemporaryDir, which deletes its files, so nothing carries over between rows.
    void init() { dir = std::make_unique<QTemporaryDir>(); }

    void firstReadWritesDefaultsWithExactBytes()
    {
        auto data = store();
        const LauncherSettings settings = awaitTask(data.readSettings("uk-UA"));
        QCOMPARE(settings.installPath(), data.rootDirectory());
        QCOMPARE(settings.languageCode(), QString("uk"));
        // Fixes key order, the two-space indent and the final newline. The root path goes in
        // unescaped, so the comparison relies on a temporary path without characters that JSON
        // escapes. No javaExecutablePath key appears while that setting is unset.
        const QByteArray expected = "{\n  \"schemaVersion\": 1,\n  \"installPath\": \"" + data.rootDirectory().toUtf8()
                                    + "\",\n  \"maxMemoryMb\": 1024,\n  \"closeOnLaunch\": true,\n"
                                      "  \"enableSnapshots\": false,\n  \"allowPrerelease\": false,\n"
                                      "  \"languageCode\": \"uk\"\n}\n";
        QCOMPARE(readFile(settingsPath()), expected);
        for (const char *folder : {"runtimes", "clients/velmoro", "downloads/launcher", "screenshots"})
            QVERIFY2(QFileInfo(dir->filePath(QString("data/") + folder)).isDir(), folder);
        // The warning file's name follows the settings language, here "uk" taken from "uk-UA".
        QVERIFY(QFile::exists(dir->filePath("data/НІКОМУ НЕ ПЕРЕДАВАЙТЕ ФАЙЛИ З ПАПКИ.txt")));
        // The pattern would also match a temporary such as settings.json.aB3xYz, so a single name
        // proves that the write left none behind.
        QCOMPARE(QDir(dir->filePath("data")).entryList({"settings.json*"}, QDir::Files), QStringList{"settings.json"});
    }

    // Temporaries left by a crashed settings write go when a store is set up;
    // a fresh one (another process writing now) and other files stay.
    void staleSettingsTemporariesAreRemoved()
    {
        // QVERIFY returns from the lambda only: after a failure in here the test is marked failed
        // but goes on with the next file.
        const auto make = [&](const char *name, int ageSeconds) {
            const QString path = dir->filePath(QString("data/") + name);
            writeFile(path, "{\"half\":");
            QFile file(path);
            // setFileTime needs an open file, and opening it as ReadWrite keeps the content.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(
                file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        };
        // Removal takes both a six-character suffix and enough age. This file has both. The next
        // has the suffix but is 5 seconds old, ".bak" is an hour old but has the wrong suffix, and
        // ".keep" adds text after the six characters.
        make("settings.json.aB3xYz", 3600);
        make("settings.json.Qw12Er", 5);
        make("settings.json.bak", 3600);
        make("settings.json.aB3xYz.keep", 3600);
        writeFile(settingsPath(), "{}");
        // Building the store is enough to trigger the removal; no read or write is started here.
        auto data = store();
        // Sorting by name is case-sensitive, so "Qw12Er" comes before "aB3xYz".
        QCOMPARE(
            QDir(dir->filePath("data")).entryList({"settings.json*"}, QDir::Files, QDir::Name),
            QStringList({"settings.json", "settings.json.Qw12Er", "settings.json.aB3xYz.keep", "settings.json.bak"}));
        QCOMPARE(readFile(settingsPath()), QByteArray("{}"));
    }

    void writeThenReadRoundTrips()
    {
        auto data = store();
        const QString install = dir->filePath("games");
        // The language goes in as "RU" and comes back as "ru" below.
        awaitTask(data.writeSettings(LauncherSettings("RU", install, 2048, false, true, false, QString("/opt/java"))));
        const QByteArray bytes = readFile(settingsPath());
        QVERIFY(bytes.endsWith("\"javaExecutablePath\": \"/opt/java\"\n}\n"));
        // A second store has no memory of the write, so what it returns must come from the file.
        auto again = store();
        const LauncherSettings read = awaitTask(again.readSettings("en"));
        QCOMPARE(read.languageCode(), QString("ru"));
        QCOMPARE(read.maxMemoryMb(), 2048);
        QCOMPARE(again.installRootDirectory(), QDir::toNativeSeparators(install));
        QCOMPARE(readFile(settingsPath()), bytes); // a successful read writes nothing
        QVERIFY(QFileInfo(install + "/clients/velmoro").isDir());
    }

    // A disk that takes no more bytes (a file size limit of 0 in a child
    // process stands in for it): the write fails as no space, the old
    // settings stay byte for byte and no empty file takes a name.
    void fullDiskKeepsTheOldFiles_data()
    {
        QTest::addColumn<QString>("language");
        // With "en" the warning file is already there from the first write. With "ru" the second
        // write also needs a warning file under a new name, so the full disk can hit that file
        // too.
        QTest::newRow("settings") << QString("en");
        QTest::newRow("warning file of a new language") << QString("ru");
    }
    void fullDiskKeepsTheOldFiles()
    {
        QFETCH(QString, language);
        auto data = store();
        const QString install = dir->filePath("games");
        // Runs with room on the disk, to create the state that the failed write has to leave
        // alone.
        awaitTask(data.writeSettings(LauncherSettings("en", install, 2048, false, true, false, std::nullopt)));
        const QByteArray before = readFile(settingsPath());
        const QStringList warningsBefore = QDir(install).entryList({"*.txt"}, QDir::Files);
        // The child reports through a number: 0 is the expected store error with noSpace() set, 1
        // a write that went through, 2 a store error with another cause and 3 some other
        // exception.
        const int code = exitCodeOnFullDisk([&] {
            try {
                awaitTask(
                    data.writeSettings(LauncherSettings(language, install, 4096, true, true, false, std::nullopt)));
            } catch (const LauncherDataStoreException &error) {
                return error.noSpace() ? 0 : 2;
            } catch (...) {
                return 3;
            }
            return 1;
        });
        QCOMPARE(code, 0);
        QCOMPARE(readFile(settingsPath()), before);
        QCOMPARE(QDir(dir->filePath("data")).entryList({"settings.json*"}, QDir::Files), QStringList{"settings.json"});
        QCOMPARE(QDir(install).entryList({"*.txt"}, QDir::Files), warningsBefore);
        // 2048 is the first write's value; 4096 would mean that part of the failed one had got
        // through.
        QCOMPARE(awaitTask(store().readSettings("en")).maxMemoryMb(), 2048);
    }

    // Content that is not settings is replaced; a file that cannot be used
    // right now is kept as it is.
    void badSettingsFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("list root") << QByteArray("[1,2]") << true;
        QTest::newRow("not json") << QByteArray("{oops") << true;
        // This row is valid JSON, but its folder cannot be made because the parent is a plain
        // file. Defaults are used for now and the file stays, so the chosen path and the 3000 MB
        // are not lost.
        QTest::newRow("install folder under a file")
            << QByteArray("{\"installPath\":\"BLOCKED/sub\",\"maxMemoryMb\":3000}") << false;
    }
    void badSettingsFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, replaced);
        writeFile(dir->filePath("blocker"), "a file, not a folder");
        // Data rows are built before init() creates the folder for the row, so the row carries a
        // marker word and the real path is put in here.
        content.replace("BLOCKED", dir->filePath("blocker").toUtf8());
        writeFile(settingsPath(), content);
        auto data = store();
        const LauncherSettings settings = awaitTask(data.readSettings("de"));
        // All three rows give the caller defaults in the requested language, also where the file
        // on disk is kept.
        QCOMPARE(settings.installPath(), data.rootDirectory());
        QCOMPARE(settings.languageCode(), QString("de"));
        // One check serves both outcomes: with replaced true the bytes must differ from the
        // planted content, with false they must be equal.
        QCOMPARE(readFile(settingsPath()) == content, !replaced);
    }

    void unreadableSettingsAreKept()
    {
        QDir().mkpath(settingsPath()); // a folder in the file's place cannot be read
        auto data = store();
        QCOMPARE(awaitTask(data.readSettings("en")).maxMemoryMb(), 1024);
        // The defaults were returned without being written over the folder.
        QVERIFY(QFileInfo(settingsPath()).isDir());
    }

    void missingKeysTakeStoreDefaults()
    {
        // A number written as text is accepted: "4096" is read as 4096. The absent install path
        // and language come from the store's root and from the argument, lower-cased.
        writeFile(settingsPath(), "{\"maxMemoryMb\":\"4096\"}");
        auto data = store();
        const LauncherSettings settings = awaitTask(data.readSettings("PL"));
        QCOMPARE(settings.installPath(), data.rootDirectory());
        QCOMPARE(settings.languageCode(), QString("pl"));
        QCOMPARE(settings.maxMemoryMb(), 4096);
    }

    void windowsPathRules_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        const QString root = "C:\\Users\\Ann\\Velmoro";
        QTest::newRow("blank") << "   "
                               << "C:\\Users\\Ann" << root;
        // A lone tilde means the default folder, as blank input does, and not the home folder.
        QTest::newRow("tilde") << "~"
                               << "C:\\Users\\Ann" << root;
        // The leading "~/" becomes the home folder plus a backslash and the rest is left as typed,
        // hence the mixed separators in the result.
        QTest::newRow("tilde slash") << "~/Games/Velmoro"
                                     << "C:\\Users\\Ann"
                                     << "C:\\Users\\Ann\\Games/Velmoro";
        QTest::newRow("absolute") << "D:\\Velmoro"
                                  << "C:\\Users\\Ann"
                                  << "D:\\Velmoro";
        QTest::newRow("unc") << "\\\\nas\\games"
                             << ""
                             << "\\\\nas\\games";
        QTest::newRow("relative") << "Games"
                                  << "C:\\Users\\Ann"
                                  << "C:\\Work\\Games";
        // A leading backslash takes just the drive of the working folder: with C:\Work the result
        // is C:\Games, not C:\Work\Games.
        QTest::newRow("root relative") << "\\Games"
                                       << ""
                                       << "C:\\Games";
        // A drive letter without a separator names another drive than the working folder's, so the
        // rest is put at that drive's root.
        QTest::newRow("other drive relative") << "D:Games"
                                              << ""
                                              << "D:\\Games";
        // Without a home folder the tilde is an ordinary name, and the input is joined to the
        // working folder like other relative paths.
        QTest::newRow("tilde without home") << "~\\x"
                                            << ""
                                            << "C:\\Work\\~\\x";
    }
    void windowsPathRules()
    {
        QFETCH(QString, input);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        // Default, home and working folder are all passed in, so the result does not depend on the
        // machine that runs the test.
        QCOMPARE(install_paths::normalizeWindows(input, "C:\\Users\\Ann\\Velmoro", home, "C:\\Work"), expected);
    }

    void nativePathRules()
    {
        QCOMPARE(install_paths::normalizeNative("~/Games", "/root/Velmoro", "/home/ann", "/work"),
                 QString("/home/ann/Games"));
        // Spaces around the input are cut before it is joined to the working folder.
        QCOMPARE(install_paths::normalizeNative(" rel ", "/d", "/h", "/work"), QString("/work/rel"));
        QCOMPARE(install_paths::normalizeNative("~", "/d", "/h", "/work"), QString("/d"));
    }

    void migrationMergesAndDeletesTheOldFolders()
    {
        auto data = store();
        awaitTask(data.readSettings("en"));
        const QString old = data.installRootDirectory();
        const QString target = dir->filePath("new");
        // a.jar exists on both sides and the copy from the old folder wins; b.jar exists only in
        // the target and survives the merge.
        writeFile(old + "/clients/velmoro/a.jar", "new a");
        writeFile(old + "/runtimes/r.bin", "r");
        writeFile(target + "/clients/velmoro/a.jar", "stale a");
        writeFile(target + "/clients/velmoro/b.jar", "b");
        awaitTask(data.migrateInstallPath("en", target, old));
        QCOMPARE(readFile(target + "/clients/velmoro/a.jar"), QByteArray("new a"));
        QCOMPARE(readFile(target + "/clients/velmoro/b.jar"), QByteArray("b"));
        QCOMPARE(readFile(target + "/runtimes/r.bin"), QByteArray("r"));
        QVERIFY(!QFileInfo::exists(old + "/clients"));
        QVERIFY(QFile::exists(target + "/DO NOT SHARE FILES FROM THIS FOLDER.txt"));
        // The same store object has switched to the new root; no second read was needed.
        QCOMPARE(data.installRootDirectory(), QDir::toNativeSeparators(target));
    }

    // One folder under two spellings, or a root inside a moved folder: nothing is lost.
    void migrationKeepsContentInPlace_data()
    {
        QTest::addColumn<QString>("newPath");
        QTest::addColumn<bool>("refused");
        // This row and the next name the source folder itself. Taking them for a separate target
        // and then deleting the old folder would delete the game, so the move has to notice that
        // both are one place.
        QTest::newRow("trailing separator") << "install/" << false;
        QTest::newRow("through a link") << "link" << false;
        // The target lies inside "clients", one of the folders to be moved, so the folder would
        // have to move into itself. The call is refused with an exception.
        QTest::newRow("inside clients") << "install/clients/nested" << true;
    }
    void migrationKeepsContentInPlace()
    {
        QFETCH(QString, newPath);
        QFETCH(bool, refused);
        const QString install = dir->filePath("install");
        writeFile(install + "/clients/velmoro/game.jar", "jar");
        QFile::link(install, dir->filePath("link"));
        auto data = store();
        bool threw = false;
        try {
            awaitTask(data.migrateInstallPath("en", dir->filePath(newPath), install));
        } catch (const LauncherDataStoreException &) {
            threw = true;
        }
        QCOMPARE(threw, refused);
        // Checked for refused and accepted rows alike: the game file must still be readable under
        // its old path.
        QCOMPARE(readFile(install + "/clients/velmoro/game.jar"), QByteArray("jar"));
    }

    void clearingKeepsTheDataRoot()
    {
        // Default settings put the install folder and the data root in one place, so clearing
        // cannot simply delete the whole root: settings and screenshots lie next to the downloaded
        // files.
        auto data = store();
        awaitTask(data.readSettings("en"));
        writeFile(data.gameClientDirectory() + "/a.jar", "a");
        writeFile(data.screenshotsDirectory() + "/s.png", "s");
        awaitTask(data.clearDownloadedContent("en"));
        QVERIFY(!QFile::exists(data.gameClientDirectory() + "/a.jar"));
        // The client folder is emptied but still exists afterwards.
        QVERIFY(QFileInfo(data.gameClientDirectory()).isDir());
        QVERIFY(QFile::exists(data.screenshotsDirectory() + "/s.png"));
        QVERIFY(QFile::exists(settingsPath()));
    }
};

QTEST_GUILESS_MAIN(DataStoreTest)
#include "test_data_store.moc"
