#pragma once
// The demo services program on a free loopback port, for one test. The test
// defines VELMORO_DEMO_SERVICES_PROGRAM (the program's path) at compile time.

#include <QProcess>
#include <QUrl>

namespace velmoro::testing {

// Asks the program to end, so it removes its temporary data folder; kills it
// only when it does not end in time.
inline void stopDemoServices(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

class DemoServicesProcess {
public:
    explicit DemoServicesProcess(const QString &program)
    {
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        m_process.start();
        QByteArray output;
        while (!output.contains('\n') && m_process.waitForReadyRead(10000))
            output += m_process.readAllStandardOutput();
        const QByteArray marker = "listening on ";
        const qsizetype at = output.indexOf(marker);
        if (at >= 0)
            m_baseUrl = QUrl(QString::fromUtf8(output.mid(at + marker.size()).trimmed()));
    }
    ~DemoServicesProcess() { stopDemoServices(m_process); }
    DemoServicesProcess(const DemoServicesProcess &) = delete;
    DemoServicesProcess &operator=(const DemoServicesProcess &) = delete;

    // Empty when the program did not say where it listens.
    const QUrl &baseUrl() const { return m_baseUrl; }

private:
    QProcess m_process;
    QUrl m_baseUrl;
};

} // namespace velmoro::testing
