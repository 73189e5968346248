/*
 * Loads the game catalogue, tracks favourites, answers what the player may do with a game and
 * builds the web links for it. Catalogue and favourite requests copy the user and note generation
 * counters before they wait, then compare both afterwards, so an answer meant for an earlier
 * sign-in is dropped. refreshGames takes a new games ticket and loadGameCatalog works under it.
 * Favourite changes all pass through setFavoriteState, which keeps the id set and the three game
 * lists in agreement and leaves notifying to its callers.
 */
#include "core/state/session_controller.h"

#include "core/backend/launcher_api.h"
#include "core/backend/velmoro_web_config.h"
#include "core/net/address_policy.h"
#include "core/state/backend_clients.h"
#include "core/state/state_error.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>

namespace velmoro {

namespace {

// Roles are compared trimmed and in lower case, so " Owner " counts as "owner". An empty result is
// treated as having no role in the game.
QString catalogNormalizedRole(const LauncherGame &game)
{
    return game.accessRole().trimmed().toLower();
}

// An empty creator or user id never makes anyone the owner.
bool catalogIsCreatedBy(const LauncherGame &game, const LauncherUser &user)
{
    if (!game.creator())
        return false;
    const QString creator = game.creator()->trimmed();
    return !creator.isEmpty() && creator == user.userId();
}

// Compares the token, role and rights as well as the id, so a record that was replaced for the
// same player counts as a different one.
bool catalogSameUser(const LauncherUser &a, const LauncherUser &b)
{
    return a.userId() == b.userId() && a.login() == b.login() && a.email() == b.email()
           && a.displayName() == b.displayName() && a.role() == b.role() && a.accessToken() == b.accessToken()
           && a.authenticatedAt() == b.authenticatedAt() && a.isAdmin() == b.isAdmin()
           && a.permissions() == b.permissions() && a.rights() == b.rights();
}

// The shared games are const, so a changed counter needs a new object. Whoever still holds the old
// pointer keeps seeing the old number.
LauncherGamePtr catalogFavoriteCopy(const LauncherGamePtr &game, bool favorite)
{
    // Adding turns 5 into 6 and removing turns 5 into 4, but removing at 0 stays at 0, so the
    // counter never goes negative.
    const qint64 favorites = favorite ? game->favorites() + 1 : qMax<qint64>(0, game->favorites() - 1);
    return std::make_shared<const LauncherGame>(game->copyWith(favorites));
}

// Every game of `id` replaced by its adjusted copy when `adjust`, the others kept in place.
QList<LauncherGamePtr> catalogWithFavoriteCopies(const QList<LauncherGamePtr> &games, const QString &id, bool favorite,
                                                 bool adjust)
{
    QList<LauncherGamePtr> next;
    next.reserve(games.size());
    for (const LauncherGamePtr &game : games)
        next.append(adjust && game->id() == id ? catalogFavoriteCopy(game, favorite) : game);
    return next;
}

// The links carry the access token, so they are built only on an address the policy accepts.
bool catalogAcceptsWebBase(const QUrl &base)
{
    return base.isValid() && address_policy::isAllowed(base);
}

// Turns a failed request into an absent value, for data the caller can do without. Exceptions not
// derived from std::exception still pass through.
QCoro::Task<std::optional<QString>> catalogAbsentOnFailure(QCoro::Task<std::optional<QString>> request)
{
    try {
        auto version = co_await request;
        co_return version;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

// A call made while a refresh is running returns at once and is not queued. With silent set a
// failure leaves no message, but listeners are still told about the start and the end.
QCoro::Task<> SessionController::refreshGames(bool silent)
{
    auto alive = keepAlive();
    if (!alive || !m_user || m_gamesRefreshing)
        co_return;
    // A copy, because sign-out can reset m_user while the request is waiting.
    const LauncherUser user = *m_user;
    const quint64 userTicket = m_userGeneration.value();
    // Must come before loadGameCatalog, which reads the current value as its own ticket. One later
    // advance then makes both coroutines stale.
    const auto ticket = m_gamesGeneration.next();
    m_gamesRefreshing = true;
    notify();

    bool failed = false;
    try {
        auto loading = loadGameCatalog(user);
        co_await loading;
    } catch (const std::exception &) {
        failed = true;
    }
    if (!alive || !m_gamesGeneration.isCurrent(ticket))
        co_return; // overtaken: sign-out already cleared the flag
    // The message needs the same user record as at the start. If only the record changed, the
    // error is dropped, yet the flag below is still cleared so that the next refresh can run.
    if (failed && !silent && holdsUserRecord(user, userTicket))
        m_errorMessage = strings().launcherBackendUnavailable();
    m_gamesRefreshing = false;
    notify();
}

// Fetches the catalogue and then the player's own games, and stores nothing until both have
// arrived. A failure in either request therefore leaves the previous lists as they were and
// reaches refreshGames as an exception.
QCoro::Task<> SessionController::loadGameCatalog(LauncherUser user)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const quint64 gamesTicket = m_gamesGeneration.value();
    const quint64 userTicket = m_userGeneration.value();
    // alive is tested first because the other two checks read members of the session.
    const auto stillWanted = [&] {
        return alive && m_gamesGeneration.isCurrent(gamesTicket) && holdsUserRecord(user, userTicket);
    };
    LauncherApi &api = m_services.clients.launcher();

    auto catalogRequest = api.fetchGameCatalog(user);
    const LauncherGameCatalog catalog = co_await catalogRequest;
    if (!stillWanted())
        co_return;
    auto creatorRequest = api.fetchCreatorGames(user);
    const QList<LauncherGamePtr> creatorGames = co_await creatorRequest;
    if (!stillWanted())
        co_return;

    // There is no wait between these assignments, so lists, favourite ids and categories change
    // together. Listeners hear of it through the notify() at the end of refreshGames.
    m_games = mergeGames(catalog.games(), creatorGames);
    m_catalogNewGames = catalog.newGames();
    m_favoriteGames = catalog.favorites();
    QSet<QString> favoriteIds;
    for (const LauncherGamePtr &game : catalog.favorites())
        favoriteIds.insert(game->id());
    m_favoriteGameIds = std::move(favoriteIds);
    m_categories = catalog.categories();
}

// The generation catches a sign-out followed by a sign-in with an equal record, which comparing
// fields would miss. The comparison catches a record that was replaced under the same generation.
bool SessionController::holdsUserRecord(const LauncherUser &user, quint64 userTicket) const
{
    return m_user && m_userGeneration.value() == userTicket && catalogSameUser(*m_user, user);
}

// Keeps catalogue order. A creator game takes the place of the catalogue entry with the same id,
// and the rest go to the end: A, B merged with B2, C, where B2 shares the id of B, gives A, B2, C.
QList<LauncherGamePtr> SessionController::mergeGames(const QList<LauncherGamePtr> &catalog,
                                                     const QList<LauncherGamePtr> &creatorGames)
{
    // The catalogue is passed through untouched here, repeated ids included. On the path below
    // repeats collapse into the first position, holding the last entry met.
    if (creatorGames.isEmpty())
        return catalog;
    QList<LauncherGamePtr> merged;
    QHash<QString, qsizetype> positions;
    const auto put = [&](const LauncherGamePtr &game) {
        const auto found = positions.constFind(game->id());
        if (found != positions.constEnd()) {
            merged[*found] = game;
            return;
        }
        positions.insert(game->id(), merged.size());
        merged.append(game);
    };
    for (const LauncherGamePtr &game : catalog)
        put(game);
    for (const LauncherGamePtr &game : creatorGames)
        put(game);
    return merged;
}

QList<LauncherGamePtr> SessionController::discoverableGamesOf(const QList<LauncherGamePtr> &games)
{
    QList<LauncherGamePtr> discoverable;
    for (const LauncherGamePtr &game : games) {
        if (game->published() && !game->isPrivate())
            discoverable.append(game);
    }
    return discoverable;
}

QList<LauncherGamePtr> SessionController::discoverableGames() const
{
    return discoverableGamesOf(m_games);
}

QList<LauncherGamePtr> SessionController::newGames() const
{
    return discoverableGamesOf(m_catalogNewGames);
}

// Games the player created or holds a role in, in the order of m_games. Empty when nobody is
// signed in.
QList<LauncherGamePtr> SessionController::myGames() const
{
    if (!m_user)
        return {};
    QList<LauncherGamePtr> mine;
    QSet<QString> taken;
    for (const LauncherGamePtr &game : m_games) {
        // m_games can hold an id twice when mergeGames returned the catalogue as it was, so the
        // first matching entry is taken and later ones are skipped.
        if (taken.contains(game->id()))
            continue;
        // Any non-empty role is enough, even one that the permission checks below do not know.
        if (catalogIsCreatedBy(*game, *m_user) || !catalogNormalizedRole(*game).isEmpty()) {
            taken.insert(game->id());
            mine.append(game);
        }
    }
    return mine;
}

bool SessionController::isGameOwner(const LauncherGame &game) const
{
    if (!m_user)
        return false;
    return catalogIsCreatedBy(game, *m_user) || catalogNormalizedRole(game) == QLatin1String("owner");
}

bool SessionController::canEditGameInfo(const LauncherGame &game) const
{
    if (isGameOwner(game))
        return true;
    const QString role = catalogNormalizedRole(game);
    return role == QLatin1String("admin") || role == QLatin1String("developer");
}

// Adds testers to those who may edit: a tester can pick a version, while canEditGameInfo refuses
// them.
bool SessionController::canSelectGameVersion(const LauncherGame &game) const
{
    return canEditGameInfo(game) || catalogNormalizedRole(game) == QLatin1String("tester");
}

bool SessionController::isFavoriteGame(const QString &gameId) const
{
    return m_favoriteGameIds.contains(gameId);
}

// Brings the id set, both catalogue lists and the favourites list to the wanted state. Pass a
// pointer of your own, as the callers here do, not a reference into one of these lists, because
// they are replaced on the way.
void SessionController::setFavoriteState(const LauncherGamePtr &game, bool favorite, bool updateCounter)
{
    const QString &id = game->id();
    const bool previous = m_favoriteGameIds.contains(id);
    // Without updateCounter the work goes on even if the id set already agrees, so a game missing
    // from the favourites list still gets added.
    if (previous == favorite && updateCounter)
        return;
    // The counter moves only on a real change of state, otherwise setting the same value twice
    // would count the player twice.
    const bool adjust = updateCounter && previous != favorite;

    QSet<QString> ids = m_favoriteGameIds;
    if (favorite)
        ids.insert(id);
    else
        ids.remove(id);
    m_favoriteGameIds = std::move(ids);

    m_games = catalogWithFavoriteCopies(m_games, id, favorite, adjust);
    m_catalogNewGames = catalogWithFavoriteCopies(m_catalogNewGames, id, favorite, adjust);

    if (!favorite) {
        QList<LauncherGamePtr> kept;
        for (const LauncherGamePtr &entry : m_favoriteGames) {
            if (entry->id() != id)
                kept.append(entry);
        }
        m_favoriteGames = std::move(kept);
        return;
    }
    // A game already in the list keeps its position; only a new favourite goes to the front.
    const bool listed = std::any_of(m_favoriteGames.cbegin(), m_favoriteGames.cend(),
                                    [&](const LauncherGamePtr &entry) { return entry->id() == id; });
    if (listed) {
        m_favoriteGames = catalogWithFavoriteCopies(m_favoriteGames, id, favorite, adjust);
        return;
    }
    // The entry in m_games already carries the adjusted counter, so it is preferred. The game
    // passed in serves only when m_games has no such id.
    LauncherGamePtr first = game;
    for (const LauncherGamePtr &entry : m_games) {
        if (entry->id() == id) {
            first = entry;
            break;
        }
    }
    QList<LauncherGamePtr> next;
    next.reserve(m_favoriteGames.size() + 1);
    next.append(first);
    next.append(m_favoriteGames);
    m_favoriteGames = std::move(next);
}

// Shows the new state at once and lets the backend confirm it. Returns true once the backend has
// answered, even if its answer differs from what was shown, and false when signed out, overtaken
// or failed.
QCoro::Task<bool> SessionController::toggleFavorite(LauncherGamePtr game)
{
    auto alive = keepAlive();
    if (!alive)
        co_return false;
    if (!m_user) {
        m_errorMessage = strings().sessionExpired();
        notify();
        co_return false;
    }
    const LauncherUser user = *m_user;
    const quint64 userTicket = m_userGeneration.value();
    const bool previous = isFavoriteGame(game->id());
    const bool optimistic = !previous;
    setFavoriteState(game, optimistic);
    notify();

    std::optional<bool> answer;
    std::optional<QString> failure;
    try {
        auto request = m_services.clients.launcher().toggleFavorite(game->id(), user);
        answer = co_await request;
    } catch (const std::exception &error) {
        // Only noted here, because the check of the user below has to come before any state is
        // touched.
        failure = QString::fromUtf8(error.what());
    }
    // Signed out or another player meanwhile: their favourites are not ours to touch.
    if (!alive || !holdsUserRecord(user, userTicket))
        co_return false;
    if (failure) {
        // Undoes the early change, counter included: a game at 5 went to 6 and returns to 5.
        setFavoriteState(game, previous);
        m_errorMessage = *failure;
        notify();
        co_return false;
    }
    // The backend's answer wins. If the game was shown as no favourite but was one there, the
    // toggle answers false and the early true is taken back.
    if (*answer != optimistic) {
        setFavoriteState(game, *answer);
        notify();
    }
    co_return true;
}

// Reads the state without changing it on the backend, so the counters are left alone. A failure is
// silent and the shown state stays.
QCoro::Task<> SessionController::refreshFavoriteState(LauncherGamePtr game)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return;
    const LauncherUser user = *m_user;
    const quint64 userTicket = m_userGeneration.value();
    std::optional<bool> favorite;
    try {
        auto request = m_services.clients.launcher().fetchFavorite(game->id(), user);
        favorite = co_await request;
    } catch (const std::exception &) {
        co_return;
    }
    if (!alive || !holdsUserRecord(user, userTicket))
        co_return;
    setFavoriteState(game, *favorite, false);
    notify();
}

// Gives back the game it was handed when the request fails or brings no game, so the caller does
// not have to handle an error. It also works signed out, with an absent user.
QCoro::Task<LauncherGamePtr> SessionController::fetchGameDetail(LauncherGamePtr game)
{
    auto alive = keepAlive();
    if (!alive)
        co_return game;
    LauncherGamePtr detailed;
    try {
        auto request = m_services.clients.launcher().fetchGameDetail(game->id(), m_user);
        const LauncherGameDetail detail = co_await request;
        detailed = detail.game();
    } catch (const std::exception &) {
        co_return game;
    }
    if (!detailed)
        co_return game;
    // Detached, so the details do not wait for the favourite state. That arrives later with a
    // notification of its own.
    if (alive && m_user)
        startDetached(refreshFavoriteState(detailed), QStringLiteral("favourite re-read"));
    co_return detailed;
}

// Loads the versions while holding the game as the one being launched, and returns nothing if a
// game is already held. A failed version list is thrown to the caller; a failed core version
// merely stays absent.
QCoro::Task<std::optional<GameVersionPickerData>> SessionController::loadGameVersionPicker(LauncherGamePtr game)
{
    auto alive = keepAlive();
    if (!alive || m_gameLaunch->launchingGameId())
        co_return std::nullopt;
    const QString gameId = game->id();
    const quint64 userTicket = m_userGeneration.value();
    m_gameLaunch->holdLaunchingGame(gameId);
    notify();
    // Released only while still ours: sign-out clears it, and a later launch may hold it again.
    const auto release = [&] {
        if (!alive)
            return;
        if (m_userGeneration.value() == userTicket)
            m_gameLaunch->releaseLaunchingGame(gameId);
        notify();
    };

    // Started first, so that it runs beside the versions request.
    std::optional<QCoro::Task<std::optional<QString>>> coreRequest;
    // Only players who may edit the game cause this request. For the others the core version is
    // absent without asking.
    if (canEditGameInfo(*game))
        coreRequest.emplace(catalogAbsentOnFailure(fetchLatestGameCoreVersion()));

    QList<LauncherGameVersion> versions;
    std::exception_ptr failure;
    try {
        auto versionsRequest = fetchGameVersions(game);
        versions = co_await versionsRequest;
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is kept until the hold is released. Otherwise the game would stay marked as
    // launching and later calls would return nothing.
    if (failure) {
        release();
        std::rethrow_exception(failure);
    }
    std::optional<QString> coreVersion;
    if (coreRequest) {
        auto &request = *coreRequest;
        coreVersion = co_await request;
    }
    release();
    co_return GameVersionPickerData{std::move(versions), std::move(coreVersion)};
}

// When nobody is signed in the StateError reaches the caller at its co_await, not at the call
// itself. Request failures travel the same way.
QCoro::Task<QList<LauncherGameVersion>> SessionController::fetchGameVersions(LauncherGamePtr game)
{
    auto alive = keepAlive();
    if (!m_user)
        throw StateError(strings().sessionExpired());
    const LauncherUser user = *m_user;
    auto request = m_services.clients.launcher().fetchGameVersions(std::move(game), user);
    auto versions = co_await request;
    co_return versions;
}

QCoro::Task<std::optional<QString>> SessionController::fetchLatestGameCoreVersion()
{
    auto alive = keepAlive();
    if (!m_user)
        throw StateError(strings().sessionExpired());
    const LauncherUser user = *m_user;
    auto request = m_services.clients.launcher().fetchLatestGameCoreVersion(user);
    auto version = co_await request;
    co_return version;
}

// An empty URL means there is no link to open. Signed out, the link is built with a null user.
QUrl SessionController::characterSetupUri(bool onboarding) const
{
    const VelmoroWebConfig::Links links = m_services.clients.webLinks();
    if (!catalogAcceptsWebBase(links.base))
        return {};
    return links.character(m_languageCode, onboarding, m_user ? &*m_user : nullptr);
}

QUrl SessionController::creatorGameEditUri(const LauncherGame &game) const
{
    const VelmoroWebConfig::Links links = m_services.clients.webLinks();
    // Checked before building, as in the other link methods, so the access token is never put on a
    // refused address.
    if (!catalogAcceptsWebBase(links.base))
        return {};
    return links.creatorGame(game.id(), QStringLiteral("edit"), m_languageCode, m_user ? &*m_user : nullptr);
}

QUrl SessionController::creatorGameVersionsUri(const LauncherGame &game) const
{
    const VelmoroWebConfig::Links links = m_services.clients.webLinks();
    if (!catalogAcceptsWebBase(links.base))
        return {};
    return links.creatorGame(game.id(), QStringLiteral("versions"), m_languageCode, m_user ? &*m_user : nullptr);
}

} // namespace velmoro
