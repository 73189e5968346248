#include "core/startup/notification_hand_off.h"

#include "core/startup/launch_arguments.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace velmoro {
namespace {

constexpr qint64 maxHandOffFileSize = 1 << 20;

QString jsonText(const nlohmann::ordered_json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

std::optional<QString> jsonTextAt(const std::optional<nlohmann::ordered_json> &file, const char *key)
{
    if (!file || !file->contains(key) || file->at(key).is_null())
        return std::nullopt;
    return jsonText(file->at(key));
}

} // namespace

bool isNotificationHandOffName(const QString &fileName)
{
    static const QRegularExpression name(QStringLiteral("^velmoro-notification-[0-9]+-[0-9]+\\.json$"));
    return name.match(fileName).hasMatch();
}

std::optional<nlohmann::ordered_json> readNotificationFile(const std::optional<QString> &path,
                                                           const QString &handOffFolder)
{
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(path->trimmed());
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // Only a hand-off file the main window could have written is read and removed.
    if (!isNotificationHandOffName(info.fileName()) || info.isSymLink() || !info.isFile() || folder.isEmpty()
        || folder != QFileInfo(handOffFolder).canonicalFilePath())
        return std::nullopt;
    std::optional<nlohmann::ordered_json> result;
    QFile file(info.absoluteFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(maxHandOffFileSize + 1);
        file.close();
        if (bytes.size() <= maxHandOffFileSize) {
            auto json =
                nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            if (json.is_object())
                result = std::move(json);
        }
    }
    QFile::remove(info.absoluteFilePath());
    return result;
}

NotificationContent notificationContentFrom(const std::optional<nlohmann::ordered_json> &file,
                                            std::optional<qint64> fallbackDialogId)
{
    NotificationContent content;
    content.title = jsonTextAt(file, "title").value_or(QStringLiteral("Velmoro"));
    content.body = jsonTextAt(file, "body").value_or(QString());
    std::optional<qint64> dialogId;
    if (const std::optional<QString> text = jsonTextAt(file, "dialogId"))
        dialogId = parseDecimalInteger(*text);
    content.dialogId = dialogId.value_or(fallbackDialogId.value_or(0));
    return content;
}

} // namespace velmoro
