#pragma once
// Clears every proxy variable while it lives and puts them back after, so no
// case (nor the machine's own setting) leaks into another.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

#include <utility>

namespace velmoro::testing {

class ProxyEnvironment {
public:
    ProxyEnvironment()
    {
        for (const char *name : kNames) {
            if (qEnvironmentVariableIsSet(name))
                m_saved.append({name, qgetenv(name)});
            qunsetenv(name);
        }
    }
    ~ProxyEnvironment()
    {
        for (const char *name : kNames)
            qunsetenv(name);
        for (const auto &[name, value] : std::as_const(m_saved))
            qputenv(name.constData(), value);
    }
    ProxyEnvironment(const ProxyEnvironment &) = delete;
    ProxyEnvironment &operator=(const ProxyEnvironment &) = delete;

private:
    static constexpr const char *kNames[] = {"http_proxy", "https_proxy", "no_proxy", "all_proxy",
                                             "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY", "ALL_PROXY"};
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

} // namespace velmoro::testing
