// Game process launch: the command line and environment, the hand-over file,
// and real launches of the stand-in game client on Java 17.
#include "core/launch/game_auth_file.h"
#include "core/launch/game_client_launcher.h"

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_server.h"
#include "core/models/launcher_game_version.h"
#include "core/models/launcher_settings.h"
#include "core/models/launcher_user.h"
#include "platform/private_file.h"
#include "platform/process_start.h"

#include "velmoro_standin_client.h"

#include "await_task.h"
#include "sample_users.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace velmoro;

namespace {

// Checks how the launcher turns a request into a running Java process, first through its building
// blocks and then through real launches. The building blocks are compared with exact lists for
// arguments, environment and locale. The launches use a fresh client folder and a small JAR
// steered by environment variables, which must be set before the launch. Afterwards the tests
// compare what the process received, what was logged and which hand-over files remain. The access
// token runs through all of this: it may reach the game only by the private file. Java 17 has to
// be installed at this path.
const QString kJava = QStringLiteral("/usr/lib/jvm/java-17-openjdk-amd64/bin/java");

// Holds only the values that every launch needs; server, window size, version and screenshots stay
// unset so that each test adds just what it checks. The token is a distinctive text because later
// tests search command line and log for it.
GameLaunchRequest sampleRequest()
{
    GameLaunchRequest request;
    request.jarPath = "/games/clients/velmoro/Velmoro-client.jar";
    request.javaPath = kJava;
    request.maxMemoryMb = 2048;
    request.languageCode = "uk";
    request.username = "ann";
    request.userId = "u-42";
    request.accessToken = "tok-secret";
    request.gameId = "g1";
    request.gameTitle = "Sky Isles";
    return request;
}

// An unreadable file gives an empty string, which lets a test poll for a report that does not
// exist yet.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The command line of a running process as the system holds it, one entry per argument.
QStringList commandLineOf(qint64 pid)
{
    // Linux separates the arguments here with NUL bytes, which keeps spaces inside an argument
    // intact.
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // The last argument also ends in NUL. Without this cut, "java\0-jar\0" would split into three
    // entries, the last one empty.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList arguments;
    for (const QByteArray &argument : bytes.split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    return arguments;
}

// A fresh client folder per launch, since the game folders sit beside the JAR.
struct ClientFolder {
    // The temporary folder and everything in it disappear with this object, so it must outlive the
    // launched game's use of the JAR and the log.
    QTemporaryDir dir;
    QString jar;
    QString authFolder;
    ClientFolder()
    {
        // The JAR goes one level down, so the game folders created beside it stay inside the
        // temporary folder.
        jar = dir.filePath("client/Velmoro-client.jar");
        QDir().mkpath(dir.filePath("client"));
        QFile::copy(VELMORO_STANDIN_CLIENT_JAR, jar);
        // Hand-over files get a folder of their own, so a test sees only those of its own launch
        // and not those of other programs in the system's temporary folder.
        authFolder = dir.filePath("tmp");
        QDir().mkpath(authFolder);
    }
    QString log() const { return GameClientLauncher::launchLogPathForJar(jar); }
    QStringList authFiles() const { return QDir(authFolder).entryList({"velmoro-game-auth-*"}, QDir::Files); }
    // The default lifetime of 10 s is long enough for a hand-over file to be still there after a
    // successful launch; a test that wants to see it expire passes a shorter one.
    GameClientLauncher launcher(int authLifetimeMs = 10000) const
    {
        GameClientLauncher::Options options;
        options.authFolder = authFolder;
        options.authFileLifetime = std::chrono::milliseconds(authLifetimeMs);
        return GameClientLauncher(options);
    }
};

// The launched process inherits these variables. All five are written on every call, with empty
// defaults, so that no setting from an earlier test leaks into the next launch.
void setStandIn(const QByteArray &runMs, const QByteArray &exitCode, const QByteArray &out = {},
                const QByteArray &err = {}, const QString &report = {})
{
    qputenv("VELMORO_STANDIN_RUN_MS", runMs);
    qputenv("VELMORO_STANDIN_EXIT", exitCode);
    qputenv("VELMORO_STANDIN_STDOUT", out);
    qputenv("VELMORO_STANDIN_STDERR", err);
    qputenv("VELMORO_STANDIN_REPORT", report.toUtf8());
}

} // namespace

// The slots run in this order, from pure functions to real processes. Those that start the client
// take seconds, because a launch waits to see whether the game exits early.
class GameLauncherTest : public QObject {
    Q_OBJECT

private slots:
    void argumentListInOrder();
    void optionalArguments_data();
    void optionalArguments();
    void requestFromModels();
    void localeMapping_data();
    void localeMapping();
    void environmentPutsJavaFirst();
    void javaPathFallsBackToExe();
    void authFileIsPrivateAndExclusive();
    void staleAuthFilesAreRemoved();
    void missingJavaOrJarWritesNothing();
    void refusedStartCleansUp();
    void runningGameIsReturnedWithItsFacts();
    void earlyExitIsAFailedStart();
    void hangingGameKilledReportsSignalCode();
};

// The order matters to Java: options before -jar go to the virtual machine, and whatever follows
// the JAR path goes to the program. Comparing the full list also catches extra or repeated
// arguments.
void GameLauncherTest::argumentListInOrder()
{
    GameLaunchRequest request = sampleRequest();
    // The padded values here and below must arrive trimmed. Host and port are each passed twice,
    // under the launcher's own name and under the plain --server and --port.
    request.screenshotsDirectory = "  /home/ann/Velmoro/screenshots ";
    request.versionId = " v7 ";
    request.versionLabel = "1.2";
    request.server = GameLaunchRequest::Server{"s1", QString(" 10.0.0.5 "), 25565};
    request.windowSize = GameWindowSize(1280, 720);
    const QStringList expected = {"-Xmx2048M",
                                  "-Dvelmoro.gameDir=/g",
                                  "-Dvelmoro.language=uk_UA",
                                  "-Dvelmoro.screenshotsDir=/home/ann/Velmoro/screenshots",
                                  "-jar",
                                  request.jarPath,
                                  "--version",
                                  "Velmoro",
                                  "--language",
                                  "uk_UA",
                                  "--username",
                                  "ann",
                                  "--uuid",
                                  "u-42",
                                  "--velmoroAuthFile",
                                  "/tmp/a.json",
                                  "--userProperties",
                                  "{}",
                                  "--velmoroGameId",
                                  "g1",
                                  "--velmoroGameTitle",
                                  "Sky Isles",
                                  "--velmoroGameVersionId",
                                  "v7",
                                  "--velmoroGameVersionLabel",
                                  "1.2",
                                  "--velmoroServerId",
                                  "s1",
                                  "--velmoroServerIp",
                                  "10.0.0.5",
                                  "--server",
                                  "10.0.0.5",
                                  "--velmoroServerPort",
                                  "25565",
                                  "--port",
                                  "25565",
                                  "--width",
                                  "1280",
                                  "--height",
                                  "720"};
    // The builder takes the finished locale, not the language code of the request, so "uk" has to
    // be mapped before this call.
    QCOMPARE(game_launch::buildArguments(request, "/g", "uk_UA", "/tmp/a.json"), expected);
}

// Each row gives the last arguments expected. As optional ones are appended at the end, ending
// with the game title, as in the third row, proves that a blank version added nothing.
void GameLauncherTest::optionalArguments_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QStringList>("tail");
    // Without a host and with port 0 only the server id is passed; neither value may show up as an
    // empty or zero argument.
    QTest::newRow("server without host, port 0") << "server" << QStringList{"--velmoroServerId", "s9"};
    QTest::newRow("label only") << "label" << QStringList{"--velmoroGameVersionLabel", "beta"};
    QTest::newRow("blank version id and screenshots") << "blank" << QStringList{"--velmoroGameTitle", "Sky Isles"};
}

