// The runner refuses clearly when its library is missing, and the library
// brings no library along that only a later step needs.
#include <QFile>
#include <QLibrary>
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

#ifdef Q_OS_LINUX
    // Each of these costs start-up time before the first frame; they are
    // opened when first used (hashing and encryption, QR codes, web pages).
    void loadingTheLibraryMapsNoLateLibrary()
    {
        const QStringList late{QStringLiteral("libcrypto"), QStringLiteral("libqrencode"),
                               QStringLiteral("libQt6WebEngine")};
        const auto mapped = [&late] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            if (!maps.open(QIODevice::ReadOnly))
                return QStringList{QStringLiteral("(maps unreadable)")};
            const QString text = QString::fromLocal8Bit(maps.readAll());
            QStringList found;
            for (const QString &name : late)
                if (text.contains(QLatin1Char('/') + name))
                    found.append(name);
            return found;
        };
        if (!mapped().isEmpty())
            QSKIP("the test program itself maps one of them");
        QLibrary library(QStringLiteral(VELMORO_APP_LIBRARY_PATH));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        QVERIFY2(library.resolve("velmoro_app_main"), "no entry");
        QCOMPARE(mapped(), QStringList());
    }
#endif
};

QTEST_GUILESS_MAIN(RunnerTest)
#include "test_runner.moc"
