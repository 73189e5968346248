// The bounded parse of outside JSON, and every reader of outside input fed the
// same hostile bodies: each ends in its clear error or default, never a crash,
// and no error text repeats the input.
#include "await_task.h"
#include "core/backend/credential_store.h"
#include "core/install/launcher_data_store.h"
#include "core/install/runtime_manifest_api.h"
#include "core/install/runtime_manifest_exception.h"
#include "core/net/json_request.h"
#include "core/startup/notification_hand_off.h"
#include "core/utils/json_parse.h"
#include "fake_backend.h"
#include "platform/data_protection_fake.h"
#include "platform/fakes/fake_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace velmoro;
using namespace std::chrono_literals;
using velmoro::testing::awaitTask;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using Failure = velmoro::json_parse::Failure;

// addColumn and QFETCH carry a Failure through Qt's meta-type system. The macro specialises a
// template in the global namespace, so it has to stay outside the anonymous one and ahead of
// bounds_data().
Q_DECLARE_METATYPE(velmoro::json_parse::Failure)

namespace {

constexpr qint64 kFileCap = 1024 * 1024; // the session, settings and hand-off files' limit
// A step limit these tests never mean to reach: a loaded machine moves a 32 MB
// body through a sanitizer build slowly, and a time-out is not what they test.
constexpr auto kUntimed = 120s;
// The limit of the cases that do time out. The fake never answers the step
// under test, so only the steps before it race this clock, with room to spare.
constexpr auto kStepLimit = 2s;

// Here depth counts the brackets around the inner value: nested(3) gives "[[[1]]]".
QByteArray nested(int depth, const QByteArray &inner = "1")
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// What a reader makes of a hostile body.
enum class Hostile { notJson, notObject, containerAsText };

// The same hostile bodies for every reader: `prefix` and `suffix` put the
// hostile value under the key that reader takes as text; `cap` is its size
// limit, which the bracket run fills exactly.
void addHostileRows(const QByteArray &prefix, const QByteArray &suffix, qint64 cap)
{
    QTest::addColumn<QByteArray>("body");
    // The kind travels as an int, and manifestRequest() also uses it as an index into its expected
    // texts. The order of Hostile therefore matters: notJson is 0, notObject 1, containerAsText 2.
    QTest::addColumn<int>("kind");
    // The brackets are balanced and the 200,001 bytes stay under the 1 MiB file cap, so it is the
    // depth that must get this body refused, not its size or its syntax.
    QTest::newRow("100 000 levels, ~200 KB") << prefix + nested(100'000) + suffix << int(Hostile::notJson);
    // No prefix here: with it the body would exceed the cap and be refused for its size. At
    // exactly the cap, the reader has to start parsing and give up on depth.
    QTest::newRow("bracket run filling the cap") << QByteArray(cap, '[') << int(Hostile::notJson);
    // The largest double is about 1.8e308. The number is correct JSON grammar, yet it has no
    // finite value, so it counts as a parse failure and not as infinity.
    QTest::newRow("number beyond a double") << prefix + "1e309" + suffix << int(Hostile::notJson);
    // The string is never closed, and the suffix is left off on purpose. The marker text lets a
    // test see whether an error message quotes the input.
    QTest::newRow("truncated") << prefix + "\"SECRET-TOKEN" << int(Hostile::notJson);
    QTest::newRow("not an object") << QByteArray(R"(["SECRET-TOKEN"])") << int(Hostile::notObject);
    // This one is well-formed JSON with an object at the top, so it passes the parse and tests how
    // the reader treats a field of the wrong type.
    QTest::newRow("container where text is read")
        << prefix + R"({"SECRET-TOKEN":[1,2]})" + suffix << int(Hostile::containerAsText);
}

// QVERIFY and QCOMPARE return from this helper only: a failed write marks the test as failed, but
// the caller carries on. The file is truncated because tests write the same path once per row, and
// it is closed on return, before a reader opens it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Highest resident size of the process so far, in bytes (0 where unknown).
qint64 peakResidentBytes()
{
#ifdef Q_OS_UNIX
    // The value is a high-water mark that does not fall when memory is freed, so only the
    // difference between two readings says something about the work between them.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
#else
    // Two zero readings differ by zero, so the memory check of the bracket-run test passes here
    // without measuring.
    return 0;
#endif
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls each test once per row
// of the slot with the same name plus "_data". All tests share m_dir, so each one that writes a
// file uses a path of its own in it.
class JsonParseTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // First, while the process is still small, so the peak measures this parse alone.
    void bracketRunStopsAtTheDepthBoundWithoutBallooning()
    {
        HttpReply reply;
        reply.status = 200;
        reply.body = QByteArray(JsonRequestClient::maxReplyBytes, '[');
        reply.host = "games.test";
        // Read after the body has been filled, so the body's own bytes are already in the peak and
        // only the parse adds to the difference.
        const qint64 before = peakResidentBytes();
        const auto accepted = acceptJsonObject(reply);
        QCOMPARE(accepted.rejection, ReplyRejection::notJson);
        QCOMPARE(accepted.parseError, QString("FormatException: the reply of games.test is nested too deeply."));
        // For a 32 MB body, even 8 bytes kept per bracket would add about 256 MB. The 64 MiB limit
        // therefore tells a parse that stops at the depth bound from one that builds the whole
        // tree. The shift by 20 turns bytes into MiB for the message.
        QVERIFY2(peakResidentBytes() - before < 64 * 1024 * 1024,
                 qPrintable(QString::number((peakResidentBytes() - before) >> 20) + " MiB more"));
    }

    void bounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<Failure>("failure");
        // 1 MiB is far more than these short bodies need, so the size limit plays no part until
        // the last two rows, which set their own.
        const qint64 cap = 1 << 20;
        QTest::newRow("object") << QByteArray(R"({"a":[1,{"b":null}]})") << cap << Failure::none;
        QTest::newRow("a list is JSON too") << QByteArray("[1]") << cap << Failure::none;
        // The bound is inclusive: exactly kMaxDepth levels are accepted, and the next row shows
        // that a single one more is refused.
        QTest::newRow("at the depth bound") << nested(json_parse::kMaxDepth) << cap << Failure::none;
        QTest::newRow("one level past it") << nested(json_parse::kMaxDepth + 1) << cap << Failure::tooDeep;
        // Objects must count towards the depth just as lists do. The first pass gives {"a":1}, the
        // second {"a":{"a":1}}; with i running up to and including kMaxDepth, the result is
        // kMaxDepth + 1 levels deep.
        QByteArray objects;
        for (int i = 0; i <= json_parse::kMaxDepth; ++i)
            objects = "{\"a\":" + (objects.isEmpty() ? QByteArray("1") : objects) + "}";
        QTest::newRow("objects past it") << objects << cap << Failure::tooDeep;
        // Only structural brackets count. A check that merely counted bytes would take this flat
        // object for 1000 open lists.
        QTest::newRow("brackets in a string do not nest")
            << "{\"a\":\"" + QByteArray(1000, '[') + "\"}" << cap << Failure::none;
        QTest::newRow("number beyond a double") << QByteArray(R"({"a":1e309})") << cap << Failure::invalid;
        QTest::newRow("negative beyond") << QByteArray("-1e309") << cap << Failure::invalid;
        QTest::newRow("truncated") << QByteArray(R"({"a":)") << cap << Failure::invalid;
        // An empty body is a failure of its own, not a null document.
        QTest::newRow("empty") << QByteArray() << cap << Failure::invalid;
        // The whole input has to be one document; a valid start does not excuse what follows it.
        QTest::newRow("trailing bytes") << QByteArray("{} x") << cap << Failure::invalid;
        // The byte 0xFF cannot occur in UTF-8, so the text is refused instead of being passed on
        // or repaired.
        QTest::newRow("bad UTF-8 in a string") << QByteArray("[\"\xff\"]") << cap << Failure::invalid;
        // "[1]" is three bytes long: a cap of 3 lets it through and a cap of 2 does not, so the
        // cap itself is still allowed.
        QTest::newRow("at the size cap") << QByteArray("[1]") << qint64(3) << Failure::none;
        QTest::newRow("past the size cap") << QByteArray("[1]") << qint64(2) << Failure::tooLarge;
    }
    void bounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, cap);
        QFETCH(Failure, failure);
        const auto parsed = json_parse::parse(bytes, cap);
        QCOMPARE(parsed.failure, failure);
        QCOMPARE(parsed.ok(), failure == Failure::none);
        // A refused body must leave a null value, so that no half-built tree can reach a caller.
        if (!parsed.ok())
            QVERIFY(parsed.value.is_null());
    }

    void requestHelper_data() { addHostileRows(R"({"error":)", "}", JsonRequestClient::maxReplyBytes); }
    void requestHelper()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        FakeBackend backend;
        QVERIFY(backend.start());
        backend.route("GET", "/r", FakeReply::bytes(body));
        JsonRequestClient client(backend.baseUrl(), kUntimed);
        const auto accepted = acceptJsonObject(awaitTask(client.get("/r")));
        switch (Hostile(kind)) {
        case Hostile::notJson:
            QCOMPARE(accepted.rejection, ReplyRejection::notJson);
            QVERIFY(accepted.parseError.startsWith("FormatException: the reply of 127.0.0.1 is "));
            // The fixed start is 43 characters long, which leaves at most 36 for the reason:
            // enough for a short phrase, too little for a copy of the body.
            QVERIFY(accepted.parseError.size() < 80);
            QVERIFY(!accepted.parseError.contains("SECRET") && !accepted.parseError.contains("["));
            break;
        case Hostile::notObject:
            QCOMPARE(accepted.rejection, ReplyRejection::notObject);
            break;
        case Hostile::containerAsText:
            // acceptJsonObject() looks at the top level only. The types of the fields are left to
            // each reader, which the tests below cover.
            QVERIFY(accepted.ok());
            break;
        }
    }

    void sessionFile_data() { addHostileRows(R"({"password":"pw","login":)", "}", kFileCap); }
    void sessionFile()
    {
        // The kind column is not fetched, because every row must end the same way: no credentials.
        // The file tests below leave it out for the same reason.
        QFETCH(QByteArray, body);
        const QString root = m_dir.filePath("session");
        writeBytes(root + "/auth_session.json", body);
        const platform::FakeDataProtection protection;
        const testing::FakeEnvironment environment({"HOME=" + m_dir.filePath("home")});
        const CredentialStore store(root, protection, environment);
        // A login that is no text is absent, so the saved data is not valid.
        QCOMPARE(awaitTask(store.read()), std::nullopt);
    }

    void settingsFile_data() { addHostileRows(R"({"installPath":)", "}", kFileCap); }
    void settingsFile()
    {
        QFETCH(QByteArray, body);
        const QString root = m_dir.filePath("settings");
        // Each row starts from an empty folder, so nothing left from the row before can influence
        // the settings read now.
        QDir(root).removeRecursively();
        writeBytes(root + "/settings.json", body);
        LauncherDataStore store(root);
        const LauncherSettings settings = awaitTask(store.readSettings("en"));
        // The default install path is the store's own root. Both the returned settings and the
        // store itself are asked, since a bad file must not move either of them.
        QCOMPARE(settings.installPath(), store.rootDirectory());
        QCOMPARE(store.installRootDirectory(), store.rootDirectory());
    }

    void settingsFileBeyondTheCapGetsDefaults()
    {
        const QString root = m_dir.filePath("big-settings");
        // The padding alone fills the cap, so the text around it pushes the file over. The JSON is
        // valid and names another folder: if the file were parsed in spite of its size,
        // "elsewhere" would show up in place of the default.
        const QString padding(kFileCap, u' ');
        writeBytes(root + "/settings.json", R"({"installPath":"elsewhere",)" + padding.toUtf8() + R"("x":1})");
        LauncherDataStore store(root);
        QCOMPARE(awaitTask(store.readSettings("en")).installPath(), store.rootDirectory());
    }

    void handOffFile_data() { addHostileRows(R"({"dialogId":7,"title":)", "}", kFileCap); }
    void handOffFile()
    {
        QFETCH(QByteArray, body);
        const QString path = m_dir.filePath("velmoro-notification-1-2.json");
        writeBytes(path, body);
        const NotificationContent content =
            notificationContentFrom(readNotificationFile(path, m_dir.path()), std::optional<qint64>(3));
        // With the title unusable, the content falls back to the program's name, whichever way the
        // body was broken.
        QCOMPARE(content.title, QString("Velmoro"));
        // The file is used up even when its content is refused, so a bad hand-off is not read
        // again.
        QVERIFY(!QFile::exists(path));
    }

    void manifestRequest_data() { addHostileRows(R"({"current_version":)", "}", JsonRequestClient::maxReplyBytes); }
    void manifestRequest()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        FakeBackend backend;
        QVERIFY(backend.start());
        backend.route("GET", "/v1/game/current", FakeReply::bytes(body));
        RuntimeManifestApi api(backend.baseUrl(), kUntimed);
        const QString text = testing::failureText<RuntimeManifestException>(api.fetchGameManifest());
        // Indexed by the row's kind. The last text shows that a version which is no text is
        // treated like a version that was never set.
        const QString expected[] = {
            "Runtime backend returned invalid JSON for /v1/game/current: FormatException: the reply of 127.0.0.1 is ",
            "Runtime backend returned an invalid response for /v1/game/current.",
            "The runtime backend has no current game version configured."};
        // Only the start is compared, because the reason at the end of the first text differs
        // between rows. The failure output is cut to 200 characters.
        QVERIFY2(text.startsWith(expected[kind]), qPrintable(text.left(200)));
        QVERIFY(!text.contains("SECRET") && !text.contains("["));
    }

    // The files list is read from the reply without a tree: the same bounds and texts.
    void gameManifestReply_data()
    {
        // The prefix leaves the root object, the files list and its first entry open, and the
        // suffix closes them in reverse order.
        addHostileRows(R"({"metadata":{"version":"7"},"files":[{"path":)", "}]}", JsonRequestClient::maxReplyBytes);
    }
    void gameManifestReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        FakeBackend backend;
        QVERIFY(backend.start());
        // Fetching the manifest takes two requests: this reply names version 7, which leads to the
        // hostile body at /v1/manifest/game/7.
        backend.route("GET", "/v1/game/current", FakeReply::json({{"current_version", "7"}}));
        backend.route("GET", "/v1/manifest/game/7", FakeReply::bytes(body));
        RuntimeManifestApi api(backend.baseUrl(), kUntimed);
        // A path that is a container does not fail the manifest: the entry stays in the list, and
        // its path reads "null".
        if (Hostile(kind) == Hostile::containerAsText) {
            const GameClientManifest manifest = awaitTask(api.fetchGameManifest());
            QCOMPARE(manifest.files.size(), 1);
            QCOMPARE(manifest.files[0].path, QString("null"));
            return;
        }
        const QString text = testing::failureText<RuntimeManifestException>(api.fetchGameManifest());
        const QString expected =
            Hostile(kind) == Hostile::notJson
                ? "Runtime backend returned invalid JSON for /v1/manifest/game/7: FormatException: "
                  "the reply of 127.0.0.1 is "
                : "Runtime backend returned an invalid response for /v1/manifest/game/7.";
        QVERIFY2(text.startsWith(expected), qPrintable(text.left(200)));
        QVERIFY(!text.contains("SECRET") && !text.contains("["));
    }

    // A stalled manifest request is a time-out, not a cancellation, and the
    // body is capped like every other reply.
    void manifestRequestLimits_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("no status in time") << "delay"
                                           << "127.0.0.1 did not answer in time.";
        QTest::newRow("body stalls") << "stall"
                                     << "Reading the reply of 127.0.0.1 timed out.";
        QTest::newRow("body beyond the cap") << "huge"
                                             << "The reply of 127.0.0.1 was too large.";
    }
    void manifestRequestLimits()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        FakeBackend backend;
        QVERIFY(backend.start());
        FakeReply reply = FakeReply::json({{"current_version", "1.0"}});
        if (script == "delay")
            reply.holdUntil = [] { return false; }; // no status, ever
        if (script == "stall")
            reply.stallAfterBodyBytes = 3;
        // One byte over the cap. The body is all spaces, so without the size limit it would end in
        // a different message, the one for invalid JSON.
        if (script == "huge")
            reply = FakeReply::bytes(QByteArray(JsonRequestClient::maxReplyBytes + 1, ' '));
        backend.route("GET", "/v1/game/current", reply);
        // The huge body needs time to arrive, so a short limit could turn it into a time-out. The
        // other two scripts do wait for the limit to run out.
        RuntimeManifestApi api(backend.baseUrl(), script == "huge" ? kUntimed : kStepLimit);
        // The whole text is compared: these failures come without the "Runtime backend returned"
        // wording that the JSON errors carry.
        QCOMPARE(testing::failureText<RuntimeManifestException>(api.fetchGameManifest()), message);
    }
};

QTEST_GUILESS_MAIN(JsonParseTest)
#include "test_json_parse.moc"
