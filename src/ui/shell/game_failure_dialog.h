#pragma once
// The dialog a failed game run opens: a red error mark over the title, the
// diagnosis as selectable text the player can copy, the log folder button when
// the run left a log, and Close. A press beside it closes it too.

#include "core/l10n/launcher_localizations.h"
#include "ui/widgets/launcher_layer.h"

#include <functional>
#include <optional>

namespace velmoro {

class GameFailureDialog final : public LauncherLayer {
    Q_OBJECT
public:
    // `folderFailed` runs when the log's folder cannot be opened; the dialog stays open.
    GameFailureDialog(const AppStrings &texts, const QString &failure, const std::optional<QString> &logPath,
                      std::function<void()> folderFailed, QWidget *context);
};

} // namespace velmoro
