#pragma once
// The process entry: start-up log, guarded zone, argument readers and the
// choice between the main, messenger and notification window modes.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmoro {

// Creates the QApplication and runs the process mode chosen by the arguments.
int runApplication(int argc, char **argv);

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

// True for a name "velmoro-notification-<digits>-<digits>.json".
bool isNotificationHandOffName(const QString &fileName);
// Reads and deletes the hand-off file of a toast. Only a regular file (not a
// link) directly in handOffFolder with a hand-off name is touched; any other
// path gives absent. The file is deleted whatever it holds.
std::optional<nlohmann::ordered_json> readNotificationFile(const std::optional<QString> &path,
                                                          const QString &handOffFolder);

struct NotificationContent {
    QString title;
    QString body;
    qint64 dialogId = 0;
};
NotificationContent notificationContentFrom(const std::optional<nlohmann::ordered_json> &file,
                                            std::optional<qint64> fallbackDialogId);

} // namespace velmoro
