// Launcher self-update: reading the update answer, version order, address
// and name rules, and the whole check-download-verify-apply run against the
// fake backend (the process exit is replaced, the installer start recorded).
#include "core/install/launcher_data_store.h"
#include "core/update/launcher_update_manager.h"
#include "core/update/launcher_version.h"

#include "platform/process_exit.h"

#include "await_task.h"
#include "fake_backend.h"
#include "stored_zip.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using velmoro::testing::FakeRequest;
using Json = nlohmann::ordered_json;

namespace {

// Lets a test compare the message of a thrown exception. An empty result means the action returned
// normally, so callers treat empty as success; anything thrown that isn't a std::exception passes
// through.
QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The content only has to be a well-formed archive. answer() derives size and digest from these
// same bytes, so changing the entry here needs no other change in the tests.
QByteArray samplePackage()
{
    return velmoro::testing::storedZip({{"Velmoro/VelmoroLauncher.exe", "MZ new launcher"}});
}

} // namespace

// Each test gets its own backend, temporary folder and recorders from init(). The replaced exit
// handler and the recorded start let a run go right through to its end without closing the test
// process or launching anything.
class LauncherUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void versionOrder_data();
    void versionOrder();
    void readsAnswerLeniently();
    void packageAddressRules_data();
    void packageAddressRules();
    void destinationNames_data();
    void destinationNames();
    void installerDetection();
    void asksWithRunningVersionAndIgnoresOlder();
    void appliesVerifiedPackage();
    void verificationFailures_data();
    void verificationFailures();
    void downloadRefusalLeavesNoWorkingFile();
    void insecureBackendIsRefused();
    void concurrentChecksShareOneRun();

private:
    // Builds a manager wired to this object's backend and folder. onStart runs at the moment the
    // updater starts its program, for checks on what has happened by then.
    LauncherUpdateManager manager(const QString &running, const std::function<void(const QString &)> &onStart = {});
    // Overrides are laid over the artifact fields only, for example {"size": 5} for a wrong
    // length; the outer fields stay as they are.
    Json answer(const QString &version, const QByteArray &package, const Json &overrides = Json::object()) const;

    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Exit codes the updater asked for, in order. An empty list means the run never tried to end
    // the process.
    QList<int> m_exits;
    // Programs handed to startDetached, without their arguments.
    QStringList m_started;
};

void LauncherUpdateTest::init()
{
    // A new backend for each test keeps routes and recorded requests from carrying over, which the
    // request counts below depend on.
    m_backend = std::make_unique<FakeBackend>();
    QVERIFY(m_backend->start());
    m_dir = std::make_unique<QTemporaryDir>();
    m_exits.clear();
    m_started.clear();
    // Must be in place before any update is applied, since a successful one ends by asking for the
    // process to exit.
    platform::setProcessExitHandler([this](int code) { m_exits << code; });
}

void LauncherUpdateTest::cleanup()
{
    // The handler captures this object and writes to m_exits, so it is taken out again after each
    // test.
    platform::setProcessExitHandler({});
}

// The returned manager holds callbacks that capture this object, so it must not outlive the test.
// Tests keep it as a local variable.
LauncherUpdateManager LauncherUpdateTest::manager(const QString &running,
                                                  const std::function<void(const QString &)> &onStart)
{
    LauncherSelfUpdater::Environment environment;
    // Only names where the launcher would be; no file is created there by this helper.
    environment.executablePath = m_dir->filePath("install/velmoro_launcher");
    environment.temporaryFolder = m_dir->filePath("tmp");
    // QTemporaryDir creates only its own root, so the subfolder has to be made here.
    QDir().mkpath(environment.temporaryFolder);
    // Kept null so that no installer log folder comes into play.
    environment.localAppData = QString();
    // Copies onStart, because the parameter may refer to a default argument that is gone after
    // this call. The program is recorded before the callback runs, and returning true reports a
    // successful start, after which the updater goes on to the exit.
    environment.startDetached = [this, onStart](const QString &program, const QStringList &, QString *) {
        m_started << program;
        if (onStart)
            onStart(program);
        return true;
    };
    // Copied into the factory by value, so each client is made from the address alone and not
    // through m_backend.
    const QUrl base = m_backend->baseUrl();
    // The store is rooted at "data" in the temporary folder. appliesVerifiedPackage() opens a
    // second store on the same path to find the downloaded file.
    return LauncherUpdateManager(
        std::make_shared<LauncherDataStore>(m_dir->filePath("data")), LauncherSelfUpdater(environment),
        RuntimePlatform::current(), [base] { return std::make_unique<LauncherUpdateApi>(base); },
        [running] { return running; });
}

