#pragma once
// The game detail page with its play flow; the home shell hosts one per open game.

#include "core/models/launcher_game.h"

#include <QWidget>

namespace velmoro {

class SessionController;

class GamePage : public QWidget {
    Q_OBJECT
public:
    GamePage(SessionController &session, LauncherGamePtr game, QWidget *parent = nullptr);

    const LauncherGamePtr &game() const { return m_game; }

signals:
    // The player leaves the page (the shell goes back).
    void backRequested();

private:
    SessionController &m_session;
    LauncherGamePtr m_game;
};

} // namespace velmoro
