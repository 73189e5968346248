// The replacement scripts: the Windows script as text (byte-order mark,
// parameters, no values in its text), archive confinement, and the POSIX
// stand-in really replacing a temporary installation and restarting it.
#include "core/update/launcher_self_updater.h"
#include "core/update/launcher_update_archive.h"
#include "core/update/launcher_update_script.h"

#include "platform/process_exit.h"

#include "stored_zip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;
using velmoro::testing::storedZip;
using velmoro::testing::ZipEntry;

namespace {

// A missing file reads as empty, which lets a test poll for a file that a script has yet to write.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and replaces any earlier content. The execute bit is added to the
// permissions the file already has.
void writeBytes(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A stand-in launcher: records that it was started, with its version.
QByteArray launcherScript(const QByteArray &version)
{
    // Writes next to itself, whatever the working folder, so a "started" file in the installation
    // shows which version was run from there.
    return "#!/bin/sh\necho " + version + " > \"$(dirname \"$0\")/started\"\n";
}

// Runs the POSIX script to its end (no process to wait for) and gives its exit
// code. The script stages in <folder>/staging.
int runPosixScript(const QString &folder, const QString &installDir, const QString &archive)
{
    const QString script = folder + "/update.sh";
    writeBytes(script, update_script::posixScriptBytes());
    QDir().mkpath(folder + "/staging");
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Gives the script a staging folder of its own, so a test can check that it is empty
    // afterwards.
    environment.insert("TMPDIR", folder + "/staging");
    shell.setProcessEnvironment(environment);
    // The last argument is the id of the process to wait for, one chosen so that nothing holds the
    // script up.
    shell.start("/bin/sh", update_script::posixArguments(script, installDir + "/velmoro_launcher", installDir, archive,
                                                         999999999));
    // Bounded, so a script that hangs can't block the tests forever.
    shell.waitForFinished(20000);
    return shell.exitCode();
}

} // namespace

// The Windows script is checked only as text and arguments, as it can't run under the POSIX shell
// used here. The POSIX script is really run against temporary installations.
class SelfUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void windowsScriptMatchesGolden();
    void windowsArgumentsCarryTheValues();
    void archiveEntries_data();
    void archiveEntries();
    void unsafeArchiveFailsBeforeExit();
    void posixScriptReplacesAndRestarts();
    void posixScriptKeepsInstallWithoutLauncher();
    void posixScriptRefusesEscapingEntry();
    void installerGetsSilentArguments();
};

void SelfUpdateTest::windowsScriptMatchesGolden()
{
    const QByteArray bytes = update_script::windowsScriptBytes();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // read as UTF-8 by Windows PowerShell
    // LAUNCH_GOLDEN_DIR comes from the build as a string literal and is joined with the file name
    // at compile time.
    const QByteArray golden = readBytes(QStringLiteral(LAUNCH_GOLDEN_DIR "/velmoro-launcher-update.ps1"));
    // readBytes() gives nothing for a missing file, so this tells a wrong folder apart from a
    // changed script.
    QVERIFY(!golden.isEmpty());
    // Skips the three bytes of the mark and compares the rest. The golden file has plain line
    // feeds while the script uses CRLF, so its line ends are converted first.
    QCOMPARE(bytes.mid(3), QByteArray(golden).replace("\n", "\r\n"));
    QVERIFY(bytes.contains("param(\r\n"));
    QVERIFY(!bytes.contains("Expand-Archive")); // refuses package names without ".zip"
    QVERIFY(!bytes.contains("__EXE__") && !bytes.contains("__ZIP__"));
}

void SelfUpdateTest::windowsArgumentsCarryTheValues()
{
    // A value with quotes, dollars and typographic quotes reaches the script
    // as one argument; nothing of it is spliced into the script text.
    const QString zip = QStringLiteral("C:\\Users\\Ярослав\\a\u201D; $x `b\".bin");
    const QStringList args =
        update_script::windowsArguments("C:\\t\\s.ps1", "C:\\V\\velmoro_launcher.exe", "C:\\V", zip);
    // Each parameter name is followed by its value as a separate list element, so the values need
    // no quoting here.
    QCOMPARE(args, (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", "C:\\t\\s.ps1", "-Exe",
                                "C:\\V\\velmoro_launcher.exe", "-InstallDir", "C:\\V", "-Zip", zip}));
}

// An entry is confined if unpacking it can't leave the target folder, judged by its name alone and
// by the rules of both systems.
void SelfUpdateTest::archiveEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("confined");
    QTest::newRow("file") << "Velmoro/VelmoroLauncher.exe" << true;
    QTest::newRow("folder") << "Velmoro/data/" << true;
    // Only a part that is exactly ".." goes up; dots inside a longer name are harmless.
    QTest::newRow("dots in names") << "a..b/..c" << true;
    QTest::newRow("parent") << "../evil.exe" << false;
    // Goes down one folder and up two, so it ends outside although it starts inside.
    QTest::newRow("inner parent") << "a/../../evil" << false;
    // Backslashes count as separators too, since Windows would follow them.
    QTest::newRow("backslash parent") << "a\\..\\..\\evil" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    // No slash at all, but on Windows the drive prefix points away from the target folder.
    QTest::newRow("drive") << "C:evil.exe" << false;
    QTest::newRow("empty") << "" << false;
}

