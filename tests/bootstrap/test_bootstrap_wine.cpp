// The cross-built bootstrap under wine64, with a fake runner in a test-owned
// prefix: start-up paths, exit codes, registry, command line and log.
#include <QTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Runs the bootstrap through wine on throwaway installs and judges it by its exit code, its log,
// the registry and the record that the fake runner writes. initTestCase creates the prefix and
// finds the user's data folder, which readLog needs. Each test then builds an install with
// makeInstall, starts it with runBootstrap and reads the results back. The prefix is shared, so
// the registry and the log carry over from one test to the next, while the runner record is
// removed before each run.
const QString kBootstrapDir = QStringLiteral(VELMORO_BOOTSTRAP_X64_DIR);

// makeInstall creates these as empty files, and runs still succeed with them, so the tests cover
// their presence and not their content. The names are relative to the payload folder, the form
// that the omit list also uses.
const QStringList kPayloadFiles = {"Qt6Core.dll",        "msvcp140.dll", "vcruntime140.dll",
                                   "vcruntime140_1.dll", "data/app.so",  "data/icudtl.dat"};

struct Run {
    // Stays at -1 when the bootstrap crashes, cannot be started or runs out of time, so it matches
    // neither of the codes 0 and 1 that the tests expect.
    int exitCode = -1;
    qint64 elapsedMs = 0;
};

// Wine shows the Unix root as drive Z:, so /tmp/a becomes Z:\tmp\a. On Unix toNativeSeparators
// leaves slashes alone, and the replace does the work.
QString WindowsPath(const QString &unixPath)
{
    return "Z:" + QDir::toNativeSeparators(unixPath).replace('/', '\\');
}

} // namespace

class BootstrapWineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startsRunnerAndWaitsForFirstFrame();
    void registersLinkScheme();
    void forwardsOnlyTheLinkWhenStartedByOne();
    void reportsMissingPayloadEntries();
    void reportsRunnerThatEndsEarly_data();
    void reportsRunnerThatEndsEarly();
    void reportsRunnerThatNeverAnswers();
    void reportsRunnerThatCannotStart();

private:
    QProcessEnvironment baseEnvironment() const;
    int wine(const QStringList &arguments, QByteArray *output = nullptr, int timeoutMs = 60000);
    QString makeInstall(const QString &name, const QString &variant, const QStringList &omit = {});
    Run runBootstrap(const QString &install, const QStringList &arguments, const QString &mode);
    QString readLog();
    QStringList recordedRunner();

    // Holds the prefix, the installs and the runner record, and deletes them all when the test
    // object is destroyed.
    QTemporaryDir m_root;
    QString m_prefix;
    // Unix path of the AppData/Local folder inside the prefix, set once by initTestCase.
    QString m_localData;
    QString m_record;
    // Numbers the installs so that no two share a folder, even when a data-driven test uses the
    // same name again.
    int m_installs = 0;
};

QProcessEnvironment BootstrapWineTest::baseEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a display the error box returns at once instead of waiting for a click.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("WINEPREFIX", m_prefix);
    // Silences wine's own diagnostics, which would otherwise mix into the output that wine()
    // captures from both channels.
    env.insert("WINEDEBUG", "-all");
    // An empty override disables these two libraries, so creating the prefix does not stop to
    // offer the Mono and Gecko add-ons.
    env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
    // wineserver keeps a folder for its socket in the temporary folder: keep it
    // inside the test's own, which is removed at the end.
    env.insert("TMPDIR", m_root.path());
    return env;
}

// Runs one wine command to its end and returns its exit code, or -1 if it fails to start, crashes
// or times out. On a timeout or a failed start the output argument is left untouched.
int BootstrapWineTest::wine(const QStringList &arguments, QByteArray *output, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(baseEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(VELMORO_WINE64_PATH), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void BootstrapWineTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_prefix = m_root.filePath("prefix");
    m_record = m_root.filePath("runner-record.txt");
    QByteArray output;
    // Creating a prefix is much slower than an ordinary command, hence three minutes in place of
    // the default one.
    QCOMPARE(wine({"wineboot", "-i"}, &output, 180000), 0);
    // The user folder is named after the account that runs the tests, so it is searched for.
    // Public is skipped because the bootstrap writes to the folder of the current user.
    const QStringList users = QDir(m_prefix + "/drive_c/users").entryList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &user : users) {
        const QString local = m_prefix + "/drive_c/users/" + user + "/AppData/Local";
        if (user != "Public" && QDir(local).exists())
            m_localData = local;
    }
    QVERIFY2(!m_localData.isEmpty(), "the prefix has no per-user local application data folder");
}