// Describes the package truthfully unless told otherwise: size and sha256 are computed from the
// given bytes. The relative download_url is resolved against the backend's address, so the file is
// fetched from the same fake server.
Json LauncherUpdateTest::answer(const QString &version, const QByteArray &package, const Json &overrides) const
{
    Json artifact = {{"download_url", "/files/launcher.zip"},
                     {"file_name", "launcher.zip"},
                     {"size", package.size()},
                     {"sha256", QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex().toStdString()}};
    // Assigning by key replaces an existing field or adds a new one, but can't remove one; the
    // missing digest case erases it from the finished answer instead.
    for (const auto &[key, value] : overrides.items())
        artifact[key] = value;
    // "mandatory" is sent as text on purpose: the reader must take "yes" as true, which
    // appliesVerifiedPackage() checks.
    return {{"channel", "stable"},
            {"current_version", version.toStdString()},
            {"update_available", true},
            {"mandatory", "yes"},
            {"artifact", artifact}};
}

// "newer" is strict: equal versions give false, so the same version is not offered again. Rows
// with false therefore cover equal, older and unreadable versions alike.
void LauncherUpdateTest::versionOrder_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    QTest::newRow("build number") << "1.4.2+38"
                                  << "1.4.2+37" << true;
    // The three numbers are equal, so the build decides: an absent build counts as 0, and 0 is
    // below 37.
    QTest::newRow("build absent is 0") << "1.4.2"
                                       << "1.4.2+37" << false;
    // 1.2 is read as 1.2.0, which makes the two equal and so not newer.
    QTest::newRow("missing part is 0") << "1.2"
                                       << "1.2.0" << false;
    // 10 is above 9 in the second part, so the builds are not consulted. Comparing as text would
    // put 1.10 before 1.9 and fail here.
    QTest::newRow("numbers decide first") << "1.10.0"
                                          << "1.9.9+99" << true;
    QTest::newRow("release beats pre-release") << "1.5.0"
                                               << "1.5.0-rc.1" << true;
    // Identifiers made of digits compare as numbers: 10 is above 2, although "10" sorts before "2"
    // as text.
    QTest::newRow("numeric identifiers") << "1.0.0-beta.10"
                                         << "1.0.0-beta.2" << true;
    QTest::newRow("text identifiers") << "1.0.0-beta"
                                      << "1.0.0-alpha" << true;
    // An identifier of digits ranks below one with letters, so 1.0.0-1 comes before 1.0.0-alpha.
    QTest::newRow("integer below text") << "1.0.0-1"
                                        << "1.0.0-alpha" << false;
    // The shared identifiers rc and 1 are equal, so the list that goes on, rc.1.1, wins.
    QTest::newRow("longer pre-release") << "1.0.0-rc.1.1"
                                        << "1.0.0-rc.1" << true;
    QTest::newRow("blanks trimmed") << " 2.0 "
                                    << "1.0" << true;
    // When the running version is unknown nothing counts as newer, so no update is started on a
    // guess.
    QTest::newRow("empty current") << "2.0"
                                   << "" << false;
    QTest::newRow("not a version") << "v2"
                                   << "1.0" << false;
    // Beyond 64 bits is no version we can order: never newer, never a throw.
    QTest::newRow("candidate part beyond 64 bits") << "1.99999999999999999999"
                                                   << "1.0" << false;
    QTest::newRow("current part beyond 64 bits") << "2.0"
                                                 << "1.99999999999999999999" << false;
    QTest::newRow("build beyond 64 bits") << "1.0+99999999999999999999"
                                          << "1.0" << false;
    // Equal numbers with leading zeros go on to the next identifier, so the
    // order stays transitive.
    QTest::newRow("leading zero, next decides") << "1.0.0-1.b"
                                                << "1.0.0-01.a" << true;
    // The pair above with its sides swapped. Both directions must agree, or two versions could
    // each count as newer than the other.
    QTest::newRow("leading zero, next decides back") << "1.0.0-01.a"
                                                     << "1.0.0-1.b" << false;
    QTest::newRow("leading zero, longer list") << "1.0.0-01.1"
                                               << "1.0.0-1" << true;
    // Both identifiers are beyond 64 bits, yet they still have an order, unlike the version parts
    // and build above. Text order would fail here, as "1" sorts before "9".
    QTest::newRow("long numeric identifier") << "1.0.0-100000000000000000000"
                                             << "1.0.0-99999999999999999999" << true;
}

