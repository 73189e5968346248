#include "ui/screens/game/game_page.h"

#include "core/l10n/launcher_localizations.h"
#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "core/state/state_error.h"
#include "platform/url_opener.h"
#include "ui/screens/gallery/game_screenshot_preview.h"
#include "ui/screens/game/game_network_image.h"
#include "ui/screens/game/game_version_choice.h"
#include "ui/screens/game/game_version_dialog.h"
#include "ui/screens/game/world_type_dialog.h"
#include "ui/theme/shell_icons.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/page_snack.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <QCoro/QCoroSignal>

namespace velmoro {

// A coloured action button of the page head; a spinner replaces its icon
// while its launch runs.
class GameActionButton : public QPushButton {
public:
    enum class Glyph { play, heart, heartFilled, settings, edit };

    GameActionButton(QColor colour, QWidget *parent)
        : QPushButton(parent)
        , m_colour(colour)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        m_spin.setInterval(40);
        connect(&m_spin, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

    // The narrow form's buttons: 48 high, 10 px padding, a 13 px label.
    void setCompact(bool compact)
    {
        m_compact = compact;
        setFixedHeight(compact ? 48 : 44);
        QFont small = font();
        if (compact)
            small.setPixelSize(13);
        setFont(compact ? small : QFont());
        updateGeometry();
    }

    void setGlyph(Glyph glyph)
    {
        m_glyph = glyph;
        update();
    }
    void setSpinning(bool spinning)
    {
        setProperty("spinning", spinning);
        if (spinning && !m_spin.isActive())
            m_spin.start();
        else if (!spinning)
            m_spin.stop();
        update();
    }
    bool spinning() const { return property("spinning").toBool(); }

    QSize sizeHint() const override
    {
        const int padding = m_compact ? 20 : 36;
        return {fontMetrics().horizontalAdvance(text()) + 20 + 8 + padding + 6, m_compact ? 48 : 44};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_colour;
        if (!isEnabled() && !spinning())
            fill.setAlphaF(0.48);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        QColor ink = Qt::white;
        if (!isEnabled())
            ink.setAlphaF(0.92);
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int padding = m_compact ? 10 : 18;
        const int total = qMin(width() - 2 * padding, 20 + 8 + textWidth);
        const QRectF icon((width() - total) / 2.0, (height() - 20) / 2.0, 20, 20);
        if (spinning()) {
            p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(icon.adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
        } else {
            drawGlyph(p, icon, ink);
        }
        p.setPen(ink);
        const QRectF label(icon.right() + 8, 0, width() - icon.right() - 8 - padding, height());
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
    }

private:
    void drawGlyph(QPainter &p, const QRectF &r, const QColor &ink) const
    {
        p.setPen(QPen(ink, 1.8));
        p.setBrush(Qt::NoBrush);
        switch (m_glyph) {
        case Glyph::play:
            p.setBrush(ink);
            p.drawPolygon(QPolygonF{
                {r.left() + 5, r.top() + 3}, {r.right() - 3, r.center().y()}, {r.left() + 5, r.bottom() - 3}});
            break;
        case Glyph::heart:
        case Glyph::heartFilled: {
            QPainterPath heart;
            const qreal x = r.left(), y = r.top() + 2, w = r.width();
            heart.moveTo(x + w / 2, y + w * 0.85);
            heart.cubicTo(x - w * 0.1, y + w * 0.4, x + w * 0.15, y - w * 0.1, x + w / 2, y + w * 0.22);
            heart.cubicTo(x + w * 0.85, y - w * 0.1, x + w * 1.1, y + w * 0.4, x + w / 2, y + w * 0.85);
            if (m_glyph == Glyph::heartFilled)
                p.setBrush(ink);
            p.drawPath(heart);
            break;
        }
        case Glyph::settings:
            p.drawEllipse(r.adjusted(4, 4, -4, -4));
            p.drawEllipse(r.adjusted(8, 8, -8, -8));
            break;
        case Glyph::edit:
            p.drawLine(QPointF(r.left() + 4, r.bottom() - 4), QPointF(r.right() - 4, r.top() + 4));
            p.drawLine(QPointF(r.left() + 3, r.bottom() - 3), QPointF(r.left() + 8, r.bottom() - 3));
            break;
        }
    }

    QColor m_colour;
    bool m_compact = false;
    Glyph m_glyph = Glyph::play;
    QTimer m_spin;
    int m_angle = 0;
};

namespace {

QLabel *gamePageLabel(const QString &text, int px, int weight, const QString &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;background:transparent;")
                             .arg(colour)
                             .arg(px)
                             .arg(weight));
    return label;
}

// A white card holding one block of the page.
QFrame *gamePageBlock(QWidget *parent, QVBoxLayout **inner)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("game_detail_block"));
    card->setStyleSheet(QStringLiteral("#game_detail_block{background:white;border-radius:8px;}"));
    *inner = new QVBoxLayout(card);
    (*inner)->setContentsMargins(10, 10, 10, 10);
    (*inner)->setSpacing(0);
    return card;
}

void addGamePageTitle(QVBoxLayout *layout, const QString &text, QWidget *parent)
{
    layout->addWidget(gamePageLabel(text, 18, 700, QStringLiteral("#1F2329"), parent));
    layout->addSpacing(10);
}

QLabel *gamePagePill(const QString &text, bool outlined, QWidget *parent)
{
    auto *pill = gamePageLabel(text, outlined ? 14 : 11, 400, QStringLiteral("#3C424A"), parent);
    pill->setStyleSheet(outlined ? QStringLiteral("color:#3C424A;font-size:14px;border:1px solid #C9CED6;"
                                                  "border-radius:15px;padding:4px 12px;background:white;")
                                 : QStringLiteral("color:#4A5058;font-size:11px;background:#ECEEF1;"
                                                  "border-radius:9px;padding:3px 9px;"));
    return pill;
}

// The version text: the main version's name, else the game's version.
QString gamePageVersionText(const LauncherGame &game)
{
    return game.mainVersion() ? game.mainVersion()->name() : game.version();
}

// Texts in first-insertion order without duplicates.
QStringList gamePageTags(const LauncherGame &game, const AppStrings &texts, const QString &language)
{
    QStringList tags;
    const auto add = [&tags](const QString &tag) {
        if (!tags.contains(tag))
            tags.append(tag);
    };
    for (const LauncherGameCategory &category : game.categories())
        add(category.localizedName(language));
    add(texts.gameStatus(game.status()));
    add(QStringLiteral("v") + gamePageVersionText(game));
    return tags;
}

QWidget *gamePageInlineStat(ShellIcon icon, const QString &text, const QColor &iconColour, QWidget *parent)
{
    auto *stat = new QWidget(parent);
    auto *row = new QHBoxLayout(stat);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *glyph = new QLabel(stat);
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        shell_chrome::paintIcon(p, QRectF(0, 0, 16, 16), icon, iconColour);
    }
    glyph->setPixmap(pixmap);
    row->addWidget(glyph);
    row->addWidget(gamePageLabel(text, 13, 600, QStringLiteral("#3C424A"), stat));
    return stat;
}

