#include "core/install/install_path_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace velmoro::install_paths {

namespace {

bool startsWithTildeSeparator(const QString &text)
{
    return text.startsWith(QStringLiteral("~\\")) || text.startsWith(QStringLiteral("~/"));
}

bool isEntry(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The canonical form of the nearest existing ancestor, with the rest appended,
// so a folder that does not exist yet still compares through links. A link
// that leads nowhere has no canonical form and so lies inside nothing.
QString comparable(const QString &path)
{
    QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    QString probe = full;
    while (!isEntry(probe)) {
        const qsizetype cut = probe.lastIndexOf(u'/');
        if (cut <= 0)
            break;
        rest.prepend(probe.mid(cut));
        probe = probe.left(cut);
    }
    if (isEntry(probe)) {
        const QString canonical = QFileInfo(probe).canonicalFilePath();
        if (canonical.isEmpty())
            return QStringLiteral("\n") + full; // no real folder starts so
        full = canonical + rest;
    }
#ifdef Q_OS_WIN
    full = full.toLower();
#endif
    return full;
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

bool sameFolder(const QString &a, const QString &b)
{
    return comparable(a) == comparable(b);
}

bool isInside(const QString &inner, const QString &outer)
{
    const QString in = comparable(inner);
    const QString out = comparable(outer);
    return in == out || in.startsWith(out.endsWith(u'/') ? out : out + u'/');
}

} // namespace velmoro::install_paths