void BootstrapWineTest::cleanupTestCase()
{
    // The wine server can outlive the programs it served. It has to stop before m_root deletes the
    // prefix, and it needs the same environment to find the server of this prefix and not another
    // one.
    QProcess server;
    server.setProcessEnvironment(baseEnvironment());
    server.start(QStringLiteral(VELMORO_WINESERVER_PATH), {"-k"});
    server.waitForFinished(30000);
}

// Builds an install folder with the bootstrap on top and the payload under app/x64, leaving out
// the entries in omit. Returns its path, or an empty string if a file cannot be copied or created.
// The variant "test" takes the bootstrap from the test folder, and any other value takes the
// release one; the runner is the fake one in both cases.
QString BootstrapWineTest::makeInstall(const QString &name, const QString &variant, const QStringList &omit)
{
    // The counter makes the name unique: the first install, named "ok", becomes "ok-1".
    const QString install = m_root.filePath(QString("%1-%2").arg(name).arg(++m_installs));
    const QString payload = install + "/app/x64";
    QDir().mkpath(payload + "/data");
    const QString exe = variant == "test" ? QString(kBootstrapDir + "/test/VelmoroLauncher.exe")
                                          : kBootstrapDir + "/VelmoroLauncher.exe";
    if (!QFile::copy(exe, install + "/VelmoroLauncher.exe"))
        return {};
    if (!omit.contains("velmoro_launcher.exe")
        && !QFile::copy(kBootstrapDir + "/test/runner/velmoro_launcher.exe", payload + "/velmoro_launcher.exe"))
        return {};
    for (const QString &file : kPayloadFiles) {
        if (omit.contains(file))
            continue;
        // Opening for writing is enough to create the empty file, and the destructor closes it.
        QFile dummy(payload + "/" + file);
        if (!dummy.open(QIODevice::WriteOnly))
            return {};
    }
    // This entry is a folder, so it cannot go through the file loop above.
    if (!omit.contains("data/assets"))
        QDir().mkpath(payload + "/data/assets");
    return install;
}

// Starts the installed bootstrap and waits up to 60 seconds for it. The mode and the record path
// reach the fake runner through environment variables, which leaves the command line free for the
// arguments under test.
Run BootstrapWineTest::runBootstrap(const QString &install, const QStringList &arguments, const QString &mode)
{
    // Without this, a record left by an earlier run could pass for one from this run, and the
    // check that the runner was not started would fail.
    QFile::remove(m_record);
    QProcess process;
    QProcessEnvironment env = baseEnvironment();
    env.insert("VELMORO_FAKE_RUNNER_MODE", mode);
    env.insert("VELMORO_FAKE_RUNNER_RECORD", WindowsPath(m_record));
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The clock starts before wine does, so elapsedMs includes wine's start-up as well as the
    // bootstrap's own time.
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(VELMORO_WINE64_PATH), QStringList{install + "/VelmoroLauncher.exe"} + arguments);
    Run run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    else
        process.kill(), process.waitForFinished();
    run.elapsedMs = timer.elapsed();
    return run;
}

// Returns the whole log as text, or an empty string if there is none. Line ends are kept as
// written, because the tests tell the \r\n that ends a record from a bare \n inside a message.
QString BootstrapWineTest::readLog()
{
    QFile file(m_localData + "/Velmoro/logs/bootstrap-latest.log");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A byte-order mark replaces the whole result with a marker, so checks for expected text fail
    // and print the cause.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("<byte-order mark>");
    return QString::fromUtf8(bytes);
}

