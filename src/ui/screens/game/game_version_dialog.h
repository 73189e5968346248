#pragma once
// The version dialog of the play flow: the game's current production version
// and its DEV builds, with a warning for a creator whose newest DEV build runs
// an outdated game core. Its content is worked out once when it opens.

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_game.h"
#include "ui/screens/game/game_version_choice.h"

#include "ui/widgets/launcher_layer.h"

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace velmoro {

class GameVersionDialog : public LauncherLayer {
    Q_OBJECT
public:
    // `openVersions` opens the creator's versions page; the dialog stays open.
    GameVersionDialog(const AppStrings &texts, game_version_choice::VersionChoices choices,
                      std::function<void()> openVersions, QWidget *context);

    // The version of the tapped card; none after Cancel, Close or a tap outside.
    const std::optional<LauncherGameVersion> &chosenVersion() const { return m_chosen; }
    // Closes with `version` as a tap on its card does.
    void choose(const LauncherGameVersion &version);

private:
    // The dialog's parts, top to bottom.
    QHBoxLayout *buildHead();
    QScrollArea *buildList(const game_version_choice::VersionChoices &choices,
                           const std::function<void()> &openVersions);
    QWidget *buildCoreWarning(const game_version_choice::VersionChoices &choices,
                              const std::function<void()> &openVersions, QWidget *list);
    QWidget *makeCard(const LauncherGameVersion &version, bool production);

    const AppStrings m_texts;
    std::optional<LauncherGameVersion> m_chosen;
};

} // namespace velmoro
