#pragma once
// The notification window's hand-off file: the JSON a main or messenger window
// writes for a toast process, read once and deleted.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmoro {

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
