// The game detail page: its column of parts, rebuilt when the shown game or the
// form changes, and the updates from the session that leave the parts in place.
#include "ui/screens/game/game_page.h"

#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/screens/game/game_action_button.h"
#include "ui/screens/game/game_network_image.h"
#include "ui/theme/focus_moves.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/page_snack.h"

#include <QDialog>
#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmoro {

GamePage::GamePage(SessionController &session, LauncherGamePtr game, NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_game(std::move(game))
    , m_shown(m_game)
    , m_images(images)
{
    setObjectName(QStringLiteral("game_detail_page"));
    setStyleSheet(QStringLiteral("#game_detail_page{background:%1;}").arg(QColor(theme::pageBackground).name()));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    layout->addWidget(m_scroll);

    m_snack = new PageSnack(this, QStringLiteral("game_page_snack"));

    connect(&m_session, &SessionController::changed, this, &GamePage::updateFromState);
    // The gestures watch the whole page without taking events from its controls.
    qApp->installEventFilter(this);
    rebuildContent();
    requestDetail();
}

GamePage::~GamePage()
{
    *m_alive = false;
    qApp->removeEventFilter(this);
    // Resumes a flow waiting on the dialog, which then sees the page gone.
    if (auto *dialog = qobject_cast<QDialog *>(m_openDialog.data()))
        dialog->reject();
}

void GamePage::setGame(LauncherGamePtr game)
{
    if (!game)
        return;
    const bool sameGame = m_game && m_game->id() == game->id();
    m_game = std::move(game);
    if (sameGame)
        return;
    m_shown = m_game;
    rebuildContent();
    requestDetail();
}

void GamePage::setDesktop(bool desktop)
{
    if (desktop == m_desktop)
        return;
    m_desktop = desktop;
    rebuildContent();
}

void GamePage::setLocalScreenshots(ScreenshotGalleryController *gallery, std::function<void(LauncherGamePtr)> onOpen,
                                   ScreenshotStripMaker makeStrip)
{
    disconnect(m_galleryConnection);
    m_gallery = gallery;
    m_onOpenScreenshots = std::move(onOpen);
    m_makeStrip = std::move(makeStrip);
    if (gallery)
        m_galleryConnection = connect(gallery, &Controller::changed, this, &GamePage::updateLocalScreenshots);
    updateLocalScreenshots();
}

void GamePage::updateLocalScreenshots()
{
    if (!m_localShotsCard || !m_shown)
        return;
    const QList<GameScreenshot> shots = m_desktop && m_gallery && m_makeStrip
                                            ? m_gallery->screenshotsForGame(m_shown->id(), m_shown->title())
                                            : QList<GameScreenshot>();
    if (shots.isEmpty()) {
        m_localShotsCard->hide();
        return;
    }
    if (!m_localShots) {
        auto *inner = static_cast<QVBoxLayout *>(m_localShotsCard->layout());
        m_localShots = m_makeStrip(
            m_session.strings(), shots, m_gallery->screenshots(),
            [this] {
                if (m_onOpenScreenshots && m_shown)
                    m_onOpenScreenshots(m_shown);
            },
            m_localShotsCard);
        inner->addWidget(m_localShots);
    } else {
        m_localShots->setScreenshots(shots, m_gallery->screenshots());
    }
    m_localShotsCard->show();
}

QString GamePage::snackText() const
{
    return m_snack->shownText();
}

void GamePage::requestDetail()
{
    if (!m_game)
        return;
    startGuarded(loadDetail(m_game, ++m_detailTicket), QStringLiteral("game detail"));
}

QCoro::Task<> GamePage::loadDetail(LauncherGamePtr game, quint64 ticket)
{
    const std::shared_ptr<bool> alive = m_alive;
    auto request = m_session.fetchGameDetail(game);
    LauncherGamePtr detail = co_await request;
    if (!*alive || ticket != m_detailTicket || !detail)
        co_return;
    m_shown = detail;
    rebuildContent();
}

void GamePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidthRules();
}

void GamePage::showSnack(const QString &text)
{
    m_snack->showFor(text, 4000);
}

