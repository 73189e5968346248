#pragma once
// The actions of a message as a bottom sheet: a launcher layer whose card
// sits at the bottom of the screen with one entry a row. A tap on the scrim,
// or Escape, dismisses it; Enter or Space chooses the focused entry.
//
//   const std::optional<QString> key = co_await chooseMessageAction(panel, entries);

#include "ui/theme/messenger_icons.h"
#include "ui/widgets/launcher_layer.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmoro {

struct MessengerActionEntry {
    QString key;
    QString label;
    messenger_view::Glyph glyph;
    bool danger = false;
};

class MessengerActionSheet final : public LauncherLayer {
    Q_OBJECT
public:
    // A layer over the screen of `context`.
    MessengerActionSheet(const QList<MessengerActionEntry> &entries, QWidget *context);

    // The entry chosen; none while open or once dismissed.
    std::optional<QString> chosenKey() const { return m_chosen; }

protected:
    void placeContent() override;

private:
    std::optional<QString> m_chosen;
};

// Shows a sheet over the screen of `context` and resumes once it is finished,
// with the chosen key, or once it is dismissed or destroyed, with none.
QCoro::Task<std::optional<QString>> chooseMessageAction(QWidget *context, QList<MessengerActionEntry> entries);

} // namespace velmoro
