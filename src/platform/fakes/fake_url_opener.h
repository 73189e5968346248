#pragma once
// Test stand-in for the system's opener: records what was handed over and can
// refuse. Installs itself for its lifetime.

#include "platform/url_opener.h"

#include <QList>
#include <QStringList>

namespace velmoro::testing {

class FakeUrlOpener final : public platform::UrlOpener {
public:
    FakeUrlOpener() { platform::setUrlOpener(this); }
    ~FakeUrlOpener() override { platform::setUrlOpener(nullptr); }
    FakeUrlOpener(const FakeUrlOpener &) = delete;
    FakeUrlOpener &operator=(const FakeUrlOpener &) = delete;

    bool refuse = false;
    QList<QUrl> opened;
    QStringList folders;

    bool openExternal(const QUrl &url) override
    {
        opened.append(url);
        return !refuse;
    }
    bool openFolder(const QString &path) override
    {
        folders.append(path);
        return !refuse;
    }
};

} // namespace velmoro::testing
