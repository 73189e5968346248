// Redirects against two fakes on loopback (two ports, two origins): the
// request helper and file downloads follow them only within the origin,
// never re-send a body elsewhere, and end a loop with its own failure.
#include "await_task.h"
#include "core/net/file_download.h"
#include "core/net/json_request.h"
#include "fake_backend.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using namespace std::chrono_literals;

// Makes FakeReply a Qt metatype, so that it can be a QTest data column in
// fileRedirectWithALongBodyIsFollowed_data. The macro specialises a Qt template and therefore
// stands outside the namespaces.
Q_DECLARE_METATYPE(velmoro::testing::FakeReply)

namespace {

// The location goes into the header as given, so a caller can pass a bare path such as "/new" or a
// full address built by there().
FakeReply redirectTo(const QString &location, int status = 302)
{
    FakeReply reply = FakeReply::text("", status);
    reply.headers.append({"location", location.toUtf8()});
    return reply;
}

// Runs the task to its end and turns a TransportError into a value whose kind and message a test
// can check. nullopt means that a reply came. Another exception type is not caught here, so it
// cannot be mistaken for either outcome.
std::optional<TransportError> transportErrorOf(QCoro::Task<HttpReply> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const TransportError &e) {
        return e;
    }
    return std::nullopt;
}

// The failure text of one file download ("" when it came), with no retry
// unless `attempts` says so.
QString downloadFailure(const QUrl &url, const QString &target, ExpectedFile expected,
                        std::chrono::milliseconds idleLimit, int attempts = 1)
{
    // Each call has a context of its own. fileRedirectsKeepTheConnection shares one across
    // downloads instead, because it counts connections.
    TransferContext transfers;
    DownloadTimings timings;
    timings.idleLimit = idleLimit;
    timings.attempts = attempts;
    timings.backoffStep = 1ms;
    try {
        awaitTask(downloadFile(transfers, url, target, {}, std::make_shared<DownloadCancelToken>(), expected, timings));
    } catch (const DownloadException &e) {
        // DownloadException alone becomes a text. Another exception type leaves the helper, so it
        // cannot pass for the "" of a success.
        return e.message();
    }
    return {};
}

} // namespace

// Both fakes are started once and serve all tests. Between tests init() does no more than clear
// the recorded requests, so each test registers the routes it relies on and must not count on a
// path being unknown.
class RedirectTest : public QObject {
    Q_OBJECT
    FakeBackend backend;
    FakeBackend elsewhere; // same host, other port: another origin

    // The path is appended to the text of the base address, not resolved against it, so it is
    // given with its leading slash.
    QString there(const char *path) const { return elsewhere.baseUrl().toString() + QString::fromLatin1(path); }

private slots:
    void initTestCase()
    {
        QVERIFY(backend.start());
        QVERIFY(elsewhere.start());
        // Whatever path is asked here gets a plausible JSON answer. A redirect followed by mistake
        // would therefore succeed, and the tests notice it through the missing error or through
        // elsewhere.requests().
        elsewhere.setFallback([](const velmoro::testing::FakeRequest &) {
            return FakeReply::json({{"stolen", true}});
        });
    }
    // QTest runs this before each test function and before each data row, so counts such as
    // requestsTo("/login").size() start at zero for each row.
    void init()
    {
        backend.clearRequests();
        elsewhere.clearRequests();
    }

