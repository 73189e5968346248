#pragma once

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_version.h"
#include "core/models/moderation_content_summary.h"
#include "core/models/moderation_diff_entry.h"
#include "core/models/moderation_game.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velmoro {

// A game version submitted for review.
class ModerationReview {
public:
  struct Fields {
    QString versionId;
    QString gameId;
    QString versionName;
    QString description;
    std::optional<int> status;
    std::optional<QDateTime> submittedAt;  // local time
    bool isNewGame = false;
    std::optional<bool> snapshotAvailable;
    ModerationGame game{ModerationGame::Fields{}};
    QList<ModerationDiffEntry> changes;
    ModerationContentSummary contentSummary{ModerationContentSummary::Fields{}};
  };

  explicit ModerationReview(Fields fields) : f_(std::move(fields)) {}

  // Never fails on the content; `fallbackId` is the key the review stood
  // under in the queue.
  static ModerationReview fromJson(const nlohmann::ordered_json &review,
                                   const std::optional<QString> &fallbackId = std::nullopt);

  const QString &versionId() const { return f_.versionId; }
  const QString &gameId() const { return f_.gameId; }
  const QString &versionName() const { return f_.versionName; }
  const QString &description() const { return f_.description; }
  const std::optional<int> &status() const { return f_.status; }
  const std::optional<QDateTime> &submittedAt() const { return f_.submittedAt; }
  bool isNewGame() const { return f_.isNewGame; }
  const std::optional<bool> &snapshotAvailable() const { return f_.snapshotAvailable; }
  const ModerationGame &game() const { return f_.game; }
  const QList<ModerationDiffEntry> &changes() const { return f_.changes; }
  const ModerationContentSummary &contentSummary() const { return f_.contentSummary; }

  bool hasValidReference() const { return !f_.versionId.isEmpty() && !f_.gameId.isEmpty(); }
  // An absent snapshot flag counts as available.
  bool canLaunch() const { return hasValidReference() && f_.snapshotAvailable != false; }

  LauncherGameVersion toLauncherVersion() const;
  // A private, unpublished game with the access role "moderation".
  LauncherGame toLauncherGame() const;

private:
  Fields f_;
};

using ModerationReviewPtr = std::shared_ptr<const ModerationReview>;

} // namespace velmoro