void GameLauncherTest::optionalArguments()
{
    QFETCH(QString, case_);
    QFETCH(QStringList, tail);
    GameLaunchRequest request = sampleRequest();
    if (case_ == "server")
        request.server = GameLaunchRequest::Server{"s9", std::nullopt, 0};
    if (case_ == "label")
        request.versionLabel = game_launch::versionLabel(std::nullopt, " beta ");
    // The first source of the label is missing, so the second is used and trimmed to "beta". If
    // both are blank, as in the case below, the label is left out.
    if (case_ == "blank") {
        request.versionId = "  ";
        request.screenshotsDirectory = " ";
        request.versionLabel = game_launch::versionLabel(QString(" "), " ");
    }
    const QStringList args = game_launch::buildArguments(request, "/g", "en_US", "/a");
    // For the label row the list has 5 entries up to the JAR path, 16 after it and 2 for the
    // label, 23 in all, so mid(21) returns exactly the two label entries.
    QCOMPARE(args.mid(args.size() - tail.size()), tail);
    QVERIFY(!args.join(' ').contains("screenshotsDir"));
}

// Settings supply memory and language, while the chosen version supplies id and label. The game
// has a version text of its own, 0.9, so that the test can tell which source won.
void GameLauncherTest::requestFromModels()
{
    LauncherGame::Fields game;
    game.id = "g1";
    game.title = "Sky Isles";
    game.version = "0.9";
    LauncherGameVersion::Fields version;
    version.id = "v1";
    version.name = " 1.0 ";
    const LauncherUser user = velmoro::testing::sampleUser({.userId = "u1", .login = "ann", .accessToken = "t"});
    LauncherGameServer::Fields server;
    server.id = "s1";
    server.host = "h";
    server.port = 7;
    const auto request = GameClientLauncher::makeRequest(
        LauncherGame(game), GameWindowSize(900, 500), "/c.jar", "/j", QString("/shots"), LauncherGameServer(server),
        LauncherSettings("ru", "~/Velmoro", 3072), user, LauncherGameVersion(version));
    QCOMPARE(request.maxMemoryMb, 3072);
    QCOMPARE(request.languageCode, QString("ru"));
    QCOMPARE(request.versionId, QString("v1"));
    // The version's name beats the game's version text and is trimmed on the way.
    QCOMPARE(request.versionLabel, QString("1.0"));
    QCOMPARE(request.server->port, 7);
    const auto noVersion =
        GameClientLauncher::makeRequest(LauncherGame(game), std::nullopt, "/c.jar", "/j", std::nullopt, std::nullopt,
                                        LauncherSettings("en"), user, std::nullopt);
    QCOMPARE(noVersion.versionLabel, QString("0.9")); // the game's version text
}