    // 307 and 308 ask a client to repeat the method and the body, while 302 is commonly followed
    // by a GET without one. With all three expected to fail alike, the refusal cannot depend on
    // how the status would rewrite the request.
    void bodyIsNeverResentToAnotherOrigin_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
        QTest::newRow("302") << 302;
    }
    void bodyIsNeverResentToAnotherOrigin()
    {
        QFETCH(int, status);
        backend.route("POST", "/login", redirectTo(there("/collect"), status));
        JsonRequestClient client(backend.baseUrl(), 2s);
        nlohmann::ordered_json body{{"userId", "1"}, {"password", "hunter2"}};
        const auto error = transportErrorOf(client.postJson("/login", body));
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), TransportFailureKind::insecureAddress);
        QCOMPARE(error->message(), QString("Refusing a redirect from 127.0.0.1 to another address."));
        // One request at /login shows that the refused POST was not tried again at home either.
        // The empty list below shows that nothing at all was sent to the other port.
        QCOMPARE(backend.requestsTo("/login").size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void getIsNotFollowedToAnotherOrigin()
    {
        // This request has no body to protect, yet it ends the same way as the POST: the rule
        // turns on the origin of the target, not on the method.
        backend.route("GET", "/games", redirectTo(there("/games")));
        JsonRequestClient client(backend.baseUrl(), 2s);
        const auto error = transportErrorOf(client.get("/games", {{"accessToken", "SECRET"}}));
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), TransportFailureKind::insecureAddress);
        QVERIFY(elsewhere.requests().isEmpty()); // the token in the query stays home too
    }

    void sameOriginRedirectsAreFollowed()
    {
        // The Location has no host, so it has to be resolved against the address that answered.
        // The body handed back is that of /new, not that of the 301.
        backend.route("GET", "/old", redirectTo("/new", 301));
        backend.route("GET", "/new", FakeReply::json({{"type", "success"}}));
        JsonRequestClient client(backend.baseUrl(), 2s);
        QCOMPARE(awaitTask(client.get("/old")).body, QByteArray(R"({"type":"success"})"));
    }

    void loopEndsAsRedirectFailure()
    {
        // The path redirects to itself, so no final reply can come. The client has to stop by
        // itself, and the kind checked below keeps this apart from other transport failures.
        backend.route("GET", "/loop", redirectTo("/loop"));
        JsonRequestClient client(backend.baseUrl(), 2s);
        const auto error = transportErrorOf(client.get("/loop"));
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), TransportFailureKind::redirectLoop);
        QCOMPARE(error->message(), QString("Redirects from 127.0.0.1 could not be followed (a loop, or too many)."));
    }

    // The location column is a short code which the test turns into the real header: a path is
    // used as it is, "elsewhere" becomes the same path on the other fake, and "" makes the file
    // point at itself.
    void fileDownloadRedirects_data()
    {
        QTest::addColumn<QString>("location"); // "" : a loop
        QTest::addColumn<QString>("failure");  // "" : success
        QTest::newRow("same origin") << "/files/real.bin"
                                     << "";
        QTest::newRow("another origin") << "elsewhere"
                                        << "Download was redirected to an address that is not allowed.";
        QTest::newRow("loop") << ""
                              << "Redirects from 127.0.0.1 could not be followed (a loop, or too many).";
    }
    void fileDownloadRedirects()
    {
        QFETCH(QString, location);
        QFETCH(QString, failure);
        backend.route("GET", "/files/real.bin", FakeReply::bytes("payload"));
        backend.route("GET", "/files/a.bin",
                      redirectTo(location.isEmpty()        ? QString("/files/a.bin")
                                 : location == "elsewhere" ? there("/files/a.bin")
                                                           : location));
        QTemporaryDir dir;
        const QString target = dir.filePath("a.bin");
        // The number of attempts comes from the defaults instead of the helper's single one, so
        // the expected texts also have to hold with the retries a normal download is allowed.
        const DownloadTimings defaults;
        QCOMPARE(downloadFailure(backend.baseUrl().resolved(QUrl("/files/a.bin")), target, {}, 2s, defaults.attempts),
                 failure);
        QVERIFY(elsewhere.requests().isEmpty());
        // The target exists after a success and not after a failure, while the ".part" file must
        // be gone in both cases.
        QCOMPARE(QFile::exists(target), failure.isEmpty());
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // A redirect's body is no error text: however long, and however it is
    // framed, the file behind the redirect arrives. A relative Location is
    // resolved against the address that answered.
    void fileRedirectWithALongBodyIsFollowed_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("failure"); // "": the file arrives
        const QByteArray page = "<html>" + QByteArray(20 * 1024, 'r') + "</html>";
        // The first two rows write their response by hand to choose its framing: chunked in one,
        // and in the other no length at all, so that the end of the connection ends the body.
        const QByteArray head = "HTTP/1.1 302 Found\r\nlocation: /files/real.bin\r\n";
        QByteArray chunked = head + "transfer-encoding: chunked\r\n\r\n";
        // The page has 6 + 20480 + 7 = 20493 bytes. That makes five chunks of 4096 (size line
        // "1000" in hex) and a last one of 13 (size line "d"), then the chunk of size 0 that ends
        // the body.
        for (qsizetype at = 0; at < page.size(); at += 4096)
            chunked += QByteArray::number(std::min<qsizetype>(4096, page.size() - at), 16) + "\r\n" + page.mid(at, 4096)
                       + "\r\n";
        chunked += "0\r\n\r\n";
        FakeReply reply;
        reply.raw = chunked;
        QTest::newRow("20 KB, chunked") << reply << "";
        reply.raw = head + "connection: close\r\n\r\n" + page;
        QTest::newRow("20 KB, ended by the close") << reply << "";
        FakeReply sized = redirectTo("/files/real.bin");
        sized.body = "<html>" + QByteArray(100 * 1024, 's') + "</html>";
        QTest::newRow("100 KB of a declared length") << sized << "";
        // This body never ends, so waiting for its end cannot work. The download must act on the
        // status and the headers and give up the rest.
        FakeReply endless = FakeReply::endless();
        endless.status = 302;
        endless.headers.append({"location", backend.baseUrl().resolved(QUrl("/files/real.bin")).toEncoded()});
        QTest::newRow("endless, to an absolute address") << endless << "";
        // The whole header list is replaced. Appending would leave the same-origin Location in
        // front, and the first of two is the one that counts, as fileRedirectTargetIsReadOnce
        // shows.
        endless.headers = {{"location", there("/files/real.bin").toUtf8()}};
        QTest::newRow("endless, to another origin")
            << endless << "Download was redirected to an address that is not allowed.";
    }
    void fileRedirectWithALongBodyIsFollowed()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, failure);
        backend.route("GET", "/files/real.bin", FakeReply::bytes("payload"));
        backend.route("GET", "/files/long.bin", reply);
        QTemporaryDir dir;
        const QString target = dir.filePath("long.bin");
        // 7 is the length of "payload", the file behind the redirect. The redirect's own body is
        // far longer, so it could not pass for that file.
        QCOMPARE(downloadFailure(backend.baseUrl().resolved(QUrl("/files/long.bin")), target, {7, std::nullopt}, 5s),
                 failure);
        // QFile::size() gives 0 for a file that does not exist, so one comparison covers both the
        // file that arrived and the refused one.
        QCOMPARE(QFile(target).size(), failure.isEmpty() ? qint64(7) : qint64(0));
        QCOMPARE(backend.requestsTo("/files/real.bin").size(), failure.isEmpty() ? 1 : 0);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // One reading of a Location, whether curl ended the redirect's hop (a
    // short body) or the bound did (a long one), and the address followed
    // is the one vetted: a control byte curl cannot parse is never handed
    // back to it raw (it reads "host/path" as another address).
    void fileRedirectTargetIsReadOnce_data()
    {
        QTest::addColumn<QList<QByteArray>>("locations");
        QTest::addColumn<bool>("longBody");
        QTest::addColumn<QByteArray>("fetched"); // "": refused, nothing fetched after the redirect
        // The redirect is answered from /files/sub/a.bin, so "." resolves to /files/sub/. Port
        // 99999 is above the limit of 65535. The byte E9 must be asked for as %E9; read as Latin-1
        // and written as UTF-8 it would become %C3%A9. Locations are a list because one row sends
        // the header twice.
        const struct {
            const char *name;
            QList<QByteArray> locations;
            QByteArray fetched;
        } rows[] = {
            {"a control byte after a host name", {"127.0.0.1/files/real.bin\x7f"}, ""},
            {"a tab inside", {"/files/re\tal.bin"}, ""},
            {"a bad port", {"http://127.0.0.1:99999/files/real.bin"}, ""},
            {"the hop's own folder", {"."}, "/files/sub/"},
            {"bytes that are not UTF-8, as they came", {"/files/caf\xe9.bin"}, "/files/caf%E9.bin"},
            {"two fields: the first", {"/files/real.bin", "/files/other.bin"}, "/files/real.bin"},
        };
        // Six cases with two body lengths give twelve rows, and both lengths of a case share one
        // expected result.
        for (const auto &row : rows)
            for (const bool longBody : {false, true})
                QTest::addRow("%s, %s body", row.name, longBody ? "long" : "short")
                    << row.locations << longBody << row.fetched;
    }
    void fileRedirectTargetIsReadOnce()
    {
        QFETCH(QList<QByteArray>, locations);
        QFETCH(bool, longBody);
        QFETCH(QByteArray, fetched);
        // /files/other.bin has a route too, so choosing the second Location would not fail on a
        // missing page. The comparison of the asked paths is what catches it.
        for (const char *path : {"/files/real.bin", "/files/other.bin", "/files/sub/", "/files/caf%E9.bin"})
            backend.route("GET", path, FakeReply::bytes("payload"));
        FakeReply redirect = FakeReply::text(longBody ? QByteArray(100 * 1024, 'r') : QByteArray(), 302);
        for (const QByteArray &location : locations)
            redirect.headers.append({"location", location});
        backend.route("GET", "/files/sub/a.bin", redirect);
        QTemporaryDir dir;
        const QString target = dir.filePath("a.bin");
        const QString text = downloadFailure(backend.baseUrl().resolved(QUrl("/files/sub/a.bin")), target, {}, 5s);
        QCOMPARE(text,
                 fetched.isEmpty() ? QString("Download was redirected to an address that is not allowed.") : QString());
        // The paths are compared in order and as a whole: a refused redirect leaves just its own
        // hop, a followed one adds exactly one request, in the encoded form that went over the
        // wire.
        QList<QByteArray> asked;
        for (const auto &request : backend.requests())
            asked.append(request.path);
        QList<QByteArray> expected{"/files/sub/a.bin"};
        if (!fetched.isEmpty())
            expected.append(fetched);
        QCOMPARE(asked, expected);
        QVERIFY(elsewhere.requests().isEmpty());
        QCOMPARE(QFile::exists(target), !fetched.isEmpty());
    }

    // A redirect within the origin is read to its end and asked again on
    // the same handle: the files behind it share one connection.
    void fileRedirectsKeepTheConnection()
    {
        QTemporaryDir dir;
        TransferContext transfers;
        // The fake is shared with the other tests and may have accepted connections before, so the
        // check uses the difference.
        const int before = backend.connectionsAccepted();
        // Five downloads make ten requests, a redirect and a file each. They can share a
        // connection because the TransferContext is declared outside the loop.
        for (int i = 0; i < 5; ++i) {
            const QString name = QString::number(i);
            backend.route("GET", "/moved/" + name.toLatin1(), redirectTo("/files/moved-" + name));
            backend.route("GET", "/files/moved-" + name.toLatin1(), FakeReply::bytes("payload " + name.toLatin1()));
            awaitTask(downloadFile(transfers, backend.baseUrl().resolved(QUrl("/moved/" + name)), dir.filePath(name),
                                   {}, std::make_shared<DownloadCancelToken>()));
            // "payload " and one digit make 9 bytes; a name of two digits would break this size.
            QCOMPARE(QFile(dir.filePath(name)).size(), qint64(9));
        }
        QCOMPARE(backend.connectionsAccepted() - before, 1);
    }
};

// Runs the tests under a QCoreApplication, which has the event loop but needs no display. The moc
// file is included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(RedirectTest)
#include "test_redirects.moc"
