#pragma once
// The links the operating system hands to this process: the one it was started
// with, and later ones while it runs. On Windows the bootstrap forwards a
// clicked velmoro link as a command-line argument and starts a new process for
// each, so here the first link comes from the arguments and later links never
// arrive; the signal is there for a platform that delivers them.

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmoro::platform {

class AppLinks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The link that started the process, or none. May throw; callers ignore the failure.
    virtual QCoro::Task<std::optional<QUrl>> initialLink() = 0;

signals:
    // A link handed over while the process runs.
    void linkReceived(const QUrl &link);
};

// The first argument that, trimmed, parses as a URI with the scheme "velmoro"
// (any case); none when no argument does.
std::optional<QUrl> velmoroLinkFromArguments(const QStringList &arguments);

class CommandLineAppLinks final : public AppLinks {
    Q_OBJECT
public:
    explicit CommandLineAppLinks(QStringList arguments, QObject *parent = nullptr);

    QCoro::Task<std::optional<QUrl>> initialLink() override;

private:
    QStringList m_arguments;
};

} // namespace velmoro::platform
