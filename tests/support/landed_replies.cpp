#include "landed_replies.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

namespace velmoro::testing {

LandedReplies::LandedReplies()
{
    QCoreApplication::instance()->installEventFilter(this);
}

LandedReplies::~LandedReplies()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

int LandedReplies::count(const QString &path, const QString &query) const
{
    int found = 0;
    for (const QUrl &url : m_urls) {
        if (url.path() != path)
            continue;
        const QString key = query.section(u'=', 0, 0);
        if (query.isEmpty() || QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded) == query.section(u'=', 1))
            ++found;
    }
    return found;
}

// A reply is made as its manager's child. It is still being built then, so it
// is looked at on the next turn, by when the code awaiting it has connected to
// it. Its end is recorded on the turn after that code's own queued wake-up: by
// then it has taken the answer in and gone on.
bool LandedReplies::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ChildAdded || !qobject_cast<QNetworkAccessManager *>(watched))
        return false;
    QPointer<QObject> child = static_cast<QChildEvent *>(event)->child();
    QMetaObject::invokeMethod(
        this,
        [this, child] {
            auto *reply = qobject_cast<QNetworkReply *>(child.data());
            if (!reply)
                return;
            connect(reply, &QNetworkReply::finished, this, [this, url = reply->url()] {
                QMetaObject::invokeMethod(
                    this, [this, url] { m_urls.append(url); }, Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace velmoro::testing
