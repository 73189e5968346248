/*
 * Holds one submitted version with its game content, changes and counts, and tells whether it can
 * be launched. hasValidReference() is the base rule: canLaunch() adds the snapshot flag to it, and
 * ModerationLaunchDescriptor::matches() refuses a review that fails it. Reviews are passed around
 * as shared pointers to const, as in ModerationQueue.
 */
#pragma once

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_version.h"
#include "core/models/moderation_content_summary.h"
#include "core/models/moderation_diff_entry.h"
#include "core/models/moderation_game.h"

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
        // Empty ids are accepted on construction, so check hasValidReference() before relying on
        // them.
        QString versionId;
        QString gameId;
        QString versionName;
        QString description;
        std::optional<int> status;
        std::optional<QDateTime> submittedAt; // local time
        bool isNewGame = false;
        // Has three states: true, false and not given. Just an explicit false blocks a launch.
        std::optional<bool> snapshotAvailable;
        // ModerationGame has no default constructor, so an empty one is spelled out here to let
        // Fields be created without arguments.
        ModerationGame game{ModerationGame::Fields{}};
        QList<ModerationDiffEntry> changes;
        ModerationContentSummary contentSummary{ModerationContentSummary::Fields{}};
    };

    explicit ModerationReview(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &versionId() const { return m_fields.versionId; }
    const QString &gameId() const { return m_fields.gameId; }
    const QString &versionName() const { return m_fields.versionName; }
    const QString &description() const { return m_fields.description; }
    const std::optional<int> &status() const { return m_fields.status; }
    const std::optional<QDateTime> &submittedAt() const { return m_fields.submittedAt; }
    bool isNewGame() const { return m_fields.isNewGame; }
    const std::optional<bool> &snapshotAvailable() const { return m_fields.snapshotAvailable; }
    const ModerationGame &game() const { return m_fields.game; }
    const QList<ModerationDiffEntry> &changes() const { return m_fields.changes; }
    const ModerationContentSummary &contentSummary() const { return m_fields.contentSummary; }

    // Both ids are needed: version "7" with an empty game id is no valid reference.
    bool hasValidReference() const { return !m_fields.versionId.isEmpty() && !m_fields.gameId.isEmpty(); }
    // An absent snapshot flag counts as available.
    bool canLaunch() const { return hasValidReference() && m_fields.snapshotAvailable != false; }

    // Marked as not in production, and named by its id when the version name is empty.
    LauncherGameVersion toLauncherVersion() const;
    // A private, unpublished game with the access role "moderation".
    LauncherGame toLauncherGame() const;

private:
    Fields m_fields;
};

using ModerationReviewPtr = std::shared_ptr<const ModerationReview>;

} // namespace velmoro
