// Web page links: language segments, encodings and the built-in examples.
#include "core/backend/velmoro_web_config.h"
#include "sample_users.h"

#include <QTest>

using namespace velmoro;

namespace {

// Checks how language codes and page arguments turn into web links. Each link row builds its
// address through a Links object over a chosen base, and links() compares the still-encoded path
// and query with the expected text, so a change in escaping fails the row. player() supplies a
// user whose default login and token hold characters that need escaping: a space, a plus, a slash
// and an equals sign. The built-in base is held only to relations between its own links, not to a
// fixed host.
LauncherUser player(const QString &login = "demo user")
{
    return velmoro::testing::sampleUser({.userId = "42", .login = login, .accessToken = "a+b c/="});
}

QString pathAndQuery(const QUrl &url)
{
    // Read fully encoded: decoded text would make "a%2Fb" and "a/b" look alike and hide a lost
    // escape.
    const QString query = url.query(QUrl::FullyEncoded);
    return url.path(QUrl::FullyEncoded) + (query.isEmpty() ? QString() : "?" + query);
}

} // namespace

class WebConfigTest : public QObject {
    Q_OBJECT
private slots:
    void languageSegments_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("segment"); // empty: none
        for (const char *code : {"ua", "uk", "uk-ua", "UK_UA"})
            QTest::newRow(code) << code << "ua";
        QTest::newRow("en") << "en"
                            << "";
        QTest::newRow("en-us") << "en-US"
                               << "";
        QTest::newRow("en_GB") << "en_GB"
                               << "";
        QTest::newRow("pt-BR") << "pt-BR"
                               << "pt";
        QTest::newRow("kk") << "kk"
                            << "kk";
        QTest::newRow("be") << "be"
                            << "";
        // The space counts as part of the code, so " ru" gives no segment although "ru" gives /ru
        // in the link rows.
        QTest::newRow("untrimmed") << " ru"
                                   << "";
    }
    void languageSegments()
    {
        QFETCH(QString, code);
        QFETCH(QString, segment);
        // value_or folds "no segment" into "", so one text column covers both outcomes.
        QCOMPARE(VelmoroWebConfig::_webLanguageSegment(code).value_or(""), segment);
    }

    void links_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<QString>("expected");
        const VelmoroWebConfig::Links site{QUrl("https://velmoro.net")};
        const VelmoroWebConfig::Links nested{QUrl("https://h.test/a/b/")};
        const LauncherUser user = player();
        QTest::newRow("balance uk") << site.balance("uk", "p-50") << "/ua/balance?launcher=1&packageId=p-50";
        QTest::newRow("balance blank package") << site.balance("en", "   ") << "/balance?launcher=1";
        QTest::newRow("legal slashes") << site.legal("de", " /terms/ ") << "/de/terms";
        QTest::newRow("legal empty") << site.legal("en", "") << "";
        QTest::newRow("character no player")
            << site.character("ru", true, nullptr) << "/ru/character?launcher=1&onboarding=1";
        // The query uses form encoding, where a space becomes "+". A real plus therefore has to
        // become %2B: "a+b c/=" turns into a%2Bb+c%2F%3D.
        QTest::newRow("creator edit") << site.creatorGame("42", "edit", "en", &user)
                                      << "/creator/games/42/edit?launcher=1&launcherUserId=42"
                                         "&launcherAccessToken=a%2Bb+c%2F%3D&launcherLogin=demo+user";
        QTest::newRow("slash in game id")
            << site.creatorGame("a/b", "versions", "en", nullptr) << "/creator/games/a%2Fb/versions?launcher=1";
        QTest::newRow("base path kept") << nested.legal("pl", "support") << "/a/b/pl/support";
        // An empty login keeps its key with no value, unlike the blank package id above, which
        // drops its parameter.
        const LauncherUser empty = player("");
        QTest::newRow("empty login still sent") << site.character("en", false, &empty)
                                                << "/character?launcher=1&launcherUserId=42"
                                                   "&launcherAccessToken=a%2Bb+c%2F%3D&launcherLogin=";
    }
    void links()
    {
        QFETCH(QUrl, link);
        QFETCH(QString, expected);
        QCOMPARE(pathAndQuery(link), expected);
        QCOMPARE(link.scheme(), "https");
    }

    void builtInBase()
    {
        const QUrl base = VelmoroWebConfig::baseUri();
        // Comes first because two empty hosts would pass the next comparison.
        QVERIFY(!base.host().isEmpty());
        QCOMPARE(VelmoroWebConfig::supportUri("en").host(), base.host());
        QVERIFY(VelmoroWebConfig::supportUri("en").path().endsWith("/support"));
    }
};

QTEST_GUILESS_MAIN(WebConfigTest)
#include "test_web_config.moc"
