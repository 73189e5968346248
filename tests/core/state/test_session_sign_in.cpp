#include "session_fixture.h"

#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;

class SessionSignInTest : public QObject {
    Q_OBJECT
private slots:
    void startsSignedOut()
    {
        SessionFixture f;
        QVERIFY(!f.start().isSignedIn());
    }
};

QTEST_GUILESS_MAIN(SessionSignInTest)
#include "test_session_sign_in.moc"
