#pragma once

#include "core/models/moderation_review.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmoro {

// The pending review queue, newest first.
class ModerationQueue {
public:
    ModerationQueue(bool canModerate, QString role, QList<ModerationReviewPtr> reviews, std::optional<qint64> total)
        : canModerate_(canModerate)
        , role_(std::move(role))
        , reviews_(std::move(reviews))
        , total_(total)
    {}

    // The queue of a player without access.
    static ModerationQueue noAccess() { return ModerationQueue(false, QString(), {}, 0); }

    bool canModerate() const { return canModerate_; }
    const QString &role() const { return role_; }
    const QList<ModerationReviewPtr> &reviews() const { return reviews_; }
    const std::optional<qint64> &total() const { return total_; }

private:
    bool canModerate_;
    QString role_;
    QList<ModerationReviewPtr> reviews_;
    std::optional<qint64> total_;
};

} // namespace velmoro