void LauncherUpdateTest::versionOrder()
{
    QFETCH(QString, candidate);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(isLauncherVersionNewer(candidate, current), newer);
}

// Pins how odd but usable answers are read, field by field. The exact fallbacks matter because
// later steps, such as the digest check and the installer choice, work on these values.
void LauncherUpdateTest::readsAnswerLeniently()
{
    const QUrl base("https://backend.example/api/");
    // A null artifact makes the reader turn to "package", and the absent file_name makes it use
    // "path". The size is text in hexadecimal, so "0x10" becomes 16.
    const auto info =
        LauncherUpdateInfo::fromJson(Json::parse(R"({"update_available":"yes","mandatory":"Y","artifact":null,
                        "package":{"download_url":"files/l.bin?sig=1","path":"a/b\\c.exe","installer_type":" EXE ",
                                   "size":"0x10"}})"),
                                     base);
    // The answer has no channel and no version: the channel falls back to "stable", while the
    // version stays empty.
    QCOMPARE(info.channel, QString("stable"));
    QCOMPARE(info.currentVersion, QString());
    QVERIFY(info.updateAvailable);
    // "yes" is accepted as true above, but "Y" is not.
    QVERIFY(!info.mandatory);
    QVERIFY(info.package);
    // The relative address is joined to the base folder /api/ and keeps its query, which a signed
    // address would need.
    QCOMPARE(info.package->downloadUri, QUrl("https://backend.example/api/files/l.bin?sig=1"));
    QCOMPARE(info.package->fileName, QString("a/b\\c.exe"));
    // The kind is put in lower case but keeps its blanks, so code that compares it has to trim it
    // first.
    QCOMPARE(info.package->kind, QString(" exe "));
    QCOMPARE(info.package->size, 16);
    // A missing digest becomes the text "null", which no computed digest can equal, so such a
    // package fails verification instead of skipping it.
    QCOMPARE(info.package->sha256, QString("null"));
    QCOMPARE(info.package->installMode, QString("self_replace"));
    // The path has no .exe ending, so the result comes from the package's own fields.
    QVERIFY(isWindowsInstallerPackage(info.package, "x.bin"));

    // The number 1 counts as true, and an artifact that is not an object gives no package instead
    // of an exception.
    const auto bare = LauncherUpdateInfo::fromJson(Json::parse(R"({"update_available":1,"artifact":"x"})"), base);
    QVERIFY(bare.updateAvailable);
    QVERIFY(!bare.package);
}

void LauncherUpdateTest::packageAddressRules_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://cdn.example/l.zip" << true;
    QTest::newRow("http localhost") << "http://localhost:8080/l.zip" << true;
    QTest::newRow("http loopback v6") << "http://[::1]/l.zip" << true;
    QTest::newRow("http elsewhere") << "http://cdn.example/l.zip" << false;
    // A loopback host excuses plain HTTP only; any other scheme is refused even there.
    QTest::newRow("ftp") << "ftp://127.0.0.1/l.zip" << false;
}

void LauncherUpdateTest::packageAddressRules()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // Checked while reading, also when no update is offered.
    const Json json = {{"update_available", false}, {"package", {{"download_url", url.toStdString()}}}};
    // The base address is HTTPS, so only the package address can cause a failure.
    const QString failure = failureOf([&] { LauncherUpdateInfo::fromJson(json, QUrl("https://b.example")); });
    QCOMPARE(failure.isEmpty(), allowed);
    if (!allowed)
        QCOMPARE(failure, "Launcher update URL must use HTTPS or localhost: " + url);
}

