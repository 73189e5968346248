#pragma once
// The notification window's hand-off file: the JSON a main or messenger window
// writes for a toast process, read once and deleted.

#include "platform/environment.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmoro {

// The one folder of hand-off files, the same for writer and reader. Windows:
// the user's temporary folder. Elsewhere a folder of our own under the
// runtime folder ($XDG_RUNTIME_DIR), else under the user's cache folder; never
// a shared folder such as /tmp itself.
QString notificationHandOffFolder(const Environment &environment = systemEnvironment());
// Makes sure the folder exists and is the current user's alone: created with
// mode 0700 when missing, narrowed to 0700 when it is ours but wider. A link,
// anything but a folder, or a folder of another user is refused.
bool prepareNotificationHandOffFolder(const QString &folder, QString *error);

// "velmoro-notification-<pid>-<microseconds since the epoch>.json"
QString notificationHandOffName(qint64 processId, qint64 microsecondsSinceEpoch);
// One compact UTF-8 JSON object: "dialogId", "title", "body" in this order;
// title and body each cut to what one shown line holds (shown_text::kMaxLine).
QByteArray notificationHandOffContent(qint64 dialogId, const QString &title, const QString &body);
// Prepares the folder and creates the named file in it exclusively, readable
// by the current user only, with the content. Returns the file's full path in
// native form, or absent with the reason; nothing is left behind on failure.
std::optional<QString> writeNotificationFile(const QString &folder, const QString &fileName, const QByteArray &content,
                                             QString *error);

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