// Gives the fake runner's record line by line: first the payload folder, then one line for each
// argument. The list is empty if the runner never wrote a record.
QStringList BootstrapWineTest::recordedRunner()
{
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // The final line break leaves an empty last piece, which would add one to the sizes that the
    // tests compare.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void BootstrapWineTest::startsRunnerAndWaitsForFirstFrame()
{
    const QString install = makeInstall("ok", "release");
    QVERIFY(!install.isEmpty());
    // A stale log from another run must be replaced, not appended to.
    QCOMPARE(runBootstrap(install, {}, "exit:0").exitCode, 1);

    // The value with a space shows that quoting survives the hand-over. The caller's own
    // ready-file option must not reach the runner, since the bootstrap adds one of its own.
    const Run run = runBootstrap(install, {"--messenger-window", "a b", "--bootstrap-ready-file=C:\\old"}, "ready:300");
    QCOMPARE(run.exitCode, 0);

    const QStringList runner = recordedRunner();
    // Folder, two forwarded arguments and the bootstrap's ready-file option make four; a fifth
    // line would mean that the caller's option had slipped through.
    QCOMPARE(runner.size(), 4);
    QCOMPARE(runner[0].toLower(), WindowsPath(install + "/app/x64").toLower());
    QCOMPARE(runner.mid(1, 2), (QStringList{"--messenger-window", "a b"}));
    // The user name and the two numbers vary from run to run, so the pattern fixes only the folder
    // and the shape of the name.
    const QRegularExpression readyOption(
        R"(^--bootstrap-ready-file=C:\\users\\[^\\]+\\AppData\\Local\\Velmoro\\bootstrap\\ready-\d+-\d+\.json$)");
    QVERIFY2(readyOption.match(runner[3]).hasMatch(), qPrintable(runner[3]));
    QVERIFY2(QDir(m_localData + "/Velmoro/bootstrap").entryList(QDir::Files).isEmpty(),
             "the readiness file is deleted once seen");

    const QString log = readLog();
    QVERIFY2(log.endsWith("\r\n"), qPrintable(log));
    QStringList records = log.split("\r\n");
    // The log ends with \r\n, so the split leaves an empty last piece that is not a record.
    records.removeLast();
    const QRegularExpression stamp(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\] )");
    QStringList texts;
    for (const QString &record : records) {
        QVERIFY2(stamp.match(record).hasMatch(), qPrintable(record));
        // The stamp is 26 characters long: an opening bracket, 23 for date and time with
        // milliseconds, a closing bracket and a space.
        texts << record.mid(26);
    }
    // An exact count also shows that nothing is left from the first run, whose records would add
    // to the six.
    QCOMPARE(texts.size(), 6);
    QCOMPARE(texts[0], "=== Velmoro bootstrap started ===");
    QCOMPARE(texts[1].toLower(), ("Bootstrap executable: " + WindowsPath(install + "/VelmoroLauncher.exe")).toLower());
    QCOMPARE(texts[2], "Selected Windows x64 launcher payload");
    QCOMPARE(texts[3], "Required launcher files verified");
    QVERIFY2(texts[4].startsWith("Starting launcher process: "), qPrintable(texts[4]));
    QVERIFY2(!texts[4].contains("a b") && !texts[4].contains("messenger"), "argument values stay out of the log");
    QCOMPARE(texts[5], "Launcher confirmed its first frame");
}

void BootstrapWineTest::registersLinkScheme()
{
    const QString install = makeInstall("registry", "release");
    QCOMPARE(runBootstrap(install, {}, "ready:0").exitCode, 0);

    QByteArray scheme, command;
    QCOMPARE(wine({"reg", "query", R"(HKCU\Software\Classes\velmoro)"}, &scheme), 0);
    QCOMPARE(wine({"reg", "query", R"(HKCU\Software\Classes\velmoro\shell\open\command)"}, &command), 0);
    QVERIFY2(scheme.contains("(Default)    REG_SZ    URL:Velmoro game invitation\r\n"), scheme.constData());
    // The value is empty on purpose: its mere presence marks the key as a link scheme.
    QVERIFY2(scheme.contains("URL Protocol    REG_SZ    \r\n"), scheme.constData());
    // The prefix may still hold a registration from an earlier test. The numbered install folder
    // in the expected path proves that this run wrote its own.
    const QString expected = "(Default)    REG_SZ    \"" + WindowsPath(install + "/VelmoroLauncher.exe") + "\" \"%1\"";
    QVERIFY2(QString::fromUtf8(command).contains(expected, Qt::CaseInsensitive), command.constData());
}

void BootstrapWineTest::forwardsOnlyTheLinkWhenStartedByOne()
{
    const QString install = makeInstall("link", "release");
    // What Windows hands over for a link holding a raw double quote: the rest splits off.
    const Run run =
        runBootstrap(install, {"velmoro://invite?inviteId=5&x=", "--notification-window", "--dialog-id=9"}, "ready:0");
    QCOMPARE(run.exitCode, 0);
    const QStringList runner = recordedRunner();
    // Folder, link and ready-file option make three, so both options that followed the link were
    // dropped.
    QCOMPARE(runner.size(), 3);
    QCOMPARE(runner[1], "velmoro://invite?inviteId=5&x=");
    QVERIFY(runner[2].startsWith("--bootstrap-ready-file="));
}

