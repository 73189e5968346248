// The runner refuses clearly when its library is missing.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class RunnerTest : public QObject {
    Q_OBJECT
private slots:
    void missingLibraryFailsWithMessage()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("velmoro_launcher"));
        QVERIFY(QFile::copy(QStringLiteral(VELMORO_RUNNER_PATH), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess process;
        process.start(copy, {});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("launcher library is missing"));
    }
};

QTEST_GUILESS_MAIN(RunnerTest)
#include "test_runner.moc"
