#pragma once
// The responsive grid of game cards shared by the home page and the catalogue.
// Cards are kept by game id across updates; the grid is as tall as its rows.

#include "core/models/launcher_game.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;

namespace velmoro {

class AppStrings;
class NetworkImageCache;

struct PublicationStatus {
    QRgb background;
    QRgb text;
    QString label;
};
PublicationStatus gamePublicationStatus(const AppStrings &strings, const LauncherGame &game);

class GameCard : public QAbstractButton {
    Q_OBJECT
public:
    GameCard(QWidget *parent = nullptr);
    void setGame(LauncherGamePtr game, bool showBadge, const PublicationStatus &status);
    void setImageCache(NetworkImageCache *images) { m_images = images; }
    const LauncherGamePtr &game() const { return m_game; }
    bool showsBadge() const { return m_showBadge; }
    QString badgeLabel() const { return m_status.label; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    LauncherGamePtr m_game;
    bool m_showBadge = false;
    PublicationStatus m_status{};
    NetworkImageCache *m_images = nullptr;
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
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

signals:
    void openGame(LauncherGamePtr game);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void placeCards();
    double innerWidth(int width) const;

    QList<GameCard *> m_cards;
    NetworkImageCache *m_images = nullptr;
    bool m_desktop = true;
    bool m_loading = false;
    QWidget *m_empty;
    QLabel *m_emptyTitle;
    QLabel *m_emptyHint;
};

} // namespace velmoro
