// Loads the launcher application from data/app.so beside this executable and
// hands it the command line.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace {

// Asks the system for the executable's path and falls back to argv[0]. A relative argv[0] is
// resolved against the working folder, so the fallback depends on where the program was started.
QString ownFolder(const char *argv0)
{
#if defined(_WIN32)
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    if (length > 0 && length < 32768)
        return QFileInfo(QString::fromWCharArray(buffer, int(length))).absolutePath();
#else
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0)
        return QFileInfo(QString::fromLocal8Bit(buffer, qsizetype(length))).absolutePath();
#endif
    return QFileInfo(QString::fromLocal8Bit(argv0 ? argv0 : "")).absolutePath();
}

} // namespace

// Each step that fails prints its reason to stderr and returns 1; otherwise the library's entry
// decides the exit code.
int main(int argc, char **argv)
{
    using Entry = int (*)(int, char **);
    const QString path = QDir(ownFolder(argc > 0 ? argv[0] : nullptr)).filePath(QStringLiteral("data/app.so"));
    // Checked apart from load, so that a missing library reads differently from one that is there
    // but cannot be loaded.
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "velmoro_launcher: the launcher library is missing: %s\n",
                     qPrintable(QDir::toNativeSeparators(path)));
        return 1;
    }
    QLibrary library(path);
    if (!library.load()) {
        std::fprintf(stderr, "velmoro_launcher: cannot load %s: %s\n", qPrintable(QDir::toNativeSeparators(path)),
                     qPrintable(library.errorString()));
        return 1;
    }
    // The library must export exactly this unmangled name with the signature of Entry, as the cast
    // checks nothing.
    const auto entry = reinterpret_cast<Entry>(library.resolve("velmoro_app_main"));
    if (!entry) {
        std::fprintf(stderr, "velmoro_launcher: %s has no entry velmoro_app_main\n",
                     qPrintable(QDir::toNativeSeparators(path)));
        return 1;
    }
    // The QLibrary destructor does not unload, so the library's code stays mapped while the
    // process exits.
    return entry(argc, argv);
}
