#include "core/startup/notification_hand_off.h"

#include "core/startup/launch_arguments.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace velmoro {
namespace {

constexpr qint64 maxHandOffFileSize = 1 << 20;

// The text form of a value; a missing key, null, an object or a list count as absent.
std::optional<QString> handOffTextAt(const std::optional<nlohmann::ordered_json> &file, const char *key)
{
    return file ? lenient::textForm(lenient::present(*file, key)) : std::nullopt;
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
        auto parsed = json_parse::parse(bytes, maxHandOffFileSize);
        if (parsed.ok() && parsed.value.is_object())
            result = std::move(parsed.value);
    }
    QFile::remove(info.absoluteFilePath());
    return result;
}

NotificationContent notificationContentFrom(const std::optional<nlohmann::ordered_json> &file,
                                            std::optional<qint64> fallbackDialogId)
{
    NotificationContent content;
    content.title = handOffTextAt(file, "title").value_or(QStringLiteral("Velmoro"));
    content.body = handOffTextAt(file, "body").value_or(QString());
    std::optional<qint64> dialogId;
    if (const std::optional<QString> text = handOffTextAt(file, "dialogId"))
        dialogId = parseDecimalInteger(*text);
    content.dialogId = dialogId.value_or(fallbackDialogId.value_or(0));
    return content;
}

} // namespace velmoro
