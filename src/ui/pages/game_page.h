#pragma once
// The game detail page with its play flow; the home shell hosts one per open game.
// It asks the games service once for the game's details (again only when the
// shown game changes identity) and reads everything else from the session at
// every notification.

#include "core/models/launcher_game.h"
#include "core/models/launcher_world_generation_request.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QNetworkAccessManager;
class QScrollArea;
class QVBoxLayout;

namespace velmoro {

class AppStrings;
class GameActionButton;
class SessionController;

class GamePage : public QWidget {
    Q_OBJECT
public:
    GamePage(SessionController &session, LauncherGamePtr game, QWidget *parent = nullptr);
    ~GamePage() override;

    // The game as the page was given it; shownGame() is the detail once it arrived.
    const LauncherGamePtr &game() const { return m_game; }
    const LauncherGamePtr &shownGame() const { return m_shown; }
    // The shell hands a newer entry of the catalogue; a new id asks for the detail again.
    void setGame(LauncherGamePtr game);
    // The shell's wide layout (back link) or the narrow one.
    void setDesktop(bool desktop);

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
    void wheelEvent(QWheelEvent *event) override;

private:
    QCoro::Task<> loadDetail(LauncherGamePtr game, quint64 ticket);
    QCoro::Task<std::optional<LauncherGameVersion>> chooseVersion(LauncherGamePtr game);
    QCoro::Task<std::optional<QString>> chooseWorldType(LauncherWorldGenerationRequest request);
    void requestDetail();
    void rebuildContent();
    void updateFromState();
    // The width rules of the figures (one row from 620) and of the version/developer pair (side by side from 760).
    void applyWidthRules();
    void openCreatorPage(const QUrl &url);
    void showSnack(const QString &text);

    SessionController &m_session;
    LauncherGamePtr m_game;
    LauncherGamePtr m_shown;
    quint64 m_detailTicket = 0;
    bool m_desktop = true;
    // Cleared first when the page goes, so a resumed flow stops at its next step.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QPointer<QWidget> m_openDialog;

    std::unique_ptr<QNetworkAccessManager> m_network;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_backLink = nullptr;
    GameActionButton *m_play = nullptr;
    GameActionButton *m_favorite = nullptr;
    GameActionButton *m_manage = nullptr;
    GameActionButton *m_edit = nullptr;
    QLabel *m_snack = nullptr;
    QWidget *m_statsCard = nullptr;
    QList<QWidget *> m_figures;
    QList<QWidget *> m_figureRules;
    QWidget *m_versionPair = nullptr;
    QWidget *m_developerCard = nullptr;
};

} // namespace velmoro
