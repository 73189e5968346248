/*
 * Sets up the page as a named widget showing the game's title as plain text, so markup in it is
 * not interpreted; a null game gives an empty title.
 */
#include "ui/pages/game_page.h"

#include "core/state/session_controller.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmoro {

GamePage::GamePage(SessionController &session, LauncherGamePtr game, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_game(std::move(game))
{
    setObjectName(QStringLiteral("game_detail_page"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(m_game ? m_game->title() : QString(), this);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
}

} // namespace velmoro
