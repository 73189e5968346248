/*
 * Fills a HomePages table with functions that create, update and filter the home pages, so that
 * code using the table need not include the page classes. Pages are created when an entry is
 * called, not when the table is composed. What a page needs, such as the session, the image cache
 * and its callbacks, arrives as arguments of that call.
 */
#include "ui/app/home_composition.h"

#include "ui/screens/character/character_page.h"
#include "ui/screens/friends/friend_invite_chain.h"
#include "ui/screens/friends/friends_page.h"
#include "ui/screens/gallery/game_screenshot_preview.h"
#include "ui/screens/gallery/screenshot_gallery_page.h"
#include "ui/screens/game/game_page.h"
#include "ui/screens/game/game_settings_dialog.h"
#include "ui/screens/messenger/messenger_page.h"
#include "ui/screens/moderation/moderation_page.h"
#include "ui/screens/profile/profile_page.h"
#include "ui/screens/wallet/wallet_top_up.h"

namespace velmoro {

namespace {

// No parent is passed to the page, so the caller has to take it over.
QWidget *makeGamePage(SessionController &session, LauncherGamePtr game, NetworkImageCache *images, bool desktop,
                      HomePages::GameLinks links)
{
    auto *page = new GamePage(session, std::move(game), images);
    page->setDesktop(desktop);
    // The preview maker goes in as a function, which the page can call when it needs a preview.
    page->setLocalScreenshots(links.gallery, std::move(links.openScreenshots), makeGameScreenshotPreview);
    // With the page as context object, the connection ends when the page is destroyed.
    QObject::connect(page, &GamePage::backRequested, page, std::move(links.back));
    return page;
}

// The table hands the page over as a plain QWidget. The cast finds the real type again, and null
// or a widget of another class is left alone.
void updateGamePage(QWidget *page, bool desktop, LauncherGamePtr game)
{
    if (auto *gamePage = qobject_cast<GamePage *>(page)) {
        gamePage->setDesktop(desktop);
        gamePage->setGame(std::move(game));
    }
}

// Points an existing gallery at another game, with the same pair of values its constructor takes.
// Other pages are ignored.
void filterScreenshotPage(ShellSectionPage *page, std::optional<QString> gameId, std::optional<QString> gameTitle)
{
    if (auto *gallery = qobject_cast<ScreenshotGalleryPage *>(page))
        gallery->setInitialGame(std::move(gameId), std::move(gameTitle));
}

// No coroutine itself: it has no co_await, so it moves its arguments into the chain and returns
// the chain's task directly. The QPointer turns null if the host widget is destroyed while the
// chain is still running.
QCoro::Task<> runFriendInvite(QPointer<QWidget> host, SessionController *session, QString token,
                              HomePages::InviteLinks links)
{
    // Translates the table's links into the chain's own hook type, so that users of HomePages need
    // not know it.
    FriendInviteChainHooks hooks;
    hooks.openFriends = std::move(links.openFriends);
    hooks.showError = std::move(links.showError);
    hooks.forgetToken = std::move(links.forgetToken);
    hooks.images = links.images;
    return runFriendInviteChain(std::move(host), session, std::move(token), std::move(hooks));
}

} // namespace

// No entry captures anything, so the table may be copied and may outlive this call.
HomePages composeHomePages()
{
    HomePages pages;
    pages.messenger = [](SessionController &session, bool windowMode, NetworkImageCache *images) -> QWidget * {
        return new MessengerPage(session, windowMode, images);
    };
    pages.game = makeGamePage;
    pages.updateGame = updateGamePage;
    pages.screenshots = [](ScreenshotGalleryController *gallery, const AppStrings &texts, std::optional<QString> gameId,
                           std::optional<QString> gameTitle) -> ShellSectionPage * {
        return new ScreenshotGalleryPage(gallery, texts, std::move(gameId), std::move(gameTitle));
    };
    pages.filterScreenshots = filterScreenshotPage;
    pages.moderation = [](SessionController &session, bool desktop, NetworkImageCache *images) -> ShellSectionPage * {
        return new ModerationPage(session, desktop, images);
    };
    pages.profile = [](SessionController &session, bool desktop, NetworkImageCache *images,
                       std::function<void()> openCharacter, std::function<void()> openFriends) -> ShellSectionPage * {
        // The braces fill the page's links by position, so their order must match the receiving
        // type. The settings dialog is added here and is not asked of the caller.
        return new ProfilePage(session, desktop,
                               {std::move(openCharacter), std::move(openFriends), images, showGameSettingsDialog});
    };
    pages.friends = [](SessionController &session, bool desktop, NetworkImageCache *images,
                       std::function<void(const LauncherFriend &)> openChat) -> ShellSectionPage * {
        return new FriendsPage(session, desktop, {std::move(openChat), images});
    };
    pages.character = [](SessionController &session, bool desktop, bool onboarding,
                         std::function<void()> onClose) -> ShellSectionPage * {
        return new CharacterPage(session, desktop, onboarding, std::move(onClose));
    };
    // Filled by position too: the order decides which dialog an entry opens.
    pages.dialogs = {showGameSettingsDialog, showOrmelTopUpModal};
    pages.friendInvite = runFriendInvite;
    return pages;
}

} // namespace velmoro
