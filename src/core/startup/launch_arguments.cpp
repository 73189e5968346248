/*
 * Turns the process arguments into typed start values without keeping any state between calls. The
 * combined reader runs the single readers over the same list; the link readers go through the
 * arguments in order, skip what is no valid URL or not their kind of link, and stop at the first
 * hit.
 */
#include "core/startup/launch_arguments.h"

#include "core/startup/friend_invite_links.h"

#include <QUrl>

namespace velmoro {
namespace {

std::optional<QUrl> linkFrom(const QString &argument)
{
    const QUrl url(argument.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

ProcessMode processModeFor(const QStringList &arguments)
{
    if (arguments.contains(QStringLiteral("--notification-window")))
        return ProcessMode::notificationWindow;
    if (arguments.contains(QStringLiteral("--messenger-window")))
        return ProcessMode::messengerWindow;
    return ProcessMode::mainWindow;
}

std::optional<QString> argumentValue(const QStringList &arguments, const QString &name)
{
    // The '=' is part of the prefix, so neither "--dialog-id" alone nor "--dialog-idx=5" matches
    // the name "--dialog-id"; "--dialog-id=" gives an empty text, not an absent one.
    const QString prefix = name + QLatin1Char('=');
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return std::nullopt;
}

std::optional<qint64> parseDecimalInteger(const QString &text)
{
    // Checked by hand: a pattern would be compiled at every start for this.
    const QString trimmed = text.trimmed();
    const qsizetype sign = trimmed.startsWith(u'+') || trimmed.startsWith(u'-') ? 1 : 0;
    // Empty text has size 0 and sign 0, a lone "-" has 1 and 1: both hold no digit.
    if (trimmed.size() == sign)
        return std::nullopt;
    for (qsizetype i = sign; i < trimmed.size(); ++i)
        if (trimmed.at(i) < u'0' || trimmed.at(i) > u'9')
            return std::nullopt;
    // Digits alone do not promise a fit: 9223372036854775808 is one past the qint64 maximum, so
    // the conversion reports failure.
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QString> gameInviteIdFrom(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const std::optional<QUrl> url = linkFrom(argument);
        if (!url || url->scheme().compare(QStringLiteral("velmoro"), Qt::CaseInsensitive) != 0)
            continue;
        // A link without a usable id does not end the search; a later argument may still carry
        // one.
        const std::optional<QString> id = linkQueryParameter(*url, QStringLiteral("inviteId"));
        if (id && !id->isEmpty())
            return id;
    }
    return std::nullopt;
}

std::optional<QString> friendInviteTokenFrom(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const std::optional<QUrl> url = linkFrom(argument);
        if (!url)
            continue;
        if (std::optional<QString> token = friendInviteTokenFromUri(*url))
            return token;
    }
    return std::nullopt;
}

LauncherStartValues launcherStartValuesFrom(const QStringList &arguments)
{
    LauncherStartValues values;
    values.messengerWindow = arguments.contains(QStringLiteral("--messenger-window"));
    // A missing argument becomes empty text, which parses to no id.
    values.initialDialogId =
        parseDecimalInteger(argumentValue(arguments, QStringLiteral("--dialog-id")).value_or(QString()));
    values.gameInviteId = gameInviteIdFrom(arguments);
    values.friendInviteToken = friendInviteTokenFrom(arguments);
    return values;
}

} // namespace velmoro
