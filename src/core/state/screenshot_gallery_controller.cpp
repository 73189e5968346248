/*
 * Loads screenshots from a data source, groups them by game and answers lookups for a single game.
 * refresh() stores the flat list and the groups built from it in one step, so both lookups answer
 * from the same load. A generation ticket lets only the latest refresh write its result. Ids and
 * titles are compared without regard to case, and a screenshot's own id takes precedence over its
 * title.
 */
#include "core/state/screenshot_gallery_controller.h"

#include "core/utils/optional_text.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <exception>

namespace velmoro {

// Helpers sit in the named namespace: the library is unity-built.
namespace screenshot_gallery {
namespace {

std::optional<QString> lowered(const std::optional<QString> &text)
{
    const auto value = trimmedOrNone(text);
    if (!value)
        return std::nullopt;
    return value->toLower();
}

// A group without a title sorts by its id.
QString groupName(const ScreenshotGameGroup &group)
{
    return group.gameTitle().value_or(group.gameId().value_or(QString())).toLower();
}

bool displayOrder(const ScreenshotGameGroup &a, const ScreenshotGameGroup &b)
{
    // True only when b alone is unknown, which puts the unknown group last.
    if (a.isUnknown() != b.isUnknown())
        return b.isUnknown();
    const QString nameA = groupName(a);
    const QString nameB = groupName(b);
    if (nameA != nameB)
        return nameA < nameB;
    // Groups of different ids can share a title; the key gives them a fixed order.
    return a.key() < b.key();
}

struct GroupBuilder {
    QString key;
    std::optional<QString> gameId;
    std::optional<QString> gameTitle;
    QList<GameScreenshot> screenshots;
};

// Lower-cased title -> the ids met with it: lower-cased id -> the id as first met.
// Ids are folded here as the group keys are, so Game1 and game1 count as one.
using TitleIds = QHash<QString, QMap<QString, QString>>;

TitleIds collectTitleIds(const QList<GameScreenshot> &screenshots)
{
    TitleIds ids;
    for (const GameScreenshot &shot : screenshots) {
        const auto id = trimmedOrNone(shot.gameId());
        const auto title = trimmedOrNone(shot.gameTitle());
        // Only a screenshot with both an id and a title can link the two.
        if (!id || !title)
            continue;
        auto &known = ids[title->toLower()];
        // QMap::insert would overwrite the value, so this check is what keeps the first spelling.
        if (!known.contains(id->toLower()))
            known.insert(id->toLower(), *id);
    }
    return ids;
}

// Needs a non-null pointer, as rethrowing a null one is undefined. refresh() calls it only when
// nothing was loaded, which means its catch block has filled the pointer.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace
} // namespace screenshot_gallery

ScreenshotGameGroup::ScreenshotGameGroup(QString key, std::optional<QString> gameId, std::optional<QString> gameTitle,
                                         QList<GameScreenshot> screenshots)
    : m_key(std::move(key))
    , m_gameId(std::move(gameId))
    , m_gameTitle(std::move(gameTitle))
    , m_screenshots(std::move(screenshots))
{}

namespace screenshot_gallery {

bool newerFirst(const GameScreenshot &a, const GameScreenshot &b)
{
    if (a.modifiedAt() != b.modifiedAt())
        return a.modifiedAt() > b.modifiedAt();
    // File names settle equal times, so the order does not depend on how the source listed the
    // files.
    return a.fileName() < b.fileName();
}

// Works in two passes: the first learns which ids go with each title, the second places every
// screenshot in a group. The link has to be complete beforehand, because a screenshot without an
// id may come before the one that reveals it.
QList<ScreenshotGameGroup> buildGameGroups(const QList<GameScreenshot> &screenshots)
{
    const TitleIds titleIds = collectTitleIds(screenshots);
    QList<GroupBuilder> builders;
    QHash<QString, qsizetype> byKey;
    for (const GameScreenshot &shot : screenshots) {
        auto id = trimmedOrNone(shot.gameId());
        const auto title = trimmedOrNone(shot.gameTitle());
        if (!id && title) {
            const auto known = titleIds.constFind(title->toLower());
            // A title stands for an id only when it was met with exactly one. If "Chess" was seen
            // with G1 alone, an id-less "chess" joins "id:g1"; if it was also seen with G2, that
            // screenshot goes to "title:chess".
            if (known != titleIds.constEnd() && known->size() == 1)
                id = known->first();
        }
        // The prefixes keep an id apart from a title that has the same text.
        const QString key = id      ? QStringLiteral("id:") + id->toLower()
                            : title ? QStringLiteral("title:") + title->toLower()
                                    : ScreenshotGameGroup::unknownKey;
        auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            // The map holds indexes, which stay valid when appending makes the list of builders
            // reallocate.
            found = byKey.insert(key, builders.size());
            builders.append({key, id, title, {}});
        }
        GroupBuilder &builder = builders[*found];
        if (!builder.gameId)
            builder.gameId = id;
        // The group may have been started by a screenshot with an id alone; the first title met
        // later names it.
        if (!builder.gameTitle)
            builder.gameTitle = title;
        builder.screenshots.append(shot);
    }
    QList<ScreenshotGameGroup> groups;
    groups.reserve(builders.size());
    for (GroupBuilder &builder : builders) {
        std::stable_sort(builder.screenshots.begin(), builder.screenshots.end(), newerFirst);
        groups.append(ScreenshotGameGroup(builder.key, builder.gameId, builder.gameTitle, builder.screenshots));
    }
    std::stable_sort(groups.begin(), groups.end(), displayOrder);
    return groups;
}

QList<GameScreenshot> screenshotsForGame(const QList<GameScreenshot> &screenshots, const std::optional<QString> &gameId,
                                         const std::optional<QString> &gameTitle)
{
    const auto id = lowered(gameId);
    const auto title = lowered(gameTitle);
    // Without this, a request naming no game would have nothing to match by.
    if (!id && !title)
        return {};
    QList<GameScreenshot> matching;
    for (const GameScreenshot &shot : screenshots) {
        const auto shotId = lowered(shot.gameId());
        // A screenshot that has an id is matched by id alone, so an equal title does not bring in
        // another game's. The title decides only for screenshots without an id, and an absent
        // title matches none of them.
        const bool matches = shotId ? shotId == id : (title && lowered(shot.gameTitle()) == title);
        if (matches)
            matching.append(shot);
    }
    std::stable_sort(matching.begin(), matching.end(), newerFirst);
    return matching;
}

} // namespace screenshot_gallery

ScreenshotGalleryController::ScreenshotGalleryController(std::shared_ptr<ScreenshotGalleryDataSource> service)
    : m_service(std::move(service))
{}

QCoro::Task<> ScreenshotGalleryController::refresh()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    // Taking a new ticket makes any load still under way stale, so its result is dropped when it
    // lands.
    const Generation::Ticket ticket = m_generation.next();
    m_error.reset();
    m_loading = true;
    notify();
    // Held here: the source outlives this load even if the owner lets go meanwhile.
    const auto service = m_service;
    std::optional<QList<GameScreenshot>> loaded;
    std::exception_ptr failure;
    try {
        auto loading = service->loadScreenshots();
        loaded = co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    // The alive test comes first because m_generation belongs to the controller and must not be
    // read once that is gone.
    if (!alive || !m_generation.isCurrent(ticket))
        co_return; // the newer load (or dispose) owns the fields now
    if (loaded) {
        m_screenshots = *loaded;
        m_groups = screenshot_gallery::buildGameGroups(m_screenshots);
    } else {
        // The list and groups of the last successful load stay in place beside the error.
        m_error = screenshot_gallery::describe(failure);
    }
    m_loading = false;
    notify();
}

QList<GameScreenshot> ScreenshotGalleryController::screenshotsForGame(const std::optional<QString> &gameId,
                                                                      const std::optional<QString> &gameTitle) const
{
    return screenshot_gallery::screenshotsForGame(m_screenshots, gameId, gameTitle);
}

std::optional<ScreenshotGameGroup>
ScreenshotGalleryController::groupForGame(const std::optional<QString> &gameId,
                                          const std::optional<QString> &gameTitle) const
{
    const auto id = screenshot_gallery::lowered(gameId);
    const auto title = screenshot_gallery::lowered(gameTitle);
    for (const ScreenshotGameGroup &group : m_groups) {
        if (id && group.gameId() && group.gameId()->toLower() == *id)
            return group;
        // A title reaches only groups without an id, so a group with another id is not returned
        // for sharing the title.
        if (!group.gameId() && title && group.gameTitle() && group.gameTitle()->toLower() == *title)
            return group;
    }
    return std::nullopt;
}

} // namespace velmoro