void BootstrapWineTest::reportsMissingPayloadEntries()
{
    // One file and one folder are left out, to cover both kinds of entry in a single message.
    const QString install = makeInstall("missing", "release", {"Qt6Core.dll", "data/assets"});
    QCOMPARE(runBootstrap(install, {}, "ready:0").exitCode, 1);
    QVERIFY2(recordedRunner().isEmpty(), "the runner is not started");
    const QString log = readLog();
    // The leading bracket closes the time stamp, which ties the code to the start of the record.
    // Lines inside the message end in \n and only the record ends in \r\n; the folder is listed
    // with a backslash.
    QVERIFY2(log.contains(QStringLiteral("] VLMR-FILE-001: Установка Velmoro повреждена. Отсутствуют файлы:\n"
                                         "Velmoro installation is damaged. Missing files:\n"
                                         "  - Qt6Core.dll\n  - data\\assets\n\n"
                                         "Повторно запустите скачанный VelmoroLauncher.exe.\r\n")),
             qPrintable(log));
    QVERIFY(!log.contains("Required launcher files verified"));
}

void BootstrapWineTest::reportsRunnerThatEndsEarly_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("clean exit") << "exit:0"
                                << QStringLiteral("VLMR-START-001: Процесс лаунчера завершился до отображения "
                                                  "интерфейса.\nExit code: 0x0\n\n");
    // This is the Windows status for a DLL that was not found, and it gets a message of its own in
    // place of the general one above.
    QTest::newRow("missing dll") << "exit:0xC0000135"
                                 << QStringLiteral("VLMR-START-001: Windows не смог загрузить необходимую DLL. "
                                                   "Пакет VC++ или файлы лаунчера повреждены.\nExit code: 0xC0000135");
}

void BootstrapWineTest::reportsRunnerThatEndsEarly()
{
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    const QString install = makeInstall("early", "release");
    QCOMPARE(runBootstrap(install, {}, mode).exitCode, 1);
    const QString log = readLog();
    QVERIFY2(log.contains(expected), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Проверьте также журнал launcher-startup.log.\r\n")));
    // Both rows write to the same log file, so a single start line shows that the second run
    // replaced the first one's log.
    QCOMPARE(log.count("=== Velmoro bootstrap started ==="), 1);
}

void BootstrapWineTest::reportsRunnerThatNeverAnswers()
{
    const QString install = makeInstall("silent", "test");
    // A runner silent for far longer than the bootstrap's wait: a slow wine start on a loaded machine still fits.
    const Run run = runBootstrap(install, {}, "hang:40000");
    // A bootstrap that never gave up would be killed by runBootstrap after 60 seconds and show -1
    // here.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.elapsedMs < 30000, "the bootstrap leaves without waiting for the runner");
    const QString log = readLog();
    QVERIFY2(log.contains(QStringLiteral("VLMR-START-002: Лаунчер запущен, но не подтвердил первый кадр")),
             qPrintable(log));
    QVERIFY(!log.contains("Launcher confirmed its first frame"));
}

void BootstrapWineTest::reportsRunnerThatCannotStart()
{
    // The real fake runner is left out and a text file takes its name, so the check for missing
    // files passes and the failure comes from starting the process.
    const QString install = makeInstall("broken", "release", {"velmoro_launcher.exe"});
    QFile notAProgram(install + "/app/x64/velmoro_launcher.exe");
    QVERIFY(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("not a program");
    // Closing flushes the text to disk before the bootstrap tries to start the file.
    notAProgram.close();
    QCOMPARE(runBootstrap(install, {}, "ready:0").exitCode, 1);
    const QString log = readLog();
    // The expected text stops after "Windows: ", so the system's own wording of the error is not
    // tied down.
    QVERIFY2(log.contains(QStringLiteral("VLMR-PROCESS-001: Не удалось запустить Velmoro Launcher.\n"
                                         "Unable to start Velmoro Launcher.\n\nWindows: ")),
             qPrintable(log));
}

QTEST_GUILESS_MAIN(BootstrapWineTest)
#include "test_bootstrap_wine.moc"
