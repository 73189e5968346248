// The readiness file appears only after the window was shown and painted, and
// before the window set-up step runs.
#include "core/startup/startup_diagnostics.h"
#include "platform/fakes/fake_environment.h"
#include "ui/entry/first_frame_watcher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;

namespace {

class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class FirstFrameTest : public QObject {
    Q_OBJECT
private slots:
    void readinessAfterPaintBeforeSetUp()
    {
        QTemporaryDir dir;
        StartupDiagnostics::initialize({}, velmoro::testing::FakeEnvironment().set("LOCALAPPDATA", dir.path()));
        const QString readyFile = dir.filePath("bootstrap/ready-1-2.json");
        const QStringList arguments{"--bootstrap-ready-file=" + readyFile};

        QWidget window;
        window.resize(320, 200);
        PaintCounter counter;
        window.installEventFilter(&counter);
        FirstFrameWatcher frames(&window);
        StartupDiagnostics::registerFirstFrameSignal(arguments, frames);
        int paintsAtSetUp = -1;
        bool readyAtSetUp = false;
        bool setUpRan = false;
        frames.addPostFrameCallback([&] {
            setUpRan = true;
            paintsAtSetUp = counter.paints;
            readyAtSetUp = QFile::exists(readyFile);
        });

        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(readyFile)); // nothing before the window is shown
        window.show();
        QVERIFY(!QFile::exists(readyFile)); // nor before it has painted
        QTRY_VERIFY(setUpRan);
        QVERIFY(paintsAtSetUp >= 1);
        QVERIFY(readyAtSetUp);

        // Later frames write nothing again.
        QFile::remove(readyFile);
        window.update();
        QTest::qWait(50);
        QVERIFY(!QFile::exists(readyFile));
    }
};

QTEST_MAIN(FirstFrameTest)
#include "test_first_frame.moc"