QWidget *gamePageFlow(const QList<QWidget *> &items, int spacing, QWidget *parent)
{
    // A plain left-aligned run; the items are few and short.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *item : items) {
        item->setParent(row);
        layout->addWidget(item);
    }
    layout->addStretch(1);
    return row;
}

} // namespace

namespace game_page_gestures {

bool flingCloses(std::optional<double> velocity)
{
    return velocity.value_or(0.0) > 650.0;
}

bool wheelCloses(double horizontalDelta)
{
    return horizontalDelta > 90.0;
}

} // namespace game_page_gestures

GamePage::GamePage(SessionController &session, LauncherGamePtr game, NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_game(std::move(game))
    , m_shown(m_game)
    , m_images(images)
{
    setObjectName(QStringLiteral("game_detail_page"));
    setStyleSheet(QStringLiteral("#game_detail_page{background:#F1F2F2;}"));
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

void GamePage::setLocalScreenshots(ScreenshotGalleryController *gallery, std::function<void(LauncherGamePtr)> onOpen)
{
    disconnect(m_galleryConnection);
    m_gallery = gallery;
    m_onOpenScreenshots = std::move(onOpen);
    if (gallery)
        m_galleryConnection = connect(gallery, &Controller::changed, this, &GamePage::updateLocalScreenshots);
    updateLocalScreenshots();
}

void GamePage::updateLocalScreenshots()
{
    if (!m_localShotsCard || !m_shown)
        return;
    const QList<GameScreenshot> shots = m_desktop && m_gallery
                                            ? m_gallery->screenshotsForGame(m_shown->id(), m_shown->title())
                                            : QList<GameScreenshot>();
    if (shots.isEmpty()) {
        m_localShotsCard->hide();
        return;
    }
    if (!m_localShots) {
        auto *inner = static_cast<QVBoxLayout *>(m_localShotsCard->layout());
        m_localShots = new GameScreenshotPreview(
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

bool GamePage::handleWheel(QObject *target, const QWheelEvent *event)
{
    // Qt counts a scroll toward the right as a negative delta.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    if (!game_page_gestures::wheelCloses(-double(delta.x())))
        return false;
    // A strip that scrolls sideways takes the scroll for itself; the page stays.
    for (auto *widget = qobject_cast<QWidget *>(target); widget && widget != this; widget = widget->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
            if (area->horizontalScrollBar()->maximum() > 0)
                return false;
    }
    return true;
}

bool GamePage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && m_scroll && watched == m_scroll->viewport()) {
        applyWidthRules(); // the width rules follow the room the blocks get
        return false;
    }
    if (type != QEvent::Wheel && type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || !isVisible() || (target != this && !isAncestorOf(target)) || m_openDialog)
        return false;
    if (type == QEvent::Wheel) {
        // An ignored wheel event travels up to the parents and passes here again: judge it once.
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel == m_lastWheel && wheel->timestamp() == m_lastWheelTimestamp)
            return false;
        m_lastWheel = wheel;
        m_lastWheelTimestamp = wheel->timestamp();
        if (handleWheel(target, wheel))
            QTimer::singleShot(0, this, [this] { emit backRequested(); });
        return false;
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF at = mouse->globalPosition();
    const qint64 now = qint64(mouse->timestamp());
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragHorizontal = false;
            m_dragStart = at;
            m_dragSamples = {{at, now}};
        }
        return false;
    }
    if (!m_dragging)
        return false;
    if (type == QEvent::MouseMove) {
        const QPointF moved = at - m_dragStart;
        // The drag counts as horizontal once it has gone further sideways than down.
        if (!m_dragHorizontal && std::abs(moved.x()) > 18 && std::abs(moved.x()) > std::abs(moved.y()))
            m_dragHorizontal = true;
        m_dragSamples.append({at, now});
        while (m_dragSamples.size() > 2 && now - m_dragSamples.first().ms > 100)
            m_dragSamples.removeFirst();
        return false;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    m_dragging = false;
    std::optional<double> velocity;
    if (m_dragHorizontal && m_dragSamples.size() >= 2) {
        const DragSample &first = m_dragSamples.first();
        const qint64 span = std::max<qint64>(1, now - first.ms);
        velocity = (at.x() - first.at.x()) * 1000.0 / double(span);
    }
    if (m_dragHorizontal && game_page_gestures::flingCloses(velocity))
        QTimer::singleShot(0, this, [this] { emit backRequested(); });
    return false;
}

void GamePage::showSnack(const QString &text)
{
    m_snack->showFor(text, 4000);
}

void GamePage::openCreatorPage(const QUrl &url)
{
    // The address carries the access token: it is opened, never shown or logged.
    if (!platform::urlOpener().openExternal(url))
        showSnack(m_session.strings().technicalProblems());
}

void GamePage::rebuildContent()
{
    const AppStrings texts = m_session.strings();
    const QString language = m_session.languageCode();
    const LauncherGame &game = *m_shown;

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("game_detail_content"));
    content->setStyleSheet(QStringLiteral("#game_detail_content{background:#F1F2F2;}"));
    auto *column = new QVBoxLayout(content);
    // The shell's page frame: desktop margins, or none at the sides of the narrow form.
    if (m_desktop)
        column->setContentsMargins(28, 28, 28, 36);
    else
        column->setContentsMargins(0, 12, 0, 10);
    column->setSpacing(10);

    // Back link.
    auto *back = new QPushButton(QStringLiteral("‹  ") + texts.goBack(), content);
    back->setObjectName(QStringLiteral("game_back_link"));
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(QStringLiteral("QPushButton{color:#7A7F87;font-size:16px;border:none;text-align:left;}"));
    connect(back, &QPushButton::clicked, this, &GamePage::backRequested);
    back->setVisible(m_desktop);
    m_backLink = back;
    column->addWidget(back, 0, Qt::AlignLeft);

    // Head: icon, information, actions.
    {
        QVBoxLayout *inner = nullptr;
        QFrame *card = gamePageBlock(content, &inner);
        auto *identity = new QWidget(card);
        identity->setObjectName(QStringLiteral("mobile_game_identity_row"));
        m_identityRow = identity;
        auto *row = new QHBoxLayout(identity);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(m_desktop ? 20 : 14);
        auto *icon = new GameNetworkImage(m_images, identity);
        icon->setObjectName(QStringLiteral("mobile_game_icon"));
        icon->setFixedSize(150, 150); // the narrow side follows the width (applyWidthRules)
        m_icon = icon;
        icon->setRadius(10);
        icon->setBorder(2);
        icon->setSource(game.iconUrl().value_or(QString()).isEmpty() ? game.iconThumbnailUrl().value_or(QString())
                                                                     : *game.iconUrl());
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *info = new QVBoxLayout;
        info->setSpacing(7);
        auto *title = gamePageLabel(game.title(), m_desktop ? 30 : 20, 800, QStringLiteral("#1F2329"), identity);
        title->setObjectName(QStringLiteral("game_title"));
        title->setWordWrap(true);
        info->addWidget(title);
        QList<QWidget *> chips;
        chips << gamePagePill(game.published() ? texts.gameStatus(game.status()) : texts.gameStatus(game.status()),
                              false, nullptr);
        chips << gamePagePill(QStringLiteral("v") + gamePageVersionText(game), false, nullptr);
        if (!game.categories().isEmpty()) {
            const QString category = game.categories().first().localizedName(language);
            if (!category.isEmpty())
                chips << gamePagePill(category, false, nullptr);
        }
        info->addWidget(gamePageFlow(chips, 6, identity));
        if (!m_desktop) {
            // Narrow form: the favourites and the players online inline.
            auto *counters = new QWidget(identity);
            counters->setObjectName(QStringLiteral("game_inline_stats"));
            auto *line = new QHBoxLayout(counters);
            line->setContentsMargins(0, 2, 0, 0);
            line->setSpacing(12);
            line->addWidget(
                gamePageInlineStat(ShellIcon::star, QString::number(game.favorites()), QColor(0xFFFFB300), counters));
            line->addWidget(gamePageInlineStat(ShellIcon::gamepad, texts.onlinePlayersCount(game.onlinePlayers()),
                                               QColor(0xFF6B7079), counters));
            line->addStretch(1);
            info->addWidget(counters);
        }
        const QString small = game.localizedSmallDescription(language).trimmed();
        if (!small.isEmpty()) {
            auto *smallLabel = gamePageLabel(small, m_desktop ? 15 : 13, 400, QStringLiteral("#6B7079"), identity);
            smallLabel->setObjectName(QStringLiteral("game_small_description"));
            smallLabel->setWordWrap(true);
            smallLabel->setMaximumHeight(smallLabel->fontMetrics().lineSpacing() * (m_desktop ? 10 : 6) + 4);
            info->addSpacing(2);
            info->addWidget(smallLabel);
        }
        info->addStretch(1);
        row->addLayout(info, 1);
        inner->addWidget(identity);
        inner->addSpacing(16);

        auto *actions = new QWidget(card);
        actions->setObjectName(QStringLiteral("mobile_game_actions"));
        // Desktop: one run of buttons as wide as their labels. Narrow: Play and
        // favourite sharing a row, Controls and Edit sharing a second one.
        auto *rows = new QVBoxLayout(actions);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(10);
        auto *firstRow = new QHBoxLayout;
        firstRow->setSpacing(10);
        rows->addLayout(firstRow);
        QHBoxLayout *secondRow = firstRow;
        m_editRow = nullptr;
        if (!m_desktop) {
            m_editRow = new QWidget(actions);
            m_editRow->setObjectName(QStringLiteral("game_edit_row"));
            secondRow = new QHBoxLayout(m_editRow);
            secondRow->setContentsMargins(0, 0, 0, 0);
            secondRow->setSpacing(10);
            rows->addWidget(m_editRow);
        }
        const auto makeButton = [&](QHBoxLayout *line, const char *key, QRgb colour, const QString &label,
                                    GameActionButton::Glyph glyph) {
            auto *button = new GameActionButton(QColor(colour), line == firstRow ? actions : line->parentWidget());
            button->setObjectName(QLatin1String(key));
            button->setText(label);
            button->setGlyph(glyph);
            button->setCompact(!m_desktop);
            line->addWidget(button, m_desktop ? 0 : 1);
            return button;
        };
        m_play = makeButton(firstRow, "mobile_game_play", 0xFF11D524, texts.play(), GameActionButton::Glyph::play);
        m_favorite =
            makeButton(firstRow, "mobile_game_favorite", 0xFFFF73BB, texts.favorites(), GameActionButton::Glyph::heart);
        m_manage = makeButton(secondRow, "mobile_game_manage", 0xFF3478F6, texts.controls(),
                              GameActionButton::Glyph::settings);
        m_edit = makeButton(secondRow, "mobile_game_edit", 0xFFFF9F0A, m_desktop ? texts.editGameInfo() : texts.edit(),
                            GameActionButton::Glyph::edit);
        if (m_desktop)
            firstRow->addStretch(1);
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
        connect(m_edit, &QPushButton::clicked, this,
                [this] { openCreatorPage(m_session.creatorGameEditUri(*m_shown)); });
        inner->addWidget(actions);
        column->addWidget(card);
    }

    // Figures.
    {
        QVBoxLayout *inner = nullptr;
        QFrame *card = gamePageBlock(content, &inner);
        m_statsCard = card;
        m_figures.clear();
        m_figureRules.clear();
        auto *grid = new QGridLayout;
        grid->setSpacing(0);
        inner->addLayout(grid);
        const QString created =
            game.firstPublishDate() ? game_version_choice::formatDate(*game.firstPublishDate()) : QStringLiteral("—");
        const QList<std::tuple<QString, QString, QString>> figures{
            {QStringLiteral("game_stat_favorites"), QString::number(game.favorites()), texts.favorites()},
            {QStringLiteral("game_stat_online"), QString::number(game.onlinePlayers()), texts.online()},
            {QStringLiteral("game_stat_visits"), QString::number(game.visits()), texts.visits()},
            {QStringLiteral("game_stat_created"), created, texts.created()},
        };
        for (int i = 0; i < figures.size(); ++i) {
            if (i > 0) {
                auto *rule = new QFrame(card);
                rule->setFixedSize(1, 42);
                rule->setStyleSheet(QStringLiteral("background:#E1E4E8;"));
                m_figureRules << rule;
            }
            auto *figure = new QWidget(card);
            figure->setObjectName(std::get<0>(figures[i]));
            auto *stack = new QVBoxLayout(figure);
            stack->setSpacing(2);
            auto *value = gamePageLabel(std::get<1>(figures[i]), 16, 700, QStringLiteral("#1F2329"), figure);
            value->setObjectName(QStringLiteral("value"));
            stack->addWidget(value, 0, Qt::AlignHCenter);
            stack->addWidget(gamePageLabel(std::get<2>(figures[i]), 13, 400, QStringLiteral("#9AA0A8"), figure), 0,
                             Qt::AlignHCenter);
            m_figures << figure;
        }
        // The rule between the two rows of the narrow arrangement.
        auto *across = new QFrame(card);
        across->setFixedHeight(1);
        across->setStyleSheet(QStringLiteral("background:#E1E4E8;"));
        m_figureRules << across;
        column->addWidget(card);
    }

    // Description and tags.
    {
        QVBoxLayout *inner = nullptr;
        QFrame *card = gamePageBlock(content, &inner);
        addGamePageTitle(inner, texts.gameDescription(), card);
        auto *full = gamePageLabel(game.localizedFullDescription(language), 14, 400, QStringLiteral("#5F646C"), card);
        full->setObjectName(QStringLiteral("game_full_description"));
        full->setWordWrap(true);
        full->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inner->addWidget(full);
        inner->addSpacing(14);
        QList<QWidget *> tags;
        for (const QString &tag : gamePageTags(game, texts, language))
            tags << gamePagePill(tag, true, nullptr);
        auto *tagRow = gamePageFlow(tags, 7, card);
        tagRow->setObjectName(QStringLiteral("game_tags"));
        inner->addWidget(tagRow);
        column->addWidget(card);
    }

    // The player's own screenshots of this game (desktop; filled by updateLocalScreenshots).
    {
        QVBoxLayout *inner = nullptr;
        m_localShotsCard = gamePageBlock(content, &inner);
        m_localShotsCard->setObjectName(QStringLiteral("game_local_screenshots_card"));
        m_localShotsCard->setStyleSheet(
            QStringLiteral("#game_local_screenshots_card{background:white;border-radius:8px;}"));
        m_localShots = nullptr;
        m_localShotsCard->hide();
        column->addWidget(m_localShotsCard);
    }

    // Published screenshots.
    if (!game.screenshots().isEmpty()) {
        QVBoxLayout *inner = nullptr;
        QFrame *card = gamePageBlock(content, &inner);
        auto *strip = new QScrollArea(card);
        strip->setObjectName(QStringLiteral("game_screenshots_strip"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setFixedHeight(190 + 14);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *tiles = new QWidget(strip);
        auto *row = new QHBoxLayout(tiles);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (const LauncherGameImage &image : game.screenshots()) {
            auto *tile = new GameNetworkImage(m_images, tiles);
            tile->setFixedSize(190 * 16 / 9, 190);
            tile->setRadius(8);
            tile->setSource(image.originalUrl().isEmpty() ? image.thumbnailUrl() : image.originalUrl());
            row->addWidget(tile);
        }
        strip->setWidget(tiles);
        inner->addWidget(strip);
        column->addWidget(card);
    }

    // Latest version and developer.
    {
        auto *pair = new QWidget(content);
        m_versionPair = pair;
        auto *row = new QBoxLayout(QBoxLayout::LeftToRight, pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(26);
        QVBoxLayout *inner = nullptr;
        QFrame *versionCard = gamePageBlock(pair, &inner);
        addGamePageTitle(inner, texts.latestVersion(gamePageVersionText(game)), versionCard);
        inner->addWidget(gamePageLabel(texts.changes(), 12, 400, QStringLiteral("#9AA0A8"), versionCard));
        inner->addSpacing(5);
        const bool hasChanges = game.mainVersion() && !game.mainVersion()->description().isEmpty();
        auto *changes = gamePageLabel(hasChanges ? game.mainVersion()->description()
                                                 : texts.statusLine(texts.gameStatus(game.status())),
                                      14, 400, QStringLiteral("#3C424A"), versionCard);
        changes->setWordWrap(true);
        inner->addWidget(changes);
        inner->addSpacing(10);
        auto *gameId = gamePageLabel(texts.gameId() + QStringLiteral(": ") + game.id(), 13, 400,
                                     QStringLiteral("#5F646C"), versionCard);
        gameId->setObjectName(QStringLiteral("game_id_line"));
        gameId->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inner->addWidget(gameId);
        if (game.mainVersion() && !game.mainVersion()->coreVersion().value_or(QString()).trimmed().isEmpty()) {
            inner->addSpacing(4);
            inner->addWidget(
                gamePageLabel(texts.gameCoreVersion() + QStringLiteral(": ") + *game.mainVersion()->coreVersion(), 13,
                              400, QStringLiteral("#5F646C"), versionCard));
        }
        const std::optional<QDateTime> versionDate =
            game.mainVersion() && game.mainVersion()->date() ? game.mainVersion()->date() : game.firstPublishDate();
        if (versionDate) {
            inner->addSpacing(10);
            inner->addWidget(gamePageLabel(game_version_choice::formatDate(*versionDate), 13, 400,
                                           QStringLiteral("#5F646C"), versionCard));
        }
        inner->addStretch(1);
        row->addWidget(versionCard, 1, Qt::AlignTop);

        QFrame *developerCard = gamePageBlock(pair, &inner);
        m_developerCard = developerCard;
        addGamePageTitle(inner, texts.moderationDeveloperDetails(), developerCard);
        auto *box = new QFrame(developerCard);
        box->setObjectName(QStringLiteral("game_developer_box"));
        box->setFixedHeight(70);
        box->setStyleSheet(QStringLiteral("#game_developer_box{border:1px solid #E1E4E8;border-radius:10px;}"));
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(10, 10, 10, 10);
        boxRow->setSpacing(14);
        const QString name = game.creatorInfo() ? game.creatorInfo()->login() : QStringLiteral("Velmoro Team");
        auto *avatar = new GameNetworkImage(m_images, box);
        avatar->setObjectName(QStringLiteral("game_developer_avatar"));
        avatar->setFixedSize(50, 50);
        avatar->setRadius(10);
        avatar->setFallback(GameNetworkImage::Fallback::avatarLetter, initialOf(name), QColor(0xFFFFB43A));
        if (game.creatorInfo() && game.creatorInfo()->avatarUrl())
            avatar->setSource(*game.creatorInfo()->avatarUrl());
        boxRow->addWidget(avatar);
        auto *names = new QVBoxLayout;
        auto *login = gamePageLabel(name, 17, 400, QStringLiteral("#1F2329"), box);
        login->setObjectName(QStringLiteral("game_developer_name"));
        names->addWidget(login);
        const QString realName = game.creatorInfo() ? game.creatorInfo()->realName().value_or(QString()) : QString();
        if (!realName.isEmpty())
            names->addWidget(gamePageLabel(realName, 13, 400, QStringLiteral("#8A9098"), box));
        boxRow->addLayout(names, 1);
        inner->addWidget(box);
        row->addWidget(developerCard, 0, Qt::AlignTop);
        column->addWidget(pair);
    }

    // Running servers.
    if (!game.servers().isEmpty()) {
        QVBoxLayout *inner = nullptr;
        QFrame *card = gamePageBlock(content, &inner);
        card->setObjectName(QStringLiteral("game_servers_block"));
        card->setStyleSheet(QStringLiteral("#game_servers_block{background:white;border-radius:8px;}"));
        addGamePageTitle(inner, texts.runningServers(), card);
        for (const auto &entry : game.servers()) {
            const LauncherGameServer &server = entry.second;
            auto *rowBox = new QFrame(card);
            rowBox->setObjectName(QStringLiteral("game_server_row"));
            rowBox->setStyleSheet(QStringLiteral("#game_server_row{background:#F1F2F4;border-radius:10px;}"));
            auto *rowLayout = new QVBoxLayout(rowBox);
            rowLayout->setContentsMargins(10, 10, 10, 10);
            rowLayout->addWidget(
                gamePageLabel(texts.serverNumber(server.id()), 14, 700, QStringLiteral("#1F2329"), rowBox));
            rowLayout->addWidget(gamePageLabel(texts.serverOnline(server.onlinePlayers(), server.slotCount()), 13, 400,
                                               QStringLiteral("#3C424A"), rowBox));
            if (const auto endpoint = server.endpoint())
                rowLayout->addWidget(gamePageLabel(*endpoint, 11, 400, QStringLiteral("#8A9098"), rowBox));
            inner->addWidget(rowBox);
            inner->addSpacing(8);
        }
        column->addWidget(card);
    }
    column->addStretch(1);

    const int keepScroll = m_content ? m_scroll->verticalScrollBar()->value() : 0;
    m_scroll->setWidget(content); // deletes the previous content
    m_content = content;
    m_scroll->verticalScrollBar()->setValue(keepScroll);
    applyWidthRules();
    updateFromState();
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
    const bool anyLaunch = m_session.launchingGameId().has_value();
    const bool thisLaunch = m_session.isLaunchingGame(m_shown->id());
    const bool favorite = m_session.isFavoriteGame(m_shown->id());
    const bool mayEdit = m_session.canEditGameInfo(*m_shown);
    for (GameActionButton *button : {m_play, m_favorite, m_manage, m_edit})
        button->setEnabled(!anyLaunch);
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
