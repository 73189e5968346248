/*
 * Opens a library on first use, trying its names in order, and looks up functions in it. Both
 * resolve and require go through load, which makes one attempt per object: a failure is
 * remembered, not retried.
 */
#include "platform/system_library.h"

#include <QtGlobal>

namespace velmoro::platform {

SystemLibrary::SystemLibrary(QStringList names, int version)
    : m_names(std::move(names))
    , m_version(version)
{}

bool SystemLibrary::load()
{
    // Other threads wait here until the first attempt is over, then read its result.
    std::call_once(m_once, [this] {
        for (const QString &name : std::as_const(m_names)) {
            m_library.setFileNameAndVersion(name, m_version);
            if (m_library.load()) {
                m_loaded = true;
                return;
            }
        }
    });
    return m_loaded;
}

QFunctionPointer SystemLibrary::resolve(const char *symbol)
{
    return load() ? m_library.resolve(symbol) : nullptr;
}

QFunctionPointer SystemLibrary::require(const char *symbol)
{
    if (const QFunctionPointer function = resolve(symbol))
        return function;
    qFatal("The system library %s (version %d) or its function %s is missing: %s", qPrintable(m_names.value(0)),
           m_version, symbol, qPrintable(m_library.errorString()));
}

} // namespace velmoro::platform