// "tail" is the path below the updates folder: channel, version, system, architecture and file
// name. The rows show that no value from the answer can lead out of that folder.
void LauncherUpdateTest::destinationNames_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("tail");
    QTest::newRow("plain") << "beta"
                           << "launcher.zip"
                           << "beta/2.0.0/windows/x64/launcher.zip";
    // Both kinds of slash count as separators and the trailing blank is trimmed, which leaves
    // pkg.zip.
    QTest::newRow("folder parts dropped") << "stable"
                                          << "..\\..\\evil/pkg.zip "
                                          << "stable/2.0.0/windows/x64/pkg.zip";
    // ".." is no usable file name, so the fixed name launcher-update.bin takes its place.
    QTest::newRow("dot dot name") << "stable"
                                  << ".."
                                  << "stable/2.0.0/windows/x64/launcher-update.bin";
    // A channel made of path parts that ends in ".." is not usable as a folder name, so it falls
    // back to "stable".
    QTest::newRow("channel with parts") << "../../x/../.."
                                        << "a.zip"
                                        << "stable/2.0.0/windows/x64/a.zip";
}

void LauncherUpdateTest::destinationNames()
{
    QFETCH(QString, channel);
    QFETCH(QString, fileName);
    QFETCH(QString, tail);
    LauncherUpdateInfo info;
    info.channel = channel;
    info.currentVersion = "2.0.0";
    info.package = LauncherUpdatePackage{fileName, "zip", 0, "", QUrl(), "self_replace"};
    // The expected tails hold windows/x64, so RuntimePlatform::current() has to report that pair
    // wherever this test runs.
    QCOMPARE(launcher_update::destinationFile("/u", info, RuntimePlatform::current()),
             QDir::toNativeSeparators("/u/" + tail));
}

// One sign is enough for an installer: a path ending in .exe or an install mode of "installer".
// Case and surrounding blanks don't matter for either, and without a package the answer is no.
void LauncherUpdateTest::installerDetection()
{
    LauncherUpdatePackage package{"l.zip", "zip", 0, "", QUrl(), "self_replace"};
    QVERIFY(!isWindowsInstallerPackage(package, "/d/l.zip"));
    QVERIFY(isWindowsInstallerPackage(package, "/d/Setup.EXE "));
    package.installMode = " Installer ";
    QVERIFY(isWindowsInstallerPackage(package, "/d/l.zip"));
    QVERIFY(!isWindowsInstallerPackage(std::nullopt, "/d/l.zip"));
}

// The service says an update is available, but the offered 1.4.2 has build 0 and the running
// 1.4.2+37 is ahead, so the launcher's own comparison must stop the run.
void LauncherUpdateTest::asksWithRunningVersionAndIgnoresOlder()
{
    const QByteArray package = samplePackage();
    m_backend->route("GET", "/v1/launcher/current/windows/x64", FakeReply::json(answer("1.4.2", package)));
    // The build number is trimmed before it is joined with '+'; a blank one leaves the '+' out as
    // well.
    QCOMPARE(LauncherUpdateManager::currentLauncherVersion("1.4.2", " 37 "), QString("1.4.2+37"));
    QCOMPARE(LauncherUpdateManager::currentLauncherVersion("1.4.2", " "), QString("1.4.2"));
    auto updater = manager("1.4.2+37");
    int infos = 0;
    int tasks = 0;
    velmoro::testing::awaitTask(updater.checkDownloadAndInstall(
        [&](const DownloadTask &) { ++tasks; }, [&](const LauncherUpdateInfo &) { ++infos; }, AppStrings("en")));
    const auto requests = m_backend->requestsTo("/v1/launcher/current/windows/x64");
    QCOMPARE(requests.size(), 1);
    // As sent: a bare '+' would reach the service as a space.
    QCOMPARE(requests.first().rawQuery, QByteArray("version=1.4.2%2B37"));
    QCOMPARE(requests.first().header("user-agent"), QByteArray("VelmoroLauncher/1.0"));
    // Neither callback may run for an ignored answer, so nothing would be shown to the user.
    QCOMPARE(infos + tasks, 0);
    QVERIFY(m_backend->requestsTo("/files/launcher.zip").isEmpty());
    QVERIFY(m_exits.isEmpty());
}