void GamePage::rebuildContent()
{
    const AppStrings texts = m_session.strings();
    const QString language = m_session.languageCode();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("game_detail_content"));
    content->setStyleSheet(
        QStringLiteral("#game_detail_content{background:%1;}").arg(QColor(theme::pageBackground).name()));
    auto *column = new QVBoxLayout(content);
    // The shell's page frame: desktop margins, or none at the sides of the narrow form.
    if (m_desktop)
        column->setContentsMargins(28, 28, 28, 36);
    else
        column->setContentsMargins(0, 12, 0, 10);
    column->setSpacing(10);

    column->addWidget(buildBackLink(texts, content), 0, Qt::AlignLeft);
    column->addWidget(buildHeadBlock(texts, language, content));
    column->addWidget(buildFiguresBlock(texts, content));
    column->addWidget(buildDescriptionBlock(texts, language, content));
    column->addWidget(buildLocalScreenshotsBlock(content));
    if (QFrame *screenshots = buildScreenshotsBlock(content))
        column->addWidget(screenshots);
    column->addWidget(buildVersionAndDeveloper(texts, content));
    if (QFrame *servers = buildServersBlock(texts, content))
        column->addWidget(servers);
    column->addStretch(1);

    const int keepScroll = m_content ? m_scroll->verticalScrollBar()->value() : 0;
    // The focus stays on the same control of the new content (the details
    // landed while the player was on Play), else goes to its first one.
    const theme::FocusCarry focus(m_content);
    m_scroll->setWidget(content); // deletes the previous content
    m_content = content;
    m_scroll->verticalScrollBar()->setValue(keepScroll);
    applyWidthRules();
    updateFromState();
    focus.handTo(content);
}

void GamePage::applyWidthRules()
{
    if (!m_content || !m_statsCard || m_figures.size() != 4)
        return;
    // The blocks get the page width less the frame's margins.
    const int available = qMax(0, m_scroll->viewport()->width() - (m_desktop ? 56 : 0));
    // The head's icon: always 150 on the desktop; narrow, 116 from a 350 wide head, else 100.
    if (m_icon) {
        const int side = m_desktop ? 150 : (available - 20 >= 350 ? 116 : 100);
        m_icon->setFixedSize(side, side);
    }
    auto *grid = static_cast<QGridLayout *>(static_cast<QVBoxLayout *>(m_statsCard->layout())->itemAt(0)->layout());
    for (QWidget *widget : m_figures + m_figureRules)
        grid->removeWidget(widget);
    const bool oneRow = available - 20 >= 620;
    if (oneRow) {
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(m_figures[i], 0, i * 2);
            grid->setColumnStretch(i * 2, 1);
            if (i > 0)
                grid->addWidget(m_figureRules[i - 1], 0, i * 2 - 1, Qt::AlignVCenter);
        }
        m_figureRules[0]->show();
        m_figureRules[1]->show();
        m_figureRules[2]->show();
        m_figureRules[3]->hide();
    } else {
        grid->addWidget(m_figures[0], 0, 0);
        grid->addWidget(m_figureRules[0], 0, 1, Qt::AlignVCenter);
        grid->addWidget(m_figures[1], 0, 2);
        grid->addWidget(m_figureRules[3], 1, 0, 1, 3);
        grid->addWidget(m_figures[2], 2, 0);
        grid->addWidget(m_figureRules[2], 2, 1, Qt::AlignVCenter);
        grid->addWidget(m_figures[3], 2, 2);
        for (int c = 3; c < 7; ++c)
            grid->setColumnStretch(c, 0);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(2, 1);
        m_figureRules[1]->hide();
        m_figureRules[0]->show();
        m_figureRules[2]->show();
        m_figureRules[3]->show();
    }
    if (m_versionPair && m_developerCard) {
        auto *pair = static_cast<QBoxLayout *>(m_versionPair->layout());
        const bool sideBySide = available >= 760;
        pair->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        pair->setSpacing(sideBySide ? 26 : 18);
        if (sideBySide)
            m_developerCard->setFixedWidth(280);
        else {
            m_developerCard->setMinimumWidth(0);
            m_developerCard->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        m_statsCard->setProperty("figureRows", oneRow ? 1 : 2);
    }
}

void GamePage::updateFromState()
{
    if (!m_play || !m_shown)
        return;
    const AppStrings texts = m_session.strings();
    const bool anyLaunch = m_session.gameLaunch().launchingGameId().has_value();
    const bool thisLaunch = m_session.gameLaunch().isLaunchingGame(m_shown->id());
    const bool favorite = m_session.isFavoriteGame(m_shown->id());
    const bool mayEdit = m_session.canEditGameInfo(*m_shown);
    enableActions(!anyLaunch);
    m_play->setSpinning(thisLaunch);
    m_favorite->setText(favorite ? texts.favorited() : texts.favorites());
    m_favorite->setGlyph(favorite ? GameActionButton::Glyph::heartFilled : GameActionButton::Glyph::heart);
    m_manage->setVisible(mayEdit);
    m_edit->setVisible(mayEdit);
    if (m_editRow)
        m_editRow->setVisible(mayEdit);
    for (GameActionButton *button : {m_play, m_favorite, m_manage, m_edit})
        button->setMinimumWidth(m_desktop ? button->sizeHint().width() : 0);
    updateLocalScreenshots();
}

void GamePage::enableActions(bool enabled)
{
    // A focused button that goes disabled leaves the focus on the page, and
    // gets it back once enabled (the focus rules of theme/ see to it).
    for (QWidget *button : {m_play, m_favorite, m_manage, m_edit})
        button->setEnabled(enabled);
}

} // namespace velmoro
