// The game page's flows: play (with the version and world-type dialogs),
// favourite, and the creator's pages behind Controls and Edit.
#include "ui/screens/game/game_page.h"

#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "core/state/state_error.h"
#include "platform/url_opener.h"
#include "ui/screens/game/game_action_button.h"
#include "ui/screens/game/game_version_choice.h"
#include "ui/screens/game/game_version_dialog.h"
#include "ui/screens/game/world_type_dialog.h"

namespace velmoro {

void GamePage::connectActions()
{
    connect(m_play, &QPushButton::clicked, this,
            [this] { startGuarded(playGame(m_shown), QStringLiteral("play game")); });
    connect(m_favorite, &QPushButton::clicked, this, [this] {
        auto toggle = [](SessionController *session, LauncherGamePtr game) -> QCoro::Task<> {
            auto run = session->toggleFavorite(std::move(game));
            co_await run;
        };
        startGuarded(toggle(&m_session, m_shown), QStringLiteral("toggle favourite"));
    });
    connect(m_manage, &QPushButton::clicked, this,
            [this] { openCreatorPage(m_session.creatorGameVersionsUri(*m_shown)); });
    connect(m_edit, &QPushButton::clicked, this, [this] { openCreatorPage(m_session.creatorGameEditUri(*m_shown)); });
}

void GamePage::openCreatorPage(const QUrl &url)
{
    // The address carries the access token: it is opened, never shown or logged.
    if (!platform::urlOpener().openExternal(url))
        showSnack(m_session.strings().technicalProblems());
}

QCoro::Task<> GamePage::playGame(LauncherGamePtr game)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (!game || m_session.launchingGameId())
        co_return;
    SessionController &session = m_session;
    std::optional<LauncherGameVersion> version;
    if (session.canSelectGameVersion(*game)) {
        auto choosing = chooseVersion(game);
        version = co_await choosing;
        if (!*alive || !version)
            co_return;
    }
    auto launch = session.launchGame(game, version);
    const std::optional<LauncherWorldGenerationRequest> request = co_await launch;
    if (!*alive || !request)
        co_return;
    auto asking = chooseWorldType(*request);
    const std::optional<QString> worldType = co_await asking;
    if (!*alive || !worldType)
        co_return;
    // The answer to the second launch is not looked at: a second request is not asked again.
    auto second = session.launchGame(game, version, worldType, request->requestId());
    co_await second;
}

QCoro::Task<std::optional<LauncherGameVersion>> GamePage::chooseVersion(LauncherGamePtr game)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<GameVersionPickerData> data;
    std::optional<QString> failure;
    try {
        auto loading = m_session.loadGameVersionPicker(game);
        data = co_await loading;
    } catch (const std::exception &error) {
        failure = state_error::screenText(error);
    }
    if (!*alive)
        co_return std::nullopt;
    if (failure) {
        showSnack(*failure);
        co_return std::nullopt;
    }
    if (!data)
        co_return std::nullopt;
    if (data->versions.isEmpty()) {
        showSnack(m_session.strings().noGameVersions());
        co_return std::nullopt;
    }
    QPointer<GameVersionDialog> dialog = new GameVersionDialog(
        m_session.strings(), game_version_choice::choicesOf(*data),
        [this, game] { openCreatorPage(m_session.creatorGameVersionsUri(*game)); }, this);
    m_openDialog = dialog.data();
    auto showing = layer::openAndWait(dialog);
    co_await showing;
    if (!*alive || !dialog)
        co_return std::nullopt;
    co_return dialog->chosenVersion();
}

QCoro::Task<std::optional<QString>> GamePage::chooseWorldType(LauncherWorldGenerationRequest request)
{
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<WorldTypeDialog> dialog = new WorldTypeDialog(m_session.strings(), request.allowedWorldTypes(), this);
    m_openDialog = dialog.data();
    auto showing = layer::openAndWait(dialog);
    co_await showing;
    if (!*alive || !dialog)
        co_return std::nullopt;
    co_return dialog->chosenType();
}

} // namespace velmoro
