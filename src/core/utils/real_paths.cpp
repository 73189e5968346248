#include "core/utils/real_paths.h"

#include <QDir>
#include <QFileInfo>

namespace velmoro::real_paths {

namespace {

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

} // namespace velmoro::real_paths
