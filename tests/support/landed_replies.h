#pragma once
// The client side of a late answer: records every network reply of this
// process once the code that awaited it has run on. The fake backend's record
// says when an answer went out; this one says when it has landed, so a test of
// "a late answer is dropped" can wait for exactly that instead of a fixed time.

#include <QList>
#include <QObject>
#include <QUrl>

class QEvent;

namespace velmoro::testing {

class LandedReplies : public QObject {
public:
    // Watches the application from now on, until destroyed.
    LandedReplies();
    ~LandedReplies() override;

    // Addresses of the replies landed so far, in order.
    const QList<QUrl> &urls() const { return m_urls; }
    // How many of them went to `path` with `query` among their query items
    // ("key=value", or empty for any).
    int count(const QString &path, const QString &query = {}) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QUrl> m_urls;
};

} // namespace velmoro::testing
