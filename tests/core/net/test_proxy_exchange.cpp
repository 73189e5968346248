// What a transfer learns of its proxy, driven without one: each row is an
// order of events as curl reports them (connections opened, heads sent,
// status lines and challenges received, hops ended) and the verdicts that
// order must give.
#include "core/net/proxy_exchange.h"

#include <QStringList>
#include <QTest>

using namespace velmoro;

namespace {

using Verdict = ProxyExchange::Verdict;
using Request = ProxyExchange::Request;
using Credentials = ProxyExchange::Credentials;

const char *verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::none:
        return "none";
    case Verdict::accepted:
        return "accepted";
    case Verdict::refused:
        return "refused";
    case Verdict::noVerdict:
        return "no-verdict";
    case Verdict::answerAfresh:
        return "afresh";
    case Verdict::askAgain:
        return "again";
    case Verdict::heldBack:
        return "held";
    }
    return "?";
}

// The script's words: open, open-probe (a new connection, in a transfer
// that does not or does try the credentials for the run); ask / ask+ / ask+basic (a
// CONNECT without credentials, with an answer to a challenge, with Basic
// ones); get, get+, get+basic (the same as a plain request); server (a
// request inside the tunnel); 407, 407/1.0 (an HTTP/1.0 line), 407+close (a
// "connection: close" field), 200; head (its end); up / up-plain (the
// connection ready for the request, through a tunnel or not); end, drop,
// rejected (the hop ended: with an answer, without one, SOCKS refused); hop (the next hop); renew (a new
// handle). A script opening with "kept" is a transfer on an earlier transfer's handle.
// The verdicts other than none, in order.
QString play(ProxyExchange &exchange, const QString &script)
{
    QStringList verdicts;
    const auto note = [&verdicts](Verdict verdict) {
        if (verdict != Verdict::none)
            verdicts.append(verdictName(verdict));
    };
    for (const QString &word : script.split(' ', Qt::SkipEmptyParts)) {
        if (word == "open" || word == "open-probe")
            note(exchange.connectionOpened(word == "open-probe"));
        else if (word.startsWith("ask") || word.startsWith("get"))
            exchange.sent(word.startsWith("ask") ? Request::tunnel : Request::proxied,
                          word.endsWith("+basic") ? Credentials::basic
                          : word.endsWith('+')    ? Credentials::answer
                                                  : Credentials::none);
        else if (word == "server")
            exchange.sent(Request::origin, Credentials::none);
        else if (word == "407" || word == "407+close")
            exchange.answered(407, false);
        else if (word == "407/1.0")
            exchange.answered(407, true);
        else if (word == "200")
            exchange.answered(200, false);
        else if (word == "head")
            note(exchange.headEnded());
        else if (word == "up" || word == "up-plain")
            note(exchange.connected(word == "up"));
        else if (word == "end" || word == "drop" || word == "rejected")
            note(exchange.hopEnded(word == "rejected"));
        else if (word == "hop")
            exchange.startHop();
        else if (word == "renew")
            exchange.renewed();
        else
            return "unknown word " + word;
        if (word == "407+close")
            exchange.closeAnnounced();
    }
    return verdicts.join(' ');
}

} // namespace

class ProxyExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void givesTheVerdictOfEachOrder_data()
    {
        QTest::addColumn<bool>("socks");
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("verdicts");
        const auto http = [](const char *name, const char *script, const char *verdicts) {
            QTest::newRow(name) << false << true << script << verdicts;
        };
        // Challenge and answer on one connection.
        http("challenged, answered, let through", "open ask 407 head ask+ 200 head up hop server head", "accepted");
        http("the answer to this connection's challenge refused", "open ask 407 head ask+ 407 head end", "refused");
        http("answered on the connection it came on, none opened", "ask 407 head ask+ 407 head end", "refused");
        // Credentials made from no challenge of the connection they go on.
        http("an answer made on another connection", "open ask+ 407 head end", "afresh");
        http("Basic credentials on a new connection", "open ask+basic 407 head end", "refused");
        http("a challenge from a connection gone", "open ask 407 head open ask+ 407 head end", "afresh");
        http("afresh, then let through", "open ask+ 407 head end renew hop open ask 407 head ask+ 200 head up",
             "afresh accepted");
        http("afresh, then refused", "open ask+ 407 head end renew hop open ask 407 head ask+ 407 head end",
             "afresh refused");
        http("a new handle knows none of the old one's challenges", "open ask 407 head end renew hop ask+ 407 head end",
             "again afresh");
        http("afresh once only", "open ask+ 407 head end renew hop open ask+ 407 head end", "afresh no-verdict");
        // Stumbles after the challenge.
        http("no answer after the challenge", "open ask 407 head ask+ end", "no-verdict");
        http("an end after the tunnel is up", "open ask 407 head ask+ 200 head up end", "accepted no-verdict");
        // A connection lost gives no verdict: a kept handle's next
        // connection waits for the transfer's turn (held back, below).
        http("a drop after the tunnel is up", "open ask 407 head ask+ 200 head up drop", "accepted no-verdict");
        http("a drop before the tunnel is up", "open ask 407 head ask+ drop", "no-verdict");
        http("a drop after the refusal", "open ask 407 head ask+ 407 head drop", "refused");
        http("a drop after a closing challenge", "open ask 407/1.0 head drop", "again");
        // Challenges that close their connection.
        http("HTTP/1.0 challenge, answered on the closed connection", "open ask 407/1.0 head ask+ end", "again");
        http("a challenge saying close, answered on its connection", "open ask 407+close head ask+ end", "again");
        http("HTTP/1.0 challenge that ends the hop", "open ask 407/1.0 head end", "again");
        http("asked again, let through on a new connection", "open ask 407/1.0 head end hop open ask+ 200 head up",
             "again accepted");
        http("asked again, refused on the next connection", "open ask 407/1.0 head end hop open ask+ 407 head end",
             "again refused");
        http("a closing challenge is the next connection's only",
             "open ask 407/1.0 head end hop open open ask+ 407 head end", "again afresh");
        http("at most twice", "open ask 407/1.0 head end hop open ask 407/1.0 head end hop open ask 407/1.0 head end",
             "again again no-verdict");
        http("asked again after afresh, within the two",
             "open ask+ 407 head end renew hop open ask 407/1.0 head end hop open ask 407/1.0 head end",
             "afresh again no-verdict");
        // A handle started before opens a new connection: nothing goes on
        // it, and the transfer takes its turn again from a new handle.
        http("a kept handle's new connection is held back", "kept open end", "held afresh");
        http("held back, then asked from a new handle", "kept open end renew hop open ask 407 head ask+ 200 head up",
             "held afresh accepted");
        http("held back on every hop until renewed", "kept up hop server head end hop open end renew hop open",
             "accepted no-verdict held afresh");
        http("a closing challenge asked again on the new handle",
             "kept open end renew hop open ask 407/1.0 head end hop open ask+ 200 head up",
             "held afresh again accepted");
        http("held back, then a stale answer still afresh once", "kept open end renew hop open ask+ 407 head end",
             "held afresh afresh");
        http("a kept handle's kept connection goes on", "kept up hop server head end", "accepted no-verdict");
        http("the transfer trying them for the run is not held back", "kept open-probe ask+ 407 head end", "afresh");
        // Plain requests to the proxy: judged by their answer, not by the connection.
        http("a plain request let through", "open up-plain get 407 head get+ 200 head", "accepted");
        http("a plain request refused", "open up-plain get 407 head get+ 407 head end", "refused");
        // The server's own answers are none of the proxy's.
        http("a 407 from the server inside the tunnel", "server 407 head end", "accepted no-verdict");
        QTest::newRow("no credentials: the challenge refuses") << false << false << "open ask 407 head end"
                                                               << "refused";
        QTest::newRow("SOCKS5 up") << true << true << "open up end"
                                   << "accepted no-verdict";
        QTest::newRow("SOCKS5 rejected") << true << true << "open rejected"
                                         << "refused";
        QTest::newRow("SOCKS5 ended") << true << true << "open end"
                                      << "no-verdict";
        QTest::newRow("SOCKS5 dropped once up") << true << true << "open up drop"
                                                << "accepted no-verdict";
        QTest::newRow("SOCKS5: a kept handle's new connection is held back") << true << true << "kept open end"
                                                                             << "held afresh";
        QTest::newRow("no credentials: a kept handle goes on") << false << false << "kept open ask 200 head up"
                                                               << "accepted";
        QTest::newRow("no credentials: a drop once up") << false << false << "open ask 200 head up drop"
                                                        << "accepted no-verdict";
    }
    void givesTheVerdictOfEachOrder()
    {
        QFETCH(bool, socks);
        QFETCH(bool, credentials);
        QFETCH(QString, script);
        QFETCH(QString, verdicts);
        const bool kept = script.startsWith("kept ");
        ProxyExchange exchange(socks ? ProxyExchange::Proxy::socks : ProxyExchange::Proxy::http, credentials, kept);
        QCOMPARE(play(exchange, kept ? script.mid(5) : script), verdicts);
    }
};

QTEST_GUILESS_MAIN(ProxyExchangeTest)
#include "test_proxy_exchange.moc"
