#pragma once
// The responsive grid of game cards shared by the home page and the catalogue.
// The grid is as tall as all its rows, but only the rows in (or one row around)
// the visible part of the enclosing scroll area hold card widgets: the rest is
// arithmetic. Cards are kept by game id across updates and recycled through a
// small pool, so a refresh of a long list touches only what is on screen.

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_game.h"

#include <QAbstractButton>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QAbstractScrollArea;
class QLabel;
class QPainter;

namespace velmoro {

class NetworkImageCache;

struct PublicationStatus {
    QRgb background;
    QRgb text;
    QString label;
};
PublicationStatus gamePublicationStatus(const AppStrings &strings, const LauncherGame &game);

// Follows the part of a widget that the enclosing scroll area shows: calls
// `changed` when the area scrolls or its viewport is resized. Without a scroll
// area the whole widget counts as visible.
class VisiblePartWatch : public QObject {
    Q_OBJECT
public:
    VisiblePartWatch(QWidget *watched, std::function<void()> changed, QObject *parent = nullptr);
    // The visible part in the watched widget's coordinates (may be empty).
    QRect visiblePart();
    QAbstractScrollArea *scrollArea();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();

    QWidget *m_watched;
    std::function<void()> m_changed;
    QPointer<QAbstractScrollArea> m_scroll;
};

class GameCard : public QAbstractButton {
    Q_OBJECT
public:
    GameCard(QWidget *parent = nullptr);
    void setGame(LauncherGamePtr game, bool showBadge, const PublicationStatus &status);
    void setImageCache(NetworkImageCache *images) { m_images = images; }
    const LauncherGamePtr &game() const { return m_game; }
    bool showsBadge() const { return m_showBadge; }
    QString badgeLabel() const { return m_status.label; }
    // The card's place in the grid's list.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    void clearGame();

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;

signals:
    void moveRequested(int fromIndex, int key);

private:
    // Redraws the cached square when its picture, size or game changed.
    void updateCover(double side);
    void paintStatusBadge(QPainter &painter, double side) const;
    void paintTitleAndCounters(QPainter &painter, double side) const;

    LauncherGamePtr m_game;
    bool m_showBadge = false;
    PublicationStatus m_status{};
    NetworkImageCache *m_images = nullptr;
    int m_index = -1;
    QPixmap m_cover;
    QString m_coverKey;
};

class GamesGrid : public QWidget {
    Q_OBJECT
public:
    explicit GamesGrid(QWidget *parent = nullptr);
    void setGames(const QList<LauncherGamePtr> &games, const AppStrings &strings, bool showBadges);
    void setDesktop(bool desktop);
    void setImageCache(NetworkImageCache *images);
    // An empty list shows a spinner while loading, else the empty card.
    void setEmptyState(bool loading, const QString &title, const QString &hint);
    int columns() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The height comes from heightForWidth(): a minimum taken at one width would
    // stay cached in the layout and hold the page too tall at another.
    QSize minimumSizeHint() const override { return {0, 0}; }

    const QList<LauncherGamePtr> &games() const { return m_games; }
    // The card of a game while its row is in view, else null.
    GameCard *cardFor(const QString &gameId) const { return m_live.value(gameId); }
    // The cards that exist now (in view, one row around it, or holding focus).
    QList<GameCard *> liveCards() const { return m_live.values(); }
    // Where the card of the game at `index` sits, in the grid's coordinates.
    QRect cardRect(int index) const;
    // Scrolls the enclosing area to the game at `index` and returns its card.
    GameCard *revealCard(int index);

signals:
    void openGame(LauncherGamePtr game);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Metrics {
        int columns;
        double left;
        double cell;
        double cellHeight;
    };
    Metrics metrics(int width) const;
    void placeCards();
    void placeCardsOnce();
    std::pair<int, int> rowsInView(const Metrics &m);
    GameCard *keepFocusedCard(QHash<QString, GameCard *> &old, int &focusedIndex) const;
    void placeRange(int first, int last, QHash<QString, GameCard *> &old, int focusedIndex, GameCard *focused);
    void placeCard(int index, GameCard *card);
    double innerWidth(int width) const;
    GameCard *takeSpareCard();
    void retireCard(GameCard *card);
    void moveFocusFrom(int index, int key);
    void fillCard(GameCard *card, int index);

    QList<LauncherGamePtr> m_games;
    std::optional<AppStrings> m_strings;
    bool m_showBadges = false;
    QHash<QString, GameCard *> m_live;
    QList<GameCard *> m_spare;
    VisiblePartWatch m_watch;
    NetworkImageCache *m_images = nullptr;
    bool m_desktop = true;
    bool m_loading = false;
    bool m_placing = false;
    bool m_placeAgain = false;
    QWidget *m_empty;
    QLabel *m_emptyTitle;
    QLabel *m_emptyHint;
};

} // namespace velmoro
