#include "session_fixture.h"

#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;

class SessionMessengerTest : public QObject {
    Q_OBJECT
private slots:
    void startsSignedOut()
    {
        SessionFixture f;
        QVERIFY(!f.start().isSignedIn());
    }
};

QTEST_GUILESS_MAIN(SessionMessengerTest)
#include "test_session_messenger.moc"
