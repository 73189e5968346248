#pragma once
// The notice of a game that could not start, over the shell beneath the
// window's title bar: a red error icon, the title, the diagnosis as text the
// player can select and copy, the log folder's button when there is a log,
// and Close. A press beside the card closes it too.

#include "core/l10n/launcher_localizations.h"
#include "ui/widgets/launcher_layer.h"

#include <functional>
#include <optional>

namespace velmoro {

class GameFailureLayer final : public LauncherLayer {
    Q_OBJECT
public:
    // `openFolder` gets the log file's folder; the layer stays open meanwhile.
    GameFailureLayer(QWidget *host, const AppStrings &texts, const QString &details,
                     const std::optional<QString> &logPath, std::function<void(const QString &folder)> openFolder);
    QWidget *card() const { return m_card; }

protected:
    void placeContent() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_card;
};

} // namespace velmoro
