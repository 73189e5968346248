/*
 * Passes a message from the process that raises a notification to the one that shows it, through a
 * small JSON file in a per-user folder. The writing side prepares the folder, builds a name from
 * process id and time, and writes the shortened content; the reading side accepts only a file with
 * such a name in the expected folder, removes it and turns what it held into values to show. Both
 * sides must arrive at the same folder, and the name builder and the name pattern must stay in
 * step.
 */
#include "core/startup/notification_hand_off.h"

#include "core/startup/launch_arguments.h"
#include "core/utils/bounded_read.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"
#include "core/utils/shown_text.h"
#include "platform/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmoro {
namespace {

constexpr qint64 maxHandOffFileSize = 1 << 20;

// The text form of a value; a missing key, null, an object or a list count as absent.
std::optional<QString> handOffTextAt(const std::optional<nlohmann::ordered_json> &file, const char *key)
{
    return file ? lenient::textForm(lenient::present(*file, key)) : std::nullopt;
}

// Returns false in each case, so a failing step can record its text and return in one statement;
// with a null error the text is dropped.
bool handOffFolderFailure(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

#ifndef Q_OS_WIN
QString handOffAbsoluteEnvironmentPath(const Environment &environment, const char *name)
{
    // A relative value counts as unset: it would depend on the working directory, and two
    // processes could end up with different folders.
    const QString value = environment.value(QString::fromLatin1(name)).value_or(QString());
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QString();
}

bool handOffSystemFailure(QString *error, const QString &what, const QString &folder, int code)
{
    return handOffFolderFailure(error, what + QLatin1Char(' ') + folder + QStringLiteral(": ")
                                           + QString::fromLocal8Bit(std::strerror(code)));
}
#endif

} // namespace

QString notificationHandOffFolder(const Environment &environment)
{
#ifdef Q_OS_WIN
    Q_UNUSED(environment);
    // The user's own temporary folder: closed to other users already.
    return QDir::tempPath();
#else
    // XDG_RUNTIME_DIR=/run/user/1000 gives /run/user/1000/velmoro-notifications; with neither XDG
    // variable usable, the folder goes below .cache in the home folder.
    const QString folderName = QStringLiteral("velmoro-notifications");
    QString base = handOffAbsoluteEnvironmentPath(environment, "XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = handOffAbsoluteEnvironmentPath(environment, "XDG_CACHE_HOME");
    if (base.isEmpty()) {
        QString home = handOffAbsoluteEnvironmentPath(environment, "HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        base = QDir(home).filePath(QStringLiteral(".cache"));
    }
    return QDir::cleanPath(QDir(base).filePath(folderName));
#endif
}

bool prepareNotificationHandOffFolder(const QString &folder, QString *error)
{
    if (folder.trimmed().isEmpty())
        return handOffFolderFailure(error, QStringLiteral("No folder for notification files."));
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return handOffFolderFailure(error, QStringLiteral("Cannot create ") + parent);
#ifdef Q_OS_WIN
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder);
    const QFileInfo info(folder);
    if (info.isSymLink() || info.isJunction() || !info.isDir())
        return handOffFolderFailure(error, QStringLiteral("Not a folder of our own: ") + folder);
    return true;
#else
    const QByteArray native = QFile::encodeName(folder);
    // EEXIST is no failure: the folder may remain from an earlier notification, and the checks
    // below decide whether it can be used.
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return handOffSystemFailure(error, QStringLiteral("Cannot create"), folder, errno);
    // Opened without following a link, so the checks and the narrowing below
    // concern the very folder the files go into.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return handOffSystemFailure(error, QStringLiteral("Not a folder of our own:"), folder, errno);
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0;
    // Saved at once, as close() may overwrite errno before the message is built.
    const int statusCode = errno;
    if (!ok) {
        ::close(fd);
        return handOffSystemFailure(error, QStringLiteral("Cannot inspect"), folder, statusCode);
    }
    // An owner can change the mode at any time, so another user's folder would not stay private
    // even if its bits looked right.
    if (status.st_uid != ::geteuid()) {
        ::close(fd);
        return handOffFolderFailure(error, QStringLiteral("The folder belongs to another user: ") + folder);
    }
    // A folder at 0755 has group and other bits and is narrowed to 0700; one without such bits is
    // left as it is.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ok = ::fchmod(fd, S_IRWXU) == 0;
    const int modeCode = errno;
    ::close(fd);
    if (!ok)
        return handOffSystemFailure(error, QStringLiteral("Cannot make private"), folder, modeCode);
    return true;
#endif
}

QString notificationHandOffName(qint64 processId, qint64 microsecondsSinceEpoch)
{
    // Process 4711 at 1700000000000000 gives "velmoro-notification-4711-1700000000000000.json";
    // the time tells apart the files of one process.
    return QStringLiteral("velmoro-notification-%1-%2.json").arg(processId).arg(microsecondsSinceEpoch);
}

QByteArray notificationHandOffContent(qint64 dialogId, const QString &title, const QString &body)
{
    // The toast shows no more than a line of each, and its reader takes 1 MiB
    // at most: a huge message would leave it empty, and cost us its writing.
    nlohmann::ordered_json content = nlohmann::ordered_json::object();
    content["dialogId"] = dialogId;
    content["title"] = shown_text::boundedText(title, shown_text::kMaxLine).toStdString();
    content["body"] = shown_text::boundedText(body, shown_text::kMaxLine).toStdString();
    // By default dump() throws on invalid UTF-8; the replace handler puts in a replacement
    // character instead. The indent of -1 keeps the JSON on one line.
    const std::string text = content.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

std::optional<QString> writeNotificationFile(const QString &folder, const QString &fileName, const QByteArray &content,
                                             QString *error)
{
    if (!prepareNotificationHandOffFolder(folder, error))
        return std::nullopt;
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(fileName));
    if (!platform::writeNewPrivateFile(path, content, error))
        return std::nullopt;
    return path;
}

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
    // Canonical on both sides, so a link further up the path does not make the same folder look
    // different. A folder that does not exist gives empty text, which is ruled out on its own
    // below: two missing folders would otherwise compare equal.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // Only a hand-off file the main window could have written is read and removed.
    if (!isNotificationHandOffName(info.fileName()) || info.isSymLink() || !info.isFile() || folder.isEmpty()
        || folder != QFileInfo(handOffFolder).canonicalFilePath())
        return std::nullopt;
    std::optional<nlohmann::ordered_json> result;
    QFile file(info.absoluteFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = readAtMost(file, maxHandOffFileSize);
        file.close();
        auto parsed = json_parse::parse(bytes, maxHandOffFileSize);
        if (parsed.ok() && parsed.value.is_object())
            result = std::move(parsed.value);
    }
    // Also reached when opening or parsing failed, so a broken file is not kept for another try.
    QFile::remove(info.absoluteFilePath());
    return result;
}

NotificationContent notificationContentFrom(const std::optional<nlohmann::ordered_json> &file,
                                            std::optional<qint64> fallbackDialogId)
{
    // Each field has its own fallback, so an absent file or a missing key still leaves something
    // to show.
    NotificationContent content;
    content.title = handOffTextAt(file, "title").value_or(QStringLiteral("Velmoro"));
    content.body = handOffTextAt(file, "body").value_or(QString());
    std::optional<qint64> dialogId;
    if (const std::optional<QString> text = handOffTextAt(file, "dialogId"))
        dialogId = parseDecimalInteger(*text);
    // With "abc" as the file's id and 7 as the fallback the result is 7; without a fallback it is
    // 0.
    content.dialogId = dialogId.value_or(fallbackDialogId.value_or(0));
    return content;
}

} // namespace velmoro
