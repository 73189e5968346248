#pragma once
// Asks the reviewer for the world type of a review launch. Unlike the play
// flow's dialog it offers every allowed type as the server listed them,
// preselects none, and a tap on a row is the choice. Cancel, Escape or a
// press outside the dialog closes it without a type.

#include "core/l10n/launcher_localizations.h"

#include <QDialog>
#include <QStringList>

#include <optional>

namespace velmoro {

class ModerationWorldTypeDialog : public QDialog {
    Q_OBJECT
public:
    ModerationWorldTypeDialog(const AppStrings &texts, const QStringList &allowedWorldTypes, QWidget *parent = nullptr);
    ~ModerationWorldTypeDialog() override;

    const QStringList &offeredTypes() const { return m_offered; }
    // The tapped type; none when the dialog closed otherwise.
    const std::optional<QString> &chosenType() const { return m_chosen; }
    void choose(const QString &type);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_offered;
    std::optional<QString> m_chosen;
};

} // namespace velmoro
