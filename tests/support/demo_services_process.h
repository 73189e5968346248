#pragma once
// The demo services program on a free loopback port, for one test. The test
// defines VELMORO_DEMO_SERVICES_PROGRAM (the program's path) at compile time.

#include <QProcess>
#include <QUrl>

namespace velmoro::testing {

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
    ~DemoServicesProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    DemoServicesProcess(const DemoServicesProcess &) = delete;
    DemoServicesProcess &operator=(const DemoServicesProcess &) = delete;

    // Empty when the program did not say where it listens.
    const QUrl &baseUrl() const { return m_baseUrl; }

private:
    QProcess m_process;
    QUrl m_baseUrl;
};

} // namespace velmoro::testing
