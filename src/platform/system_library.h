#pragma once
// System libraries opened on first use instead of at start. Each library the
// launcher links is loaded, with everything it needs, before the first frame;
// those only a later step uses (hashing, encryption, QR codes) wait for it.

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <mutex>

namespace velmoro::platform {

class SystemLibrary {
public:
    // `names` are tried in order (QLibrary names: "crypto" finds libcrypto.so
    // here); `version` is the major version for the versioned file name.
    SystemLibrary(QStringList names, int version);
    SystemLibrary(const SystemLibrary &) = delete;
    SystemLibrary &operator=(const SystemLibrary &) = delete;

    // Loads on the first call, from any thread; null when the library or the
    // symbol is missing.
    QFunctionPointer resolve(const char *symbol);
    // Resolves or ends the process with a message naming what is missing: the
    // callers cannot work without it, as if the library had not linked.
    QFunctionPointer require(const char *symbol);

private:
    bool load();

    QStringList m_names;
    int m_version;
    std::once_flag m_once;
    QLibrary m_library;
    bool m_loaded = false;
};

} // namespace velmoro::platform
