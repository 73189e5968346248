#pragma once
// The state of the player's local screenshot gallery: the screenshots newest
// first, grouped by game, and which of them belong to one game. Knows nothing
// of the session or the network.

#include "core/install/screenshot_gallery_data_source.h"
#include "core/models/game_screenshot.h"
#include "core/state/controller.h"
#include "core/state/generation.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velmoro {

class ScreenshotGameGroup {
public:
    static inline const QString unknownKey = QStringLiteral("unknown");

    ScreenshotGameGroup(QString key, std::optional<QString> gameId, std::optional<QString> gameTitle,
                        QList<GameScreenshot> screenshots);

    // "id:" + lower-cased id, "title:" + lower-cased title, or "unknown".
    const QString &key() const { return m_key; }
    // As first met (id groups only).
    const std::optional<QString> &gameId() const { return m_gameId; }
    // The first non-blank title met.
    const std::optional<QString> &gameTitle() const { return m_gameTitle; }
    // Newest first.
    const QList<GameScreenshot> &screenshots() const { return m_screenshots; }
    bool isUnknown() const { return m_key == unknownKey; }

private:
    QString m_key;
    std::optional<QString> m_gameId;
    std::optional<QString> m_gameTitle;
    QList<GameScreenshot> m_screenshots;
};

namespace screenshot_gallery {

// Later modification time first; equal times by file name, by character codes.
bool newerFirst(const GameScreenshot &a, const GameScreenshot &b);
// Groups in display order: by name (title, else id) lower-cased, then key; "unknown" last.
QList<ScreenshotGameGroup> buildGameGroups(const QList<GameScreenshot> &screenshots);
// A shot with an id matches by id only; one without by title. Newest first.
QList<GameScreenshot> screenshotsForGame(const QList<GameScreenshot> &screenshots, const std::optional<QString> &gameId,
                                         const std::optional<QString> &gameTitle);

} // namespace screenshot_gallery

class ScreenshotGalleryController : public Controller {
    Q_OBJECT
public:
    explicit ScreenshotGalleryController(std::shared_ptr<ScreenshotGalleryDataSource> service);

    // Reloads everything; never throws (a failure lands in error()).
    QCoro::Task<> refresh();

    const QList<GameScreenshot> &screenshots() const { return m_screenshots; }
    const QList<ScreenshotGameGroup> &groups() const { return m_groups; }
    // The failure of the last load; absent after a successful one.
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    quint64 generation() const { return m_generation.value(); }
    bool hasScreenshots() const { return !m_screenshots.isEmpty(); }

    QList<GameScreenshot> screenshotsForGame(const std::optional<QString> &gameId,
                                             const std::optional<QString> &gameTitle) const;
    // The first group, in display order, with that id, or without an id and with that title.
    std::optional<ScreenshotGameGroup> groupForGame(const std::optional<QString> &gameId,
                                                    const std::optional<QString> &gameTitle) const;

protected:
    void onDispose() override { m_generation.advance(); }

private:
    std::shared_ptr<ScreenshotGalleryDataSource> m_service;
    QList<GameScreenshot> m_screenshots;
    QList<ScreenshotGameGroup> m_groups;
    std::optional<QString> m_error;
    bool m_loading = false;
    Generation m_generation;
};

} // namespace velmoro
