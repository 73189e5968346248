// The one address policy: which addresses we talk to, which redirects we
// follow, and the path joiner every client builds its addresses with.
#include "core/net/address_policy.h"

#include <QTest>

using namespace velmoro;
using Verdict = address_policy::RedirectVerdict;

Q_DECLARE_METATYPE(velmoro::address_policy::RedirectVerdict)

class AddressPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void joinsPaths_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("path");
        QTest::newRow("empty base, leading slash") << ""
                                                   << "/balance"
                                                   << "/balance";
        QTest::newRow("no leading slash") << ""
                                          << "balance"
                                          << "/balance";
        QTest::newRow("base trailing slash dropped once") << "/api/"
                                                          << "/x"
                                                          << "/api/x";
        QTest::newRow("base without slash") << "/api"
                                            << "x"
                                            << "/api/x";
        QTest::newRow("only one trailing slash dropped") << "/api//"
                                                         << "x"
                                                         << "/api//x";
    }
    void joinsPaths()
    {
        QFETCH(QString, base);
        QFETCH(QString, endpoint);
        QFETCH(QString, path);
        QCOMPARE(address_policy::joinPath(base, endpoint), path);
    }

    void allowsOnlyHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://games.velmoro.net/x" << true;
        QTest::newRow("https without host") << "https:///x" << false;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:1234/x" << true;
        QTest::newRow("http loopback v4 range") << "http://127.8.9.10/x" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:1234/x" << true;
        QTest::newRow("http localhost any case") << "http://LocalHost/x" << true;
        QTest::newRow("http remote") << "http://games.velmoro.net/x" << false;
        QTest::newRow("http lan") << "http://192.168.1.2/x" << false;
        QTest::newRow("http look-alike host") << "http://127.0.0.1.example.net/x" << false;
        QTest::newRow("http localhost subdomain") << "http://localhost.example.net/x" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
        QTest::newRow("relative") << "/x" << false;
    }
    void allowsOnlyHttpsOrLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(address_policy::isAllowed(QUrl(url)), allowed);
    }

    void vetsRedirects_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("followed");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("relative path") << "https://a.test/x"
                                       << "/y" << 0 << Verdict::follow;
        QTest::newRow("default port spelled out") << "https://a.test/x"
                                                  << "https://A.test:443/y" << 0 << Verdict::follow;
        QTest::newRow("fifth redirect") << "http://127.0.0.1:81/x"
                                        << "/y" << 4 << Verdict::follow;
        QTest::newRow("sixth redirect") << "http://127.0.0.1:81/x"
                                        << "/y" << 5 << Verdict::tooMany;
        QTest::newRow("other host") << "https://a.test/x"
                                    << "https://b.test/x" << 0 << Verdict::leavesOrigin;
        QTest::newRow("other port") << "https://a.test/x"
                                    << "https://a.test:8443/x" << 0 << Verdict::leavesOrigin;
        QTest::newRow("https to http") << "https://a.test/x"
                                       << "http://a.test/x" << 0 << Verdict::leavesOrigin;
        QTest::newRow("http to https") << "http://127.0.0.1/x"
                                       << "https://127.0.0.1/x" << 0 << Verdict::leavesOrigin;
        QTest::newRow("loopback to other loopback name") << "http://127.0.0.1:81/x"
                                                         << "http://localhost:81/x" << 0 << Verdict::leavesOrigin;
        QTest::newRow("leaving counts before the limit") << "https://a.test/x"
                                                         << "https://b.test/x" << 5 << Verdict::leavesOrigin;
    }
    void vetsRedirects()
    {
        QFETCH(QString, from);
        QFETCH(QString, target);
        QFETCH(int, followed);
        QFETCH(Verdict, verdict);
        QCOMPARE(address_policy::vetRedirect(QUrl(from), QUrl(target), followed), verdict);
    }
};

QTEST_GUILESS_MAIN(AddressPolicyTest)
#include "test_address_policy.moc"