void SelfUpdateTest::archiveEntries()
{
    QFETCH(QString, name);
    QFETCH(bool, confined);
    QCOMPARE(update_archive::isConfinedEntry(name), confined);
}

// The archive must be rejected while the launcher still runs, because after the exit nobody would
// be left to report the error.
void SelfUpdateTest::unsafeArchiveFailsBeforeExit()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("launcher-update.bin");
    writeBytes(archive, storedZip({{"ok.txt", "x"}, {"../../evil.exe", "MZ"}}));
    // Names come back as stored and in order, without filtering, so the check sees the escaping
    // one.
    QCOMPARE(update_archive::entryNames(archive), (QStringList{"ok.txt", "../../evil.exe"}));

    QList<int> exits;
    platform::setProcessExitHandler([&](int code) { exits << code; });
    LauncherSelfUpdater::Environment environment;
    environment.temporaryFolder = dir.path();
    // Would report a successful start, so an exit would be recorded if the archive were not
    // rejected before that.
    environment.startDetached = [](const QString &, const QStringList &, QString *) { return true; };
    LauncherUpdateInfo info;
    info.package = LauncherUpdatePackage{"launcher-update.bin", "zip", 0, "", QUrl(), "self_replace"};
    try {
        LauncherSelfUpdater(environment).apply(archive, info);
        // Reached only if apply() did not throw.
        QFAIL("an escaping archive was applied");
    } catch (const LauncherUpdateException &e) {
        QCOMPARE(e.message(), QString("Launcher update archive has an entry outside its folder: ../../evil.exe"));
    }
    // Overwrites the same file. Unreadable content must raise an error and not pass as an archive
    // without entries.
    writeBytes(archive, "not a zip at all");
    QVERIFY_THROWS_EXCEPTION(LauncherUpdateException, update_archive::entryNames(archive));
    platform::setProcessExitHandler({});
    QVERIFY(exits.isEmpty());
}

void SelfUpdateTest::posixScriptReplacesAndRestarts()
{
    QTemporaryDir dir;
    const QString install = dir.filePath("install");
    writeBytes(install + "/velmoro_launcher", launcherScript("v1"), true);
    // Not in the package, so it shows that the update copies over the installation and doesn't
    // empty it first.
    writeBytes(install + "/keep.txt", "kept");
    // Named like the default package: no ".zip" ending.
    const QString archive = dir.filePath("downloads/launcher-update.bin");
    // All entries sit under pkg/. The script has to take the folder that holds the launcher as the
    // root, so pkg/data/new.txt ends up as data/new.txt in the installation.
    writeBytes(
        archive,
        storedZip({{"pkg/", {}}, {"pkg/velmoro_launcher", launcherScript("v2"), true}, {"pkg/data/new.txt", "new"}}));

    // The process the script waits for: it must be gone before files change.
    QProcess running;
    running.start("/bin/sleep", {"1"});
    QVERIFY(running.waitForStarted());

    const QString staging = dir.filePath("staging");
    QDir().mkpath(staging);
    // Set for this process, because the script is started by apply() and inherits its environment.
    // It is unset again at the end.
    qputenv("TMPDIR", QFile::encodeName(staging)); // where the script stages

    QList<int> exits;
    platform::setProcessExitHandler([&](int code) { exits << code; });
    // startDetached keeps its default here, so the script is really started; only the exit is
    // replaced.
    LauncherSelfUpdater::Environment environment;
    environment.executablePath = install + "/velmoro_launcher";
    // The sleeping process plays the part of the running launcher.
    environment.processId = running.processId();
    environment.temporaryFolder = dir.filePath("tmp");
    QDir().mkpath(environment.temporaryFolder);
    LauncherUpdateInfo info;
    info.package = LauncherUpdatePackage{"launcher-update.bin", "zip", 0, "", QUrl(), "self_replace"};
    LauncherSelfUpdater(environment).apply(archive, info);
    platform::setProcessExitHandler({});
    QCOMPARE(exits, QList<int>{0});
    // Holds only while the one-second sleep is still running, so nothing slow may come between its
    // start and this line.
    QVERIFY(!QFile::exists(install + "/data/new.txt")); // still waiting for the process

    // The file is written by the new launcher itself, so "v2" proves both the replacement and the
    // restart. The wait has to cover the rest of the sleep as well as the copying.
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(install + "/started"), QByteArray("v2\n"), 15000);
    // Can be read without waiting, as the restart comes after the files are in place.
    QCOMPARE(readBytes(install + "/data/new.txt"), QByteArray("new"));
    QCOMPARE(readBytes(install + "/keep.txt"), QByteArray("kept"));
    QCOMPARE(QDir(environment.temporaryFolder).entryList({"velmoro-launcher-update-*"}, QDir::Dirs).size(), 1);
    // Polled, because the script may still be cleaning up after the new launcher has written its
    // file.
    QTRY_VERIFY(QDir(staging).isEmpty()); // the staging folder is removed at the end
    qunsetenv("TMPDIR");
    // Lets the child end properly before its QProcess is destroyed.
    running.waitForFinished();
}

