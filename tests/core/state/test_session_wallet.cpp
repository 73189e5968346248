#include "session_fixture.h"

#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;

class SessionWalletTest : public QObject {
    Q_OBJECT
private slots:
    void startsSignedOut()
    {
        SessionFixture f;
        QVERIFY(!f.start().isSignedIn());
    }
};

QTEST_GUILESS_MAIN(SessionWalletTest)
#include "test_session_wallet.moc"
