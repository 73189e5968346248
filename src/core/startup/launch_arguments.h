#pragma once
// Readers of the process arguments: window mode, dialog id and the invitation
// links a process was started with. Pure functions, no window involved.

#include <QString>
#include <QStringList>

#include <optional>

namespace velmoro {

enum class ProcessMode { mainWindow, messengerWindow, notificationWindow };

// "--notification-window" wins over "--messenger-window"; both match exactly.
ProcessMode processModeFor(const QStringList &arguments);

// The raw text behind name + "=" of the first argument that starts with it.
std::optional<QString> argumentValue(const QStringList &arguments, const QString &name);
// A decimal integer with an optional sign, blanks around it allowed.
std::optional<qint64> parseDecimalInteger(const QString &text);
// The first velmoro link among the arguments with a non-blank "inviteId".
std::optional<QString> gameInviteIdFrom(const QStringList &arguments);
// The first friend invitation token among the arguments.
std::optional<QString> friendInviteTokenFrom(const QStringList &arguments);

// What the entry hands to the window of the main and messenger modes.
struct LauncherStartValues {
    bool messengerWindow = false;
    std::optional<qint64> initialDialogId;
    std::optional<QString> gameInviteId;
    std::optional<QString> friendInviteToken;
};
LauncherStartValues launcherStartValuesFrom(const QStringList &arguments);

} // namespace velmoro
