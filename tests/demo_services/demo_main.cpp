// velmoro-demo-services: local stand-ins for the backend services, so the
// launcher can be used end to end without the real platform.
#include "demo_registry.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace velmoro::demo {

namespace {
// Collects the modules that register themselves during static initialisation, then starts the
// backend and lets each one add its routes. The list is a static inside a function so that it
// exists at the first registration, whichever source file is initialised first. main must start
// the backend before running the modules, because their context holds its base URL. The program
// then stays in the Qt event loop until a stop signal arrives through a socket pair.
std::vector<std::pair<const char *, DemoModule>> &modules()
{
    static std::vector<std::pair<const char *, DemoModule>> list;
    return list;
}
} // namespace

DemoModuleRegistration::DemoModuleRegistration(const char *name, DemoModule module)
{
    // Keeps the name as a bare pointer, so callers must pass text that lives as long as the
    // program, such as a literal.
    modules().emplace_back(name, std::move(module));
}

} // namespace velmoro::demo

namespace {
// SIGTERM and SIGINT end the event loop, so the temporary data folder is
// removed as the program ends; the handler only writes a byte to a socket.
int demoStopSocket[2] = {-1, -1};

// A signal can interrupt any code, and Qt calls are not allowed here, whereas write() is. The
// value of the byte has no meaning; its arrival wakes the notifier on the other end.
void demoStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(demoStopSocket[0], &byte, 1);
}

void quitOnStopSignals(QCoreApplication &application)
{
    // Without the pair no handler is installed, and the signals keep their default effect of
    // ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, demoStopSocket) != 0)
        return;
    // A signal that arrives before exec() is not lost: its byte waits in the socket until the
    // event loop runs.
    auto *notifier = new QSocketNotifier(demoStopSocket[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = demoStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    quitOnStopSignals(application);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local demo services for the Velmoro launcher"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Folder for served files (default: temporary)."), QStringLiteral("DIR"));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.process(application);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // Text and negative numbers fail the conversion. The upper bound matters because of the cast
    // to quint16 below, which would turn 65536 into 0, meaning any free port.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "velmoro-demo-services: --port takes a number from 0 to 65535\n");
        return 2;
    }

    // Stays null when --data is given, so a folder chosen by the user is kept. It is declared
    // before the backend so that it is destroyed, and its folder removed, after the backend is
    // gone.
    std::unique_ptr<QTemporaryDir> temporary;
    QString dataFolder = parser.value(dataOption);
    if (dataFolder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        dataFolder = temporary->path();
    }
    QDir().mkpath(dataFolder);

    velmoro::testing::FakeBackend backend;
    if (!backend.start(quint16(port))) {
        std::fprintf(stderr, "velmoro-demo-services: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // With port 0 the real port is known only once start() has succeeded, so the context cannot be
    // built earlier.
    const velmoro::demo::DemoContext context{backend.baseUrl(), dataFolder};
    for (const auto &[name, module] : velmoro::demo::modules())
        module(backend, context);

    std::printf("velmoro-demo-services listening on %s\n", qPrintable(backend.baseUrl().toString()));
    // Output to a pipe is buffered, and exec() blocks; without the flush a script waiting for the
    // address would not see it.
    std::fflush(stdout);
    return application.exec();
}
