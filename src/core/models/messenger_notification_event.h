#pragma once

#include <QString>

namespace velmoro {

// The desktop notification of one incoming message.
class MessengerNotificationEvent {
public:
    MessengerNotificationEvent(qint64 dialogId, QString title, QString body)
        : dialogId_(dialogId)
        , title_(std::move(title))
        , body_(std::move(body))
    {}

    qint64 dialogId() const { return dialogId_; }
    const QString &title() const { return title_; }
    // The message's preview text.
    const QString &body() const { return body_; }

private:
    qint64 dialogId_;
    QString title_;
    QString body_;
};

} // namespace velmoro
