#pragma once
// The full-window screenshot viewer: a dark panel over a dimmed window with
// the game, the file, the picture (pan and zoom 0.5 to 8 times), previous and
// next without wrap-around, the time and a counter. It works on its own copy
// of the list and reads only files the gallery listed.

#include "core/l10n/launcher_localizations.h"
#include "core/models/game_screenshot.h"
#include "ui/widgets/launcher_layer.h"

#include <QList>

#include <QCoro/QCoroTask>

class QHBoxLayout;
class QLabel;

namespace velmoro {

class GalleryIconButton;
class LocalScreenshotImage;

class ScreenshotViewer : public LauncherLayer {
    Q_OBJECT
public:
    // `listed`: the gallery's screenshots; an entry of `screenshots` not among them shows as broken.
    // `context`: the page the viewer is opened from.
    ScreenshotViewer(const AppStrings &texts, QList<GameScreenshot> screenshots, int initialIndex,
                     const QList<GameScreenshot> &listed, QWidget *context);
    ~ScreenshotViewer() override;

    int index() const { return m_index; }
    int count() const { return int(m_screenshots.size()); }
    const QList<GameScreenshot> &screenshots() const { return m_screenshots; }
    LocalScreenshotImage *imageArea() const { return m_image; }

    void next();
    void previous();
    void closeViewer();

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Tab stays inside: the keys belong to the viewer while it is open.
    bool focusNextPrevChild(bool next) override;

private:
    void showIndex(int index);
    QWidget *buildTopBar();
    QHBoxLayout *buildMiddle();
    QWidget *buildBottomBar();

    AppStrings m_texts;
    const QList<GameScreenshot> m_screenshots;
    const QList<GameScreenshot> m_listed;
    int m_index = 0;
    bool m_closed = false;
    QWidget *m_panel = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_counter = nullptr;
    GalleryIconButton *m_previous = nullptr;
    GalleryIconButton *m_next = nullptr;
    LocalScreenshotImage *m_image = nullptr;
};

// Opens the viewer over the context's page at the start index (clamped) and
// completes when it closes. `listed` is what the gallery holds now.
QCoro::Task<> showScreenshotViewer(QWidget *context, const AppStrings &texts, int startIndex,
                                   QList<GameScreenshot> screenshots, QList<GameScreenshot> listed);
// The viewer currently open over a window, if any (for tests and tours).
ScreenshotViewer *openScreenshotViewer(QWidget *window);

} // namespace velmoro
