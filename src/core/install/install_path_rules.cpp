/*
 * Turns the text of an install path into an absolute path by pure string work, without touching
 * the disk. Blank text or a lone tilde gives the default root, a tilde followed by a separator
 * goes below the home folder, and the rest is resolved against the current folder. The native form
 * hands over to the Windows rules on Windows and uses slashes elsewhere.
 */
#include "core/install/install_path_rules.h"

#include <QRegularExpression>

namespace velmoro::install_paths {

namespace {

bool startsWithTildeSeparator(const QString &text)
{
    return text.startsWith(QStringLiteral("~\\")) || text.startsWith(QStringLiteral("~/"));
}

} // namespace

bool isWindowsAbsolute(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return drive.match(path).hasMatch() || path.startsWith(QStringLiteral("\\\\"));
}

QString windowsAbsolute(const QString &path, const QString &currentFolder)
{
    if (isWindowsAbsolute(path))
        return path;
    static const QRegularExpression driveRelative(QStringLiteral("^([A-Za-z]:)(.*)$"));
    const QString cwdDrive = currentFolder.left(2);
    if (path.startsWith(u'\\') || path.startsWith(u'/'))
        return cwdDrive + path;
    // A drive-relative path continues from the current folder only if the drives agree, ignoring
    // case. With "C:\Games" as current folder, "c:mods" becomes "C:\Games\mods", while "D:mods"
    // becomes "D:\mods" from that drive's root.
    const auto match = driveRelative.match(path);
    if (match.hasMatch()) {
        if (match.captured(1).compare(cwdDrive, Qt::CaseInsensitive) == 0)
            return currentFolder + u'\\' + match.captured(2);
        return match.captured(1) + u'\\' + match.captured(2);
    }
    return currentFolder + u'\\' + path;
}

QString normalizeWindows(const QString &path, const QString &defaultRoot, const QString &home,
                         const QString &currentFolder)
{
    const QString text = path.trimmed();
    if (text.isEmpty() || text == QStringLiteral("~"))
        return defaultRoot;
    // With a blank home the tilde is not expanded and counts as an ordinary relative name.
    if (startsWithTildeSeparator(text) && !home.trimmed().isEmpty())
        return home + u'\\' + text.mid(2);
    return windowsAbsolute(text, currentFolder);
}

QString normalizeNative(const QString &path, const QString &defaultRoot, const QString &home,
                        const QString &currentFolder)
{
#ifdef Q_OS_WIN
    return normalizeWindows(path, defaultRoot, home, currentFolder);
#else
    const QString text = path.trimmed();
    if (text.isEmpty() || text == QStringLiteral("~"))
        return defaultRoot;
    if (startsWithTildeSeparator(text) && !home.trimmed().isEmpty())
        return home + u'/' + text.mid(2);
    if (text.startsWith(u'/'))
        return text;
    return currentFolder + u'/' + text;
#endif
}

QString homeVariable()
{
    if (qEnvironmentVariableIsSet("HOME"))
        return qEnvironmentVariable("HOME");
    return qEnvironmentVariable("USERPROFILE");
}

} // namespace velmoro::install_paths
