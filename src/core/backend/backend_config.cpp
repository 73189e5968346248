/*
 * Chooses the address of each backend service. A usable override text set at build time wins;
 * otherwise the built-in address is taken, which a development build replaces. Each service getter
 * settles its address on the first call and returns that value afterwards.
 */
#include "core/backend/backend_config.h"

#include "velmoro_build_config.h"

namespace velmoro {

namespace {

QUrl overrideOrBuiltIn(const char *overrideText, AddressOverrideRule rule, const char *builtIn)
{
    // The override is tried first, so it also takes precedence over the demo address in a
    // development build.
    if (auto parsed = LauncherBackendConfig::parseOverride(QString::fromUtf8(overrideText), rule))
        return *parsed;
    return LauncherBackendConfig::builtInAddress(builtIn);
}

} // namespace

QUrl LauncherBackendConfig::builtInAddress(const char *address)
{
#ifdef VELMORO_DEV_BUILD
    Q_UNUSED(address);
    return QUrl(QStringLiteral(VELMORO_DEV_SERVICE_ADDRESS));
#else
    return QUrl(QString::fromLatin1(address));
#endif
}

std::optional<QUrl> LauncherBackendConfig::parseOverride(const QString &text, AddressOverrideRule rule)
{
    QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (!value.contains(QLatin1String("://")))
        value.prepend(rule == AddressOverrideRule::backend ? QLatin1String("http://") : QLatin1String("https://"));
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> LauncherBackendConfig::_parseBaseUri()
{
    return parseOverride(QString::fromUtf8(VELMORO_LAUNCHER_BACKEND_OVERRIDE), AddressOverrideRule::backend);
}

QUrl LauncherBackendConfig::launcherBackendUri()
{
    static const QUrl uri = overrideOrBuiltIn(VELMORO_LAUNCHER_BACKEND_OVERRIDE, AddressOverrideRule::backend,
                                              builtin_hosts::launcherBackend);
    return uri;
}

QUrl LauncherBackendConfig::paymentsBackendUri()
{
    static const QUrl uri =
        overrideOrBuiltIn(VELMORO_PAYMENTS_OVERRIDE, AddressOverrideRule::backend, builtin_hosts::payments);
    return uri;
}

QUrl LauncherBackendConfig::gamesServiceUri()
{
    static const QUrl uri =
        overrideOrBuiltIn(VELMORO_GAMES_SERVICE_OVERRIDE, AddressOverrideRule::web, builtin_hosts::games);
    return uri;
}

} // namespace velmoro