void LauncherUpdateTest::appliesVerifiedPackage()
{
    const QByteArray package = samplePackage();
    // Only the build differs, 38 against 37, which is enough to go ahead.
    m_backend->route("GET", "/v1/launcher/current/windows/x64", FakeReply::json(answer("1.4.2+38", package)));
    FakeReply file = FakeReply::bytes(package);
    // Small pieces with a pause between them make the package arrive in several reads, so progress
    // is reported while it is still incomplete.
    file.bytesPerChunk = 16;
    file.chunkIntervalMs = 5;
    m_backend->route("GET", "/files/launcher.zip", file);
    QString scriptFolder;
    auto updater = manager("1.4.2+37", [&](const QString &) {
        QCOMPARE(m_exits.size(), 0); // the process ends only after the start
    });
    QList<DownloadTask> tasks;
    std::optional<LauncherUpdateInfo> seen;
    velmoro::testing::awaitTask(updater.checkDownloadAndInstall(
        [&](const DownloadTask &t) { tasks << t; }, [&](const LauncherUpdateInfo &i) { seen = i; }, AppStrings("en")));
    // "yes" in the answer has become true by the time the callback sees it.
    QVERIFY(seen && seen->mandatory);
    QCOMPARE(m_exits, QList<int>{0});
    // The package is an archive, so a shell is started to run the replacement script, and not the
    // downloaded file itself.
    QCOMPARE(m_started, QStringList{"/bin/sh"});

    // One report at least for each of queued, downloading, verifying and complete. How many
    // downloading reports come depends on how the data arrives.
    QVERIFY(tasks.size() >= 4);
    QCOMPARE(tasks.first().status(), DownloadStatus::queued);
    QCOMPARE(tasks.first().remainingLabel(), QString("Waiting"));
    QCOMPARE(tasks.at(1).status(), DownloadStatus::downloading);
    // Counted from the end, because the number of downloading reports before it varies.
    const DownloadTask verifying = tasks.at(tasks.size() - 2);
    QCOMPARE(verifying.status(), DownloadStatus::verifying);
    QCOMPARE(verifying.progress(), 0.98);
    QCOMPARE(verifying.totalBytes(), package.size());
    QCOMPARE(tasks.last().status(), DownloadStatus::complete);
    QCOMPARE(tasks.last().remainingLabel(), QString("Installing update"));
    QCOMPARE(tasks.last().id(), QString("launcher-update"));
    QCOMPARE(tasks.last().currentVersion(), QString("1.4.2+38"));
    // The last report before verifying must already count every byte, so the progress doesn't stop
    // short of the full size.
    QCOMPARE(tasks.at(tasks.size() - 3).bytesDownloaded(), package.size());

    // The path repeats the values of the answer: its channel, its version with the build, and its
    // file name.
    const QString stored = LauncherDataStore(m_dir->filePath("data")).launcherUpdatesDirectory()
                           + "/stable/1.4.2+38/windows/x64/launcher.zip";
    QVERIFY(QFile::exists(stored));
    // The download is written under a .part name, which must be gone once the package is accepted.
    QVERIFY(!QFile::exists(stored + ".part"));
    // Fetched without any header of the launcher's own.
    const FakeRequest fetched = m_backend->requestsTo("/files/launcher.zip").first();
    QCOMPARE(fetched.header("user-agent"), QByteArray());
    QCOMPARE(fetched.header("accept"), QByteArray());
}

// "key" picks what is spoiled. In "text", %1 stands for the package's real size and %2 for half of
// it.
void LauncherUpdateTest::verificationFailures_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("size") << QByteArray("size") << "Launcher update size mismatch: %1 != 5.";
    // No length check while it arrives: what came is named by the size check.
    QTest::newRow("short of its length") << QByteArray("short") << "Launcher update size mismatch: %2 != %1.";
    // The replaced digest has the right length and valid hex digits, so only the comparison can
    // reject it.
    QTest::newRow("digest") << QByteArray("sha256") << "Launcher update checksum mismatch.";
    QTest::newRow("missing digest") << QByteArray("no-sha256") << "Launcher update checksum mismatch.";
}