// A package without a launcher would leave an installation that can't start, so the script must
// give up before touching any file.
void SelfUpdateTest::posixScriptKeepsInstallWithoutLauncher()
{
    QTemporaryDir dir;
    const QString install = dir.filePath("install");
    writeBytes(install + "/velmoro_launcher", launcherScript("v1"), true);
    const QString archive = dir.filePath("p.zip");
    writeBytes(archive, storedZip({{"pkg/readme.txt", "no launcher here"}}));
    QCOMPARE(runPosixScript(dir.path(), install, archive), update_script::kNoLauncherInArchive);
    // Neither the readme nor a "started" file may appear: nothing was copied and the old launcher
    // was not run.
    QCOMPARE(QDir(install).entryList(QDir::Files), QStringList{"velmoro_launcher"});
    QVERIFY(QDir(dir.filePath("staging")).isEmpty()); // a refused package leaves no staging behind
}

void SelfUpdateTest::posixScriptRefusesEscapingEntry()
{
    QTemporaryDir dir;
    const QString install = dir.filePath("a/b/install");
    writeBytes(install + "/velmoro_launcher", launcherScript("v1"), true);
    const QString archive = dir.filePath("p.zip");
    // The package also holds a valid launcher, so the escaping entry is the only reason to refuse
    // it.
    writeBytes(archive,
               storedZip({{"pkg/velmoro_launcher", launcherScript("v2"), true}, {"../../../../../../evil.txt", "x"}}));
    QCOMPARE(runPosixScript(dir.path(), install, archive), update_script::kEntryOutsideStaging);
    // The whole package is refused, not just the bad entry: the old launcher is still in place.
    QCOMPARE(readBytes(install + "/velmoro_launcher"), launcherScript("v1"));
    QVERIFY(QDir(dir.filePath("staging")).isEmpty());
}

void SelfUpdateTest::installerGetsSilentArguments()
{
    QTemporaryDir dir;
    QStringList base = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"};
    // A blank folder counts as none, so no log argument is added.
    QCOMPARE(LauncherSelfUpdater::installerArguments(QString("  ")), base);
    // With a folder given, the call also creates the log directory, as the check below shows, so
    // the installer finds it ready.
    const QStringList withLog = LauncherSelfUpdater::installerArguments(dir.path());
    QCOMPARE(withLog.mid(0, 4), base);
    QCOMPARE(withLog.at(4), "/LOG=" + QDir::toNativeSeparators(dir.filePath("Velmoro/logs/installer.log")));
    QVERIFY(QFileInfo(dir.filePath("Velmoro/logs")).isDir());

    QList<int> exits;
    QStringList started;
    platform::setProcessExitHandler([&](int code) { exits << code; });
    LauncherSelfUpdater::Environment environment;
    environment.localAppData = QString();
    environment.startDetached = [&](const QString &program, const QStringList &args, QString *) {
        started << program << args;
        return true;
    };
    LauncherUpdateInfo info;
    // The file name has no .exe ending; the kind alone, trimmed and compared without case, marks
    // the package as an installer.
    info.package = LauncherUpdatePackage{"Setup.bin", " EXE ", 0, "", QUrl(), "self_replace"};
    // The file doesn't exist, which is fine because the start is only recorded.
    LauncherSelfUpdater(environment).apply(dir.filePath("Setup.bin"), info);

    environment.startDetached = [](const QString &, const QStringList &, QString *error) {
        *error = "refused";
        return false;
    };
    // A start that fails must throw and not end the process, or the launcher would close with
    // nothing to replace it.
    QVERIFY_THROWS_EXCEPTION(LauncherUpdateException, LauncherSelfUpdater(environment).apply("/x/Setup.exe", info));
    platform::setProcessExitHandler({});
    // The exact list also proves that there was one recorded start, with the silent arguments and
    // no log.
    QCOMPARE(started, QStringList{dir.filePath("Setup.bin")} + base);
    QCOMPARE(exits, QList<int>{0}); // not after the refused start
}

QTEST_GUILESS_MAIN(SelfUpdateTest)
#include "test_self_update.moc"
