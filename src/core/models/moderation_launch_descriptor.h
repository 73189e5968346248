#pragma once

#include "core/models/moderation_review.h"

#include <nlohmann/json.hpp>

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

  explicit ModerationLaunchDescriptor(Fields fields) : f_(std::move(fields)) {}

  // Never fails; missing ids stay empty.
  static ModerationLaunchDescriptor fromJson(const nlohmann::ordered_json &reply);

  const QString &reviewId() const { return f_.reviewId; }
  const QString &gameId() const { return f_.gameId; }
  const QString &gameVersionId() const { return f_.gameVersionId; }
  const QString &connectEndpoint() const { return f_.connectEndpoint; }

  // Whether this authorises exactly that review: same version and game ids
  // (empty ids authorise nothing) and the one known connect endpoint.
  bool matches(const ModerationReview &review) const;

private:
  Fields f_;
};

} // namespace velmoro
