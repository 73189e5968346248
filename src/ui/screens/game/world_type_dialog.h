#pragma once
// Asks for the type of a new world when the chosen version has no prepared map.
// A press beside it does not close it: only Cancel, Escape or "Create world".

#include "core/l10n/launcher_localizations.h"
#include "ui/widgets/launcher_layer.h"

#include <QStringList>

#include <optional>

namespace velmoro {

class WorldTypeDialog : public LauncherLayer {
    Q_OBJECT
public:
    // A layer over the screen of `context`.
    WorldTypeDialog(const AppStrings &texts, const QStringList &allowedWorldTypes, QWidget *context);

    const QStringList &offeredTypes() const { return m_offered; }
    const QString &selectedType() const { return m_selected; }
    void selectType(const QString &type);
    // The selected type once "Create world" was pressed; none after Cancel.
    std::optional<QString> chosenType() const;

private:
    QStringList m_offered;
    QString m_selected;
};

} // namespace velmoro
