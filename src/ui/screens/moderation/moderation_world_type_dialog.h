#pragma once
// Asks the reviewer for the world type of a review launch. Unlike the play
// flow's dialog it offers every allowed type as the server listed them,
// preselects none, and a tap on a row is the choice. Cancel, Escape or a
// press beside the dialog closes it without a type.

#include "core/l10n/launcher_localizations.h"
#include "ui/widgets/launcher_layer.h"

#include <QStringList>

#include <optional>

namespace velmoro {

class ModerationWorldTypeDialog : public LauncherLayer {
    Q_OBJECT
public:
    // A layer over the screen of `context`.
    ModerationWorldTypeDialog(const AppStrings &texts, const QStringList &allowedWorldTypes, QWidget *context);

    const QStringList &offeredTypes() const { return m_offered; }
    // The tapped type; none when the dialog closed otherwise.
    const std::optional<QString> &chosenType() const { return m_chosen; }
    void choose(const QString &type);

private:
    QStringList m_offered;
    std::optional<QString> m_chosen;
};

} // namespace velmoro
