#pragma once

#include "core/models/moderation_review.h"

#include <QString>

namespace velmoro {

// The service's authorisation to start one review.
class ModerationLaunchDescriptor {
public:
    static inline const QString kConnectEndpoint = QStringLiteral("/launcher/moderation/connect");

    struct Fields {
        QString reviewId;
        QString gameId;
        QString gameVersionId;
        QString connectEndpoint = kConnectEndpoint;
    };

    explicit ModerationLaunchDescriptor(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &reviewId() const { return m_fields.reviewId; }
    const QString &gameId() const { return m_fields.gameId; }
    const QString &gameVersionId() const { return m_fields.gameVersionId; }
    const QString &connectEndpoint() const { return m_fields.connectEndpoint; }

    // Whether this authorises exactly that review: same version and game ids
    // (empty ids authorise nothing) and the one known connect endpoint.
    bool matches(const ModerationReview &review) const;

private:
    Fields m_fields;
};

} // namespace velmoro