void LauncherUpdateTest::verificationFailures()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, text);
    const QByteArray package = samplePackage();
    Json overrides = Json::object();
    if (key == "size")
        overrides["size"] = 5;
    if (key == "sha256")
        overrides["sha256"] = std::string(64, 'a');
    Json reply = answer("2.0.0", package, overrides);
    if (key == "no-sha256")
        reply["artifact"].erase("sha256");
    m_backend->route("GET", "/v1/launcher/current/windows/x64", FakeReply::json(reply));
    FakeReply file = FakeReply::bytes(package);
    file.truncateBody = key == "short"; // the length of the whole, half the bytes, then the close
    m_backend->route("GET", "/files/launcher.zip", file);
    auto updater = manager("1.0.0");
    // Both callbacks are empty functions here, so the run has to cope with callers that don't
    // listen.
    const QString failure =
        failureOf([&] { velmoro::testing::awaitTask(updater.checkDownloadAndInstall({}, {}, AppStrings("en"))); });
    // arg() fills the lowest placeholder first, so the whole size goes to %1 and the half to %2.
    // The text "%2 != %1" then reads as received against announced. The checksum rows have no
    // placeholder and are used as they are.
    QString expected = text;
    if (text.contains("%2"))
        expected = text.arg(package.size()).arg(package.size() / 2);
    else if (text.contains("%1"))
        expected = text.arg(package.size());
    QCOMPARE(failure, expected);
    QVERIFY(m_exits.isEmpty());
    QVERIFY(m_started.isEmpty());
    // A package that fails its checks never sits under the package's name.
    QDirIterator files(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
    // Searches the whole temporary folder, so a leftover is found wherever the run put it.
    while (files.hasNext()) {
        const QString path = files.next();
        QVERIFY2(!path.endsWith("launcher.zip") && !path.endsWith(".part"), qPrintable(path));
    }
}

// The three failures go through one updater in turn, so a failed run must also leave it able to
// start a fresh one and not hand back the old result.
void LauncherUpdateTest::downloadRefusalLeavesNoWorkingFile()
{
    m_backend->route("GET", "/v1/launcher/current/windows/x64", FakeReply::json(answer("2.0.0", samplePackage())));
    m_backend->route("GET", "/files/launcher.zip", FakeReply::text("gone", 404));
    auto updater = manager("1.0.0");
    const QString failure =
        failureOf([&] { velmoro::testing::awaitTask(updater.checkDownloadAndInstall({}, {}, AppStrings("en"))); });
    // The refused download is reported with its HTTP status and not as a size or checksum mismatch
    // of the error body.
    QCOMPARE(failure, QString("Launcher update backend returned HTTP 404."));
    QDirIterator files(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        QVERIFY2(!files.next().endsWith(".part"), "a working file was left behind");

    // Replaces the route, so now the check itself fails before there is any package to fetch.
    m_backend->route("GET", "/v1/launcher/current/windows/x64", FakeReply::text("{}", 503));
    QCOMPARE(failureOf([&] { velmoro::testing::awaitTask(updater.checkDownloadAndInstall({}, {}, AppStrings("en"))); }),
             QString("Launcher update backend returned HTTP 503."));
    // An array is valid JSON and arrives with a success status, but the answer has to be an
    // object.
    m_backend->route("GET", "/v1/launcher/current/windows/x64", FakeReply::json(Json::array()));
    QCOMPARE(failureOf([&] { velmoro::testing::awaitTask(updater.checkDownloadAndInstall({}, {}, AppStrings("en"))); }),
             QString("Launcher update backend returned an invalid response."));
}

void LauncherUpdateTest::insecureBackendIsRefused()
{
    // Made outside failureOf(), so constructing the client must not throw; the refusal has to come
    // from the fetch.
    LauncherUpdateApi api(QUrl("http://updates.example"));
    const QString failure =
        failureOf([&] { velmoro::testing::awaitTask(api.fetchCurrent(RuntimePlatform::current(), "1.0")); });
    QCOMPARE(failure, QString("Launcher update URL must use HTTPS or localhost: http://updates.example"));
}

void LauncherUpdateTest::concurrentChecksShareOneRun()
{
    FakeReply slow = FakeReply::json(Json{{"update_available", false}});
    // Holds the first check open long enough for the second call to arrive while it is still
    // running.
    slow.delayBeforeHeadersMs = 200;
    m_backend->route("GET", "/v1/launcher/current/windows/x64", slow);
    auto updater = manager("1.0.0");
    // Both checks are started before either is awaited; awaiting the first here would let it
    // finish and the second would send its own request.
    auto first = updater.checkDownloadAndInstall({}, {}, AppStrings("en"));
    auto second = updater.checkDownloadAndInstall({}, {}, AppStrings("en"));
    velmoro::testing::awaitTask(std::move(first));
    // The second caller must be completed too, although it sent no request of its own.
    velmoro::testing::awaitTask(std::move(second));
    QCOMPARE(m_backend->requestsTo("/v1/launcher/current/windows/x64").size(), 1);
}

// Runs with a QCoreApplication and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(LauncherUpdateTest)
#include "test_launcher_update.moc"
