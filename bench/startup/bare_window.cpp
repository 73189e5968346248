// The yardstick: a bare Qt Widgets window that writes the same readiness file
// after its first painted frame.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow final : public QWidget {
public:
    explicit BareWindow(QString readyFile)
        : m_readyFile(std::move(readyFile))
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Repaints after the first one stop here, so the file is written at most once per process;
        // without a path there is nothing to signal.
        if (m_signalled || m_readyFile.isEmpty())
            return;
        m_signalled = true;
        // The zero timer moves the write out of the paint handler to the next pass of the event
        // loop, after the handler has returned.
        QTimer::singleShot(0, this, [this] {
            QDir().mkpath(QFileInfo(m_readyFile).absolutePath());
            QFile file(m_readyFile);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(QByteArray("{\"schemaVersion\":1,\"pid\":")
                           + QByteArray::number(QCoreApplication::applicationPid()) + "}\n");
        });
    }

private:
    QString m_readyFile;
    bool m_signalled = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QString readyFile;
    const QString option = QStringLiteral("--bootstrap-ready-file=");
    for (const QString &argument : application.arguments()) {
        // The loop has no break, so of several such options the last one wins. With none the path
        // stays empty and no file is written.
        if (argument.startsWith(option))
            readyFile = argument.mid(option.size());
    }
    BareWindow window(readyFile);
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(960, 540);
    window.show();
    return application.exec();
}
