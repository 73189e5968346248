#pragma once
// Asks for the type of a new world when the chosen version has no prepared map.

#include "core/l10n/launcher_localizations.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QAbstractButton;

namespace velmoro {

class WorldTypeDialog : public QDialog {
    Q_OBJECT
public:
    WorldTypeDialog(const AppStrings &texts, const QStringList &allowedWorldTypes, QWidget *parent = nullptr);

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
