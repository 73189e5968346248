/*
 * Carries one loaded review queue together with the player's right to moderate. Reviews are held
 * as shared pointers to const objects, so copying a queue copies no review.
 */
#pragma once

#include "core/models/moderation_review.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmoro {

// The pending review queue, newest first.
class ModerationQueue {
public:
    // The list keeps the order it is given in; nothing here sorts it or compares it with `total`.
    ModerationQueue(bool canModerate, QString role, QList<ModerationReviewPtr> reviews, std::optional<qint64> total)
        : m_canModerate(canModerate)
        , m_role(std::move(role))
        , m_reviews(std::move(reviews))
        , m_total(total)
    {}

    // The queue of a player without access.
    static ModerationQueue noAccess() { return ModerationQueue(false, QString(), {}, 0); }

    bool canModerate() const { return m_canModerate; }
    const QString &role() const { return m_role; }
    const QList<ModerationReviewPtr> &reviews() const { return m_reviews; }
    const std::optional<qint64> &total() const { return m_total; }

private:
    bool m_canModerate;
    QString m_role;
    QList<ModerationReviewPtr> m_reviews;
    // No value means an unknown total, unlike the 0 set by noAccess().
    std::optional<qint64> m_total;
};

} // namespace velmoro