// The rows cover more than plain codes: "ua" and "CZ" are accepted as aliases, letter case and
// padding are ignored, and a region after '-' or '_' does not prevent the match. Codes without a
// mapping, such as "ja" or the empty one, fall back to en_US.
void GameLauncherTest::localeMapping_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("locale");
    const QList<QPair<QString, QString>> rows = {
        {"ru", "ru_RU"}, {"uk", "uk_UA"}, {"ua", "uk_UA"},      {"pl", "pl_PL"}, {"fr", "fr_FR"}, {"de", "de_DE"},
        {"es", "es_ES"}, {"tr", "tr_TR"}, {"pt-PT", "pt_BR"},   {"sl", "sl_SI"}, {"sk", "sk_SK"}, {"cs", "cs_CZ"},
        {"CZ", "cs_CZ"}, {"et", "et_EE"}, {" kk_KZ ", "kk_KZ"}, {"en", "en_US"}, {"ja", "en_US"}, {"", "en_US"}};
    // The added space gives the row for the empty code a name that is not empty.
    for (const auto &[code, locale] : rows)
        QTest::newRow(qPrintable(code + " ")) << code << locale;
}

void GameLauncherTest::localeMapping()
{
    QFETCH(QString, code);
    QFETCH(QString, locale);
    QCOMPARE(GameClientLauncher::gameLanguageCode(code), locale);
}

void GameLauncherTest::environmentPutsJavaFirst()
{
    // The key is found although it is spelled "Path", and it keeps its spelling and its place. A
    // second entry differing only in case would leave it open which one a program reads.
    const EnvironmentList mixed = {{"HOME", "/h"}, {"Path", "/usr/bin"}, {"JAVA_HOME", "/old"}};
    const EnvironmentList result = game_launch::buildEnvironment(mixed, "/rt/java17/bin/java", ':');
    // Both values derive from the executable: /rt/java17/bin/java gives /rt/java17/bin for the
    // search path and, one level higher, /rt/java17 for JAVA_HOME. The old JAVA_HOME is replaced,
    // not kept beside the new one.
    QCOMPARE(result,
             (EnvironmentList{{"HOME", "/h"}, {"Path", "/rt/java17/bin:/usr/bin"}, {"JAVA_HOME", "/rt/java17"}}));

    // An empty search path must not leave a trailing separator behind, since an empty entry can
    // stand for the current folder.
    const EnvironmentList empty = game_launch::buildEnvironment({{"PATH", ""}}, "/rt/bin/java", ';');
    QCOMPARE(empty, (EnvironmentList{{"PATH", "/rt/bin"}, {"JAVA_HOME", "/rt"}}));
    // With nothing to start from, both variables are added, JAVA_HOME first.
    const EnvironmentList none = game_launch::buildEnvironment({}, "/rt/bin/java", ';');
    QCOMPARE(none, (EnvironmentList{{"JAVA_HOME", "/rt"}, {"PATH", "/rt/bin"}}));
}

