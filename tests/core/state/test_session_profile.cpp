#include "session_fixture.h"

#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;

class SessionProfileTest : public QObject {
    Q_OBJECT
private slots:
    void startsSignedOut()
    {
        SessionFixture f;
        QVERIFY(!f.start().isSignedIn());
    }
};

QTEST_GUILESS_MAIN(SessionProfileTest)
#include "test_session_profile.moc"
