#pragma once
// The game detail page with its play flow; the home shell hosts one per open game.
// It asks the games service once for the game's details (again only when the
// shown game changes identity) and reads everything else from the session at
// every notification.

#include "core/models/launcher_game.h"
#include "core/models/launcher_world_generation_request.h"
#include "core/state/screenshot_gallery_controller.h"
#include "ui/widgets/screenshot_strip.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QMouseEvent;
class QScrollArea;
class QVBoxLayout;

namespace velmoro {

class AppStrings;
class GameActionButton;
class GameNetworkImage;
class NetworkImageCache;
class PageSnack;
class SessionController;

namespace game_page_gestures {
// A horizontal drag ends with more than 650 px/s to the right (none counts as 0).
bool flingCloses(std::optional<double> velocity);
// A scroll toward the right of more than 90 px.
bool wheelCloses(double horizontalDelta);
} // namespace game_page_gestures

class GamePage : public QWidget {
    Q_OBJECT
public:
    // `images`: the shell's picture cache; none shows the drawn fallbacks.
    GamePage(SessionController &session, LauncherGamePtr game, NetworkImageCache *images = nullptr,
             QWidget *parent = nullptr);
    ~GamePage() override;

    // The game as the page was given it; shownGame() is the detail once it arrived.
    const LauncherGamePtr &game() const { return m_game; }
    const LauncherGamePtr &shownGame() const { return m_shown; }
    // The shell hands a newer entry of the catalogue; a new id asks for the detail again.
    void setGame(LauncherGamePtr game);
    // The shell's wide layout (back link) or the narrow one.
    void setDesktop(bool desktop);
    bool isDesktop() const { return m_desktop; }
    // The shell's gallery (or none), its "open the gallery for this game" and the gallery's strip.
    void setLocalScreenshots(ScreenshotGalleryController *gallery, std::function<void(LauncherGamePtr)> onOpen,
                             ScreenshotStripMaker makeStrip);

    // The Play button's action: the version dialog when the player may choose,
    // the launch, and the world-type dialog when the server asks for one.
    QCoro::Task<> playGame(LauncherGamePtr game);

    // The last floating message, for tests.
    QString snackText() const;

signals:
    // The player leaves the page (the shell goes back).
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Sees the pointer events of the whole page (controls still get them): a fling or a horizontal scroll goes back.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> loadDetail(LauncherGamePtr game, quint64 ticket);
    QCoro::Task<std::optional<LauncherGameVersion>> chooseVersion(LauncherGamePtr game);
    QCoro::Task<std::optional<QString>> chooseWorldType(LauncherWorldGenerationRequest request);
    void requestDetail();
    void rebuildContent();
    void updateFromState();
    // Enables the head's buttons; the focus on one that goes disabled waits
    // on another control of the page and comes back once they are enabled.
    void enableActions(bool enabled);

    // The page's parts, top to bottom (game_page_sections.cpp); each keeps the
    // controls that updateFromState and applyWidthRules reach later.
    QWidget *buildBackLink(const AppStrings &texts, QWidget *content);
    QFrame *buildHeadBlock(const AppStrings &texts, const QString &language, QWidget *content);
    QWidget *buildIdentityRow(const AppStrings &texts, const QString &language, QWidget *card);
    QWidget *buildActions(const AppStrings &texts, QWidget *card);
    QFrame *buildFiguresBlock(const AppStrings &texts, QWidget *content);
    QFrame *buildDescriptionBlock(const AppStrings &texts, const QString &language, QWidget *content);
    QFrame *buildLocalScreenshotsBlock(QWidget *content);
    QFrame *buildScreenshotsBlock(QWidget *content); // none without published screenshots
    QWidget *buildVersionAndDeveloper(const AppStrings &texts, QWidget *content);
    QFrame *buildVersionCard(const AppStrings &texts, QWidget *pair);
    QFrame *buildDeveloperCard(const AppStrings &texts, QWidget *pair);
    QFrame *buildServersBlock(const AppStrings &texts, QWidget *content); // none without running servers
    // The head's buttons to their flows (game_page_actions.cpp).
    void connectActions();

    // The width rules of the figures (one row from 620) and of the version/developer pair (side by side from 760).
    void applyWidthRules();
    void openCreatorPage(const QUrl &url);
    void showSnack(const QString &text);
    // The local screenshots card: desktop only, read again at every drawing.
    void updateLocalScreenshots();
    // The gestures (game_page_gestures.cpp).
    void judgeWheel(QWidget *target, const QWheelEvent *wheel);
    bool handleWheel(QObject *target, const QWheelEvent *event);
    void followDrag(QEvent::Type type, const QMouseEvent *mouse);
    void endDrag(const QMouseEvent *mouse);

    SessionController &m_session;
    LauncherGamePtr m_game;
    LauncherGamePtr m_shown;
    quint64 m_detailTicket = 0;
    bool m_desktop = true;
    // Cleared first when the page goes, so a resumed flow stops at its next step.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QPointer<QWidget> m_openDialog;

    NetworkImageCache *m_images;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_backLink = nullptr;
    GameActionButton *m_play = nullptr;
    GameActionButton *m_favorite = nullptr;
    GameActionButton *m_manage = nullptr;
    GameActionButton *m_edit = nullptr;
    PageSnack *m_snack = nullptr;
    QWidget *m_statsCard = nullptr;
    QList<QWidget *> m_figures;
    QList<QWidget *> m_figureRules;
    QWidget *m_versionPair = nullptr;
    QWidget *m_developerCard = nullptr;
    GameNetworkImage *m_icon = nullptr;
    QWidget *m_identityRow = nullptr;
    QWidget *m_editRow = nullptr;

    QPointer<ScreenshotGalleryController> m_gallery;
    std::function<void(LauncherGamePtr)> m_onOpenScreenshots;
    ScreenshotStripMaker m_makeStrip;
    QWidget *m_localShotsCard = nullptr;
    ScreenshotStrip *m_localShots = nullptr;
    QMetaObject::Connection m_galleryConnection;

    // The horizontal drag under way: where it started and the recent samples for its speed.
    struct DragSample {
        QPointF at;
        qint64 ms;
    };
    const QEvent *m_lastWheel = nullptr;
    quint64 m_lastWheelTimestamp = 0;
    bool m_dragging = false;
    bool m_dragHorizontal = false;
    QPointF m_dragStart;
    QList<DragSample> m_dragSamples;
};

} // namespace velmoro
