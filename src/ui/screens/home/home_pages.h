#pragma once
// The pages and dialogs of other areas that the home shell shows. The
// application root fills every member in (it alone includes the areas); the
// shell makes a page anew when the page's identity changes and otherwise
// brings it up to date in place.

#include "core/models/launcher_friend.h"
#include "core/models/launcher_game.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmoro {

class AppStrings;
class NetworkImageCache;
class ScreenshotGalleryController;
class SessionController;
class ShellSectionPage;

// A dialog over `context`; completes when it has closed.
using HomeDialog = std::function<QCoro::Task<>(QWidget *context, SessionController &session)>;

// The dialogs the shell's chrome opens.
struct HomeDialogs {
    HomeDialog gameSettings;
    HomeDialog topUp;
};

struct HomePages {
    // What the game page leads to: the shell's gallery (or none), the gallery
    // filtered to a game, and back to the section.
    struct GameLinks {
        ScreenshotGalleryController *gallery = nullptr;
        std::function<void(LauncherGamePtr)> openScreenshots;
        std::function<void()> back;
    };
    // The shell's side of a friend invitation from a link.
    struct InviteLinks {
        // Opens the friends section after an accepted invitation.
        std::function<void()> openFriends;
        // A red snack bar on the shell.
        std::function<void(const QString &)> showError;
        // Forgets the shell's memory of the token, so that it can be offered again.
        std::function<void()> forgetToken;
        NetworkImageCache *images = nullptr;
    };

    // The messenger section, or the whole separate messenger window (`windowMode`).
    std::function<QWidget *(SessionController &, bool windowMode, NetworkImageCache *)> messenger;
    std::function<QWidget *(SessionController &, LauncherGamePtr, NetworkImageCache *, bool desktop, GameLinks)> game;
    // Hands the game page the layout and a newer entry of the catalogue; other pages pass by.
    std::function<void(QWidget *page, bool desktop, LauncherGamePtr game)> updateGame;
    std::function<ShellSectionPage *(ScreenshotGalleryController *, const AppStrings &, std::optional<QString> gameId,
                                     std::optional<QString> gameTitle)>
        screenshots;
    // Hands the gallery page the game it is filtered to; other pages pass by.
    std::function<void(ShellSectionPage *page, std::optional<QString> gameId, std::optional<QString> gameTitle)>
        filterScreenshots;
    std::function<ShellSectionPage *(SessionController &, bool desktop, NetworkImageCache *)> moderation;
    std::function<ShellSectionPage *(SessionController &, bool desktop, NetworkImageCache *,
                                     std::function<void()> openCharacter, std::function<void()> openFriends)>
        profile;
    std::function<ShellSectionPage *(SessionController &, bool desktop, NetworkImageCache *,
                                     std::function<void(const LauncherFriend &)> openChat)>
        friends;
    // `onClose`: every way out of the character page.
    std::function<ShellSectionPage *(SessionController &, bool desktop, bool onboarding, std::function<void()> onClose)>
        character;

    HomeDialogs dialogs;
    // Previews who sent the invitation, asks the player, and redeems or drops it.
    std::function<QCoro::Task<>(QPointer<QWidget> host, SessionController *, QString token, InviteLinks)> friendInvite;
};

} // namespace velmoro
