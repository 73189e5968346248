#pragma once
// The screenshots section: the local screenshots grouped by game, a game
// filter, a refresh button and a grid of tiles that open the viewer. The page
// never loads by itself; the shell refreshes the gallery when it opens it.

#include "core/l10n/launcher_localizations.h"
#include "core/models/game_screenshot.h"
#include "ui/widgets/section_page.h"

#include <QPointer>

#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace velmoro {

class GalleryIconButton;
class ScreenshotGalleryController;
class ScreenshotGalleryCanvas;

class ScreenshotGalleryPage : public ShellSectionPage {
    Q_OBJECT
public:
    ScreenshotGalleryPage(ScreenshotGalleryController *controller, const AppStrings &texts,
                          std::optional<QString> initialGameId, std::optional<QString> initialGameTitle,
                          QWidget *parent = nullptr);

    // A different game from the shell starts its filter afresh; the same one changes nothing.
    void setInitialGame(std::optional<QString> gameId, std::optional<QString> gameTitle);
    void refreshFromSession() override { updateFromState(); }

    // The player's pick in the filter: a group key, or "all-games".
    void pickFilter(const QString &value);
    // The one group shown, or none when all are.
    const std::optional<QString> &shownGroupKey() const { return m_shownKey; }
    bool usesInitialGameFilter() const { return m_useInitialGameFilter; }

private:
    void updateFromState();
    void rebuildFilter();
    void openViewer(const QList<GameScreenshot> &screenshots, int index);
    QHBoxLayout *buildHeader();
    QWidget *buildFilter();
    QWidget *buildErrorBanner();
    QScrollArea *buildGrid();

    QPointer<ScreenshotGalleryController> m_controller;
    AppStrings m_texts;
    std::optional<QString> m_initialGameId;
    std::optional<QString> m_initialGameTitle;
    bool m_useInitialGameFilter = false;
    std::optional<QString> m_selectedGroupKey;
    std::optional<QString> m_shownKey;
    QString m_filterSignature;

    QComboBox *m_filter = nullptr;
    GalleryIconButton *m_refresh = nullptr;
    QWidget *m_errorBanner = nullptr;
    QScrollArea *m_scroll = nullptr;
    ScreenshotGalleryCanvas *m_canvas = nullptr;
};

} // namespace velmoro
