#pragma once
// Hands addresses and folders to the operating system: web pages and mail in
// the player's own browser or mail program, folders in the file manager. One
// process-wide opener; tests put a recording fake in its place.

#include <QString>
#include <QUrl>

namespace velmoro::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the system refused or had nothing to open it with.
    virtual bool openExternal(const QUrl &url) = 0;
    virtual bool openFolder(const QString &path) = 0;
};

UrlOpener &urlOpener();
// Replaces the process-wide opener; nullptr puts the system's back. Not owned.
void setUrlOpener(UrlOpener *opener);

} // namespace velmoro::platform