void GameLauncherTest::javaPathFallsBackToExe()
{
    QTemporaryDir dir;
    QFile exe(dir.filePath("java.exe"));
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.close();
    // No file named "java" exists here, so the name with .exe added is tried and returned.
    QCOMPARE(game_launch::resolveJavaExecutable(dir.filePath("java")), dir.filePath("java.exe"));
    // On a case-sensitive file system this spelling names no file. The result stays empty instead
    // of switching to the java.exe next to it.
    QCOMPARE(game_launch::resolveJavaExecutable(dir.filePath("java.EXE")), std::nullopt);
    QCOMPARE(game_launch::resolveJavaExecutable(dir.path()), std::nullopt); // a folder is no executable
}

// Covers both halves of the promise: only the owner can read the file, and it is always a new one.
void GameLauncherTest::authFileIsPrivateAndExclusive()
{
    QTemporaryDir dir;
    const QString path = game_auth::create(dir.path(), "ann", "u-42", "tok\"x");
    QVERIFY(QFileInfo(path).fileName().startsWith("velmoro-game-auth-"));
    // The text is compared exactly, so key order and compact form count too. The quote inside the
    // token must be escaped, or the game could not parse the file.
    const QString expected =
        "{\"schemaVersion\":1,\"username\":\"ann\",\"userId\":\"u-42\",\"accessToken\":\"tok\\\"x\"}";
    QCOMPARE(readText(path), expected);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type. 0600 means that the owner
    // may read and write and all others get nothing.
    QCOMPARE(info.st_mode & 0777, 0600u);

    // An entry planted at the path, a link included, is refused and not followed.
    const QString target = dir.filePath("victim");
    const QString link = dir.filePath("planted.json");
    // The link's target does not exist. If the write followed the link it would create that file,
    // which the last check would reveal.
    QVERIFY(QFile::link(target, link));
    QString error;
    QVERIFY(!platform::writeNewPrivateFile(link, "secret", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(target));
}

void GameLauncherTest::staleAuthFilesAreRemoved()
{
    QTemporaryDir dir;
    // One fixed time serves for setting the ages and for the clean-up call, so a slow run cannot
    // shift a file across the age limit.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto touch = [&](const QString &name, int ageSeconds) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    // This file is 301 s old and must go, while the next one, 30 s old, may belong to a game that
    // is just starting and must stay.
    touch("velmoro-game-auth-1-1.json", 301);
    touch("velmoro-game-auth-2-2.json", 30);
    // Twice as old, but without the name prefix: files of other programs stay, whatever their age.
    touch("other-301.json", 600);
    QDir().mkpath(dir.filePath("velmoro-game-auth-sub"));
    game_auth::deleteStaleFiles(dir.path(), now);
    // The folder listing is sorted by name, so the expected names have to stand in that order.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{"other-301.json", "velmoro-game-auth-2-2.json", "velmoro-game-auth-sub"}));
}

// Both paths are checked before anything is written. A failed check therefore leaves neither a log
// nor a file holding the token.
void GameLauncherTest::missingJavaOrJarWritesNothing()
{
    ClientFolder client;
    GameLaunchRequest request = sampleRequest();
    request.jarPath = client.jar;
    request.javaPath = client.dir.filePath("no/java");
    try {
        velmoro::testing::awaitTask(client.launcher().launch(request));
        QFAIL("launched without Java");
    } catch (const GameProcessLaunchException &e) {
        QCOMPARE(e.message(), "Java executable not found: " + request.javaPath);
    }
    // Now Java is valid and the JAR is missing, so the second error can only come from the JAR
    // check.
    request.javaPath = kJava;
    request.jarPath = client.dir.filePath("client/missing.jar");
    try {
        velmoro::testing::awaitTask(client.launcher().launch(request));
        QFAIL("launched without a JAR");
    } catch (const GameProcessLaunchException &e) {
        QCOMPARE(e.message(), "Client jar not found: " + request.jarPath);
        QCOMPARE(e.exitCode(), std::nullopt);
    }
    // One check after both attempts is enough, because they share the same client folder.
    QVERIFY(!QFile::exists(client.log()));
    QVERIFY(client.authFiles().isEmpty());
}

void GameLauncherTest::refusedStartCleansUp()
{
    ClientFolder client;
    const QString fakeJava = client.dir.filePath("rt/bin/java");
    QDir().mkpath(client.dir.filePath("rt/bin"));
    QFile file(fakeJava);
    // The file passes the existence check, so the refusal comes from the system when the process
    // is started. By then the hand-over file is written and has to be removed again.
    QVERIFY(file.open(QIODevice::WriteOnly)); // exists, but may not be run
    file.close();
    GameLaunchRequest request = sampleRequest();
    request.jarPath = client.jar;
    request.javaPath = fakeJava;
    QElapsedTimer clock;
    clock.start();
    try {
        velmoro::testing::awaitTask(client.launcher().launch(request));
        QFAIL("a file without execute permission was started");
    } catch (const GameProcessLaunchException &e) {
        // Reported as soon as the system refuses, not after a start time-out.
        QVERIFY2(clock.elapsed() < platform::processStartBound.count() * 4 / 5,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(e.message().startsWith("Could not start Java 17 (" + fakeJava + "): "), qPrintable(e.message()));
        QCOMPARE(e.logPath(), client.log());
        // No process ever ran, so there is no exit code; an empty optional keeps this apart from a
        // game that ended with some code.
        QCOMPARE(e.exitCode(), std::nullopt);
    }
    QVERIFY(client.authFiles().isEmpty());
    // Unlike a missing JAR, a refused start does leave a log: index 5 is the sixth line, so the
    // reason follows five lines written before it.
    const QStringList log = readText(client.log()).split('\n');
    QVERIFY(log.first().startsWith("Velmoro game launch: "));
    QVERIFY(log.at(5).startsWith("Process start failed: "));
}

void GameLauncherTest::runningGameIsReturnedWithItsFacts()
{
    ClientFolder client;
    const QString report = client.dir.filePath("report.json");
    // The client runs for 5 s, long enough to outlast both the launch and the life of the
    // hand-over file. The doubled backslash sends the two characters \n, which reach the log as a
    // line break, and the Cyrillic word shows that UTF-8 survives.
    setStandIn("5000", "0", "accessToken=abc123\\nПривіт", "", report);
    GameLaunchRequest request = sampleRequest();
    request.jarPath = client.jar;
    request.screenshotsDirectory = client.dir.filePath("shots");

    QElapsedTimer timer;
    timer.start();
    auto game = velmoro::testing::awaitTask(client.launcher(2500).launch(request));
    // launch() returns only after it has watched the process for an early exit, so an immediate
    // return would mean that this watch was skipped.
    QVERIFY(timer.elapsed() >= 2000);
    QVERIFY(game->processId() > 0);
    QVERIFY(!game->hasExited());
    // Any user may read a command line: the token goes only through the private file.
    const QStringList commandLine = commandLineOf(game->processId());
    // value(0) gives an empty string for an empty list, so an unreadable command line fails the
    // comparison instead of causing an out-of-range access.
    QCOMPARE(commandLine.value(0), kJava);
    QVERIFY(commandLine.contains("-jar") && commandLine.contains(client.jar));
    QVERIFY2(!commandLine.join(' ').contains("tok-secret"), qPrintable(commandLine.join(' ')));
    // This wait has to come before the next one: the report shows that the client has started, and
    // only then does the vanishing of the hand-over file say something about a running game.
    QTRY_VERIFY_WITH_TIMEOUT(!readText(report).isEmpty(), 10000); // a slow JVM start is not our failure
    QTRY_VERIFY_WITH_TIMEOUT(client.authFiles().isEmpty(), 3000); // removed after its lifetime, game still running
    QVERIFY(!game->hasExited());

    const QString reportText = readText(report);
    const auto facts = nlohmann::json::parse(reportText.toStdString());
    const auto args = facts["args"];
    QCOMPARE(QString::fromStdString(args[0]), QString("--version"));
    QVERIFY(!QString::fromStdString(args.dump()).contains("tok-secret")); // what the client's main received
    QCOMPARE(QString::fromStdString(facts["screenshotsDir"]), client.dir.filePath("shots"));
    // The Java home is kJava without its last two parts, /bin/java, which confirms that the built
    // environment reached the process.
    QCOMPARE(QString::fromStdString(facts["javaHome"]), QString("/usr/lib/jvm/java-17-openjdk-amd64"));
    QCOMPARE(QString::fromStdString(facts["workingDirectory"]), QFileInfo(client.jar).absolutePath());
    QCOMPARE(QString::fromStdString(facts["gameDir"]), GameClientLauncher::gameDirectoryPathForJar(client.jar));
    QCOMPARE(QString::fromStdString(facts["language"]), QString("uk_UA"));
    // The report carries the hand-over file as a string, so its content is parsed a second time.
    // Finding the token here shows that the private file did deliver it.
    const auto auth = nlohmann::json::parse(facts["auth"].get<std::string>());
    QCOMPARE(QString::fromStdString(auth["accessToken"]), QString("tok-secret"));

    // Waiting for the exit comes before reading the log, so that the client's output is complete
    // when it is checked.
    QCOMPARE(velmoro::testing::awaitTask(game->exitCode()), 0);
    const QString log = readText(client.log());
    QVERIFY(log.contains("\nJava: " + kJava + "\nClient: " + client.jar + "\n"));
    QVERIFY(log.contains("\nLanguage: uk_UA\n"));
    QVERIFY(log.contains("accessToken=[REDACTED]\nПривіт\n"));
    // Two different secrets are looked for: the one the client printed itself, which must be
    // masked, and the launch token, which must not be logged at all.
    QVERIFY(!log.contains("abc123") && !log.contains("tok-secret"));
}

void GameLauncherTest::earlyExitIsAFailedStart()
{
    ClientFolder client;
    // The client ends after 300 ms with code 3 and writes to both streams; the stderr text holds a
    // token that must be masked.
    setStandIn("300", "3", "loading", "boom --velmoroToken xyz");
    GameLaunchRequest request = sampleRequest();
    request.jarPath = client.jar;
    // The options are built by hand because the folder's launcher() helper does not set the early
    // exit window.
    GameClientLauncher::Options options;
    options.authFolder = client.authFolder;
    options.earlyExitWindow = std::chrono::milliseconds(8000); // room for a slow JVM start on a busy machine
    try {
        velmoro::testing::awaitTask(GameClientLauncher(options).launch(request));
        QFAIL("an exit within two seconds was taken for a running game");
    } catch (const GameProcessLaunchException &e) {
        QCOMPARE(e.exitCode(), 3);
        QCOMPARE(e.logPath(), client.log());
        // The stderr text comes before the stdout text. The 16 arguments are the eight name and
        // value pairs from --version to --velmoroGameTitle, so a new argument in every launch
        // changes this number.
        QCOMPARE(e.capturedOutput(), QString("boom --velmoroToken [REDACTED]\n"
                                             "Velmoro stand-in client started with 16 arguments\nloading"));
        QCOMPARE(e.message(),
                 "Game process exited immediately with code 3.\n" + e.capturedOutput() + "\nLog: " + client.log());
    }
    // The hand-over file must go with the failed start, well before its lifetime would end.
    QVERIFY(client.authFiles().isEmpty());
    QVERIFY(readText(client.log()).contains("boom --velmoroToken [REDACTED]\n"));
}

void GameLauncherTest::hangingGameKilledReportsSignalCode()
{
    ClientFolder client;
    // A run of 60 s makes sure that the kill, not a normal exit, ends the game.
    setStandIn("60000", "0");
    GameLaunchRequest request = sampleRequest();
    request.jarPath = client.jar;
    auto game = velmoro::testing::awaitTask(client.launcher().launch(request));
    // The file is still there after the launch. This makes the final check meaningful: its absence
    // then is due to the exit, not to a file that was missing all along.
    QCOMPARE(client.authFiles().size(), 1);
    game->kill();
    QCOMPARE(velmoro::testing::awaitTask(game->exitCode()), 137); // 128 + SIGKILL
    QVERIFY(client.authFiles().isEmpty());                        // removed at exit
}

// A QCoreApplication is enough here and provides the event loop that the awaited tasks and timers
// need, without a display.
QTEST_GUILESS_MAIN(GameLauncherTest)
#include "test_game_launcher.moc"
