/*
 * Picks the first velmoro link out of the stored command line; initialLink scans the same
 * arguments on each call, so repeated calls agree.
 */
#include "platform/app_links.h"

namespace velmoro::platform {

std::optional<QUrl> velmoroLinkFromArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // StrictMode rejects malformed text instead of repairing it, so such an argument is
        // skipped.
        const QUrl url(argument.trimmed(), QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(QLatin1String("velmoro"), Qt::CaseInsensitive) == 0)
            return url;
    }
    return std::nullopt;
}

CommandLineAppLinks::CommandLineAppLinks(QStringList arguments, QObject *parent)
    : AppLinks(parent)
    , m_arguments(std::move(arguments))
{}

QCoro::Task<std::optional<QUrl>> CommandLineAppLinks::initialLink()
{
    co_return velmoroLinkFromArguments(m_arguments);
}

} // namespace velmoro::platform
