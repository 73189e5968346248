/*
 * Builds a column of buttons on a launcher layer's card, places that card at the bottom edge, and
 * gives the tapped entry back as a key. chooseMessageAction opens the layer and suspends until it
 * finishes; a button's click stores its key before it accepts the layer, so the resumed coroutine
 * finds the choice in place. A layer finished without a click leaves the key unset.
 */
#include "ui/screens/messenger/messenger_action_sheet.h"

#include "ui/theme/launcher_theme.h"

#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoro {

namespace {

constexpr int kSheetMaxWidth = 640;
constexpr int kSheetEntryHeight = 48;
constexpr int kSheetRadius = 16;

} // namespace

MessengerActionSheet::MessengerActionSheet(const QList<MessengerActionEntry> &entries, QWidget *context)
    : LauncherLayer(context)
{
    setObjectName(QStringLiteral("messenger_message_actions"));
    setScrimColour(QColor::fromRgba(theme::messengerSheetScrim));
    setCardSurface(theme::messengerSheetSurface, kSheetRadius);
    QWidget *panel = card();
    panel->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; border: none; padding: 0 20px; font-size: 15px;"
                       " color: %1; background: transparent; }"
                       "QPushButton:hover, QPushButton:focus { background: %2; }"
                       "QPushButton[danger=\"true\"] { color: %3; }")
            .arg(QColor(theme::messengerText).name(), QColor(theme::messengerSheetEntryHover).name(),
                 QColor(theme::messengerDanger).name()));
    auto *column = new QVBoxLayout(panel);
    // The card reaches past the bottom edge by its radius, so only its top corners show rounded.
    column->setContentsMargins(0, 10, 0, 10 + kSheetRadius);
    column->setSpacing(0);
    for (const MessengerActionEntry &entry : entries) {
        auto *button = new QPushButton(entry.label, panel);
        button->setObjectName(QStringLiteral("messenger_message_action_") + entry.key);
        // Set before the button is first shown, since the style sheet's danger selector is matched
        // when the button is polished.
        button->setProperty("danger", entry.danger);
        button->setIcon(messenger_view::glyphIcon(
            entry.glyph, QColor(entry.danger ? theme::messengerDanger : theme::messengerSheetIcon)));
        button->setIconSize(QSize(20, 20));
        button->setFixedHeight(kSheetEntryHeight);
        button->setCursor(Qt::PointingHandCursor);
        // Enter chooses the focused entry, as Space does.
        button->setAutoDefault(true);
        // The key is copied into the handler because the entries belong to the caller. It is
        // stored before accept(), which ends the wait that reads it.
        connect(button, &QPushButton::clicked, this, [this, key = entry.key] {
            m_chosen = key;
            accept();
        });
        column->addWidget(button);
    }
}

void MessengerActionSheet::placeContent()
{
    QWidget *panel = card();
    const int width = std::min(kSheetMaxWidth, this->width());
    // Three entries hint at 10 + 3 * 48 + 26 = 180, so 164 stay visible; on a layer 600 high the
    // card runs from 436 to 616.
    const int height = std::min(this->height(), panel->layout()->sizeHint().height() - kSheetRadius);
    panel->setGeometry((this->width() - width) / 2, this->height() - height, width, height + kSheetRadius);
}

QCoro::Task<std::optional<QString>> chooseMessageAction(QWidget *context, QList<MessengerActionEntry> entries)
{
    if (!context)
        co_return std::nullopt;
    // Guarded, as the layer can be destroyed with its context while this coroutine is suspended.
    const QPointer<MessengerActionSheet> sheet = new MessengerActionSheet(entries, context);
    co_await layer::openAndWait(sheet);
    if (!sheet)
        co_return std::nullopt; // gone with its host
    co_return sheet->chosenKey();
}

} // namespace velmoro
