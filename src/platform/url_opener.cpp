/*
 * Passes external addresses and existing folders to the desktop's own programs. urlOpener picks
 * the replacement, if one is set, at each call and otherwise a system opener built on first use.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QDir>

namespace velmoro::platform {
namespace {

class SystemUrlOpener final : public UrlOpener {
public:
    bool openExternal(const QUrl &url) override
    {
        // Local files are refused here; folders have openFolder, which checks that they exist.
        if (!url.isValid() || url.isEmpty() || url.isLocalFile() || url.isRelative())
            return false;
        return QDesktopServices::openUrl(url);
    }
    bool openFolder(const QString &path) override
    {
        if (path.isEmpty() || !QDir(path).exists())
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(path).absolutePath()));
    }
};

SystemUrlOpener &systemOpener()
{
    static SystemUrlOpener opener;
    return opener;
}

UrlOpener *g_urlOpener = nullptr;

} // namespace

UrlOpener &urlOpener()
{
    return g_urlOpener ? *g_urlOpener : systemOpener();
}

void setUrlOpener(UrlOpener *opener)
{
    // Only the pointer is kept, so the replacement must stay alive until it is reset.
    g_urlOpener = opener;
}

} // namespace velmoro::platform
