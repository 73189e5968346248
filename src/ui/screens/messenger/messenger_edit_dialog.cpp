/*
 * Shows a stored message in an editable card and passes the changed text to the controller. Each
 * change of the field runs through onTextChanged, which cuts the text, updates the counter and
 * switches Save. Two measures share one limit: visible characters (graphemes), which are cut as
 * they are typed, and UTF-16 units of the trimmed text, which only block saving. The controller is
 * held weakly, so the dialog can outlive it.
 */
#include "ui/screens/messenger/messenger_edit_dialog.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/session_controller.h"
#include "ui/screens/messenger/messenger_view_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoro {

MessengerEditDialog::MessengerEditDialog(SessionController &session, MessengerController &messenger,
                                         MessengerMessage message, QWidget *context)
    : LauncherLayer(context)
    , m_messenger(&messenger)
    , m_message(std::move(message))
{
    const AppStrings texts = session.strings();
    setObjectName(QStringLiteral("messenger_edit_dialog"));
    // A press beside the card would drop what was typed.
    setTapOutsideCloses(false);
    setCardMaximumSize(QSize(460 + 48, 360));
    m_field = new QPlainTextEdit(card());
    m_field->setObjectName(QStringLiteral("messenger_edit_field"));
    m_field->setStyleSheet(layer::fieldStyle(theme::brandBlue));
    theme::setFocusRingOutside(m_field);
    // Tab moves on to the buttons, as in every other field.
    m_field->setTabChangesFocus(true);
    // Between two and five lines tall: with a line spacing of 16 that is 46 to 94 pixels. Longer
    // text scrolls inside the field.
    const int line = m_field->fontMetrics().lineSpacing();
    m_field->setMinimumHeight(2 * line + 14);
    m_field->setMaximumHeight(5 * line + 14);
    m_counter = layer::mutedText(QString(), card());
    m_counter->setObjectName(QStringLiteral("messenger_edit_counter"));
    m_counter->setAlignment(Qt::AlignRight);
    QPushButton *cancel = layer::textButton(texts.cancel(), card());
    m_save = layer::filledButton(texts.save(), card());
    m_save->setObjectName(QStringLiteral("messenger_edit_save"));
    // The disabled colours are spelled out because onTextChanged switches this button as the text
    // grows and shrinks.
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                         " border-radius: 8px; padding: 0 18px; }"
                                         "QPushButton:disabled { background: %3; color: %4; }")
                              .arg(layer::css(theme::brandBlue), layer::css(theme::messengerOnAccent),
                                   layer::css(theme::messengerSaveDisabled),
                                   layer::css(theme::messengerSaveDisabledText)));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &MessengerEditDialog::save);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    auto *column = new QVBoxLayout(card());
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(8);
    column->addWidget(layer::title(texts.edit(), card()));
    column->addWidget(m_field);
    column->addWidget(m_counter);
    column->addLayout(buttons);
    // Connected before the stored text is set, so that text is counted and checked like typed
    // text. The other way round, the counter would stay blank until the first edit.
    connect(m_field, &QPlainTextEdit::textChanged, this, &MessengerEditDialog::onTextChanged);
    m_field->setPlainText(m_message.text());
}

void MessengerEditDialog::onTextChanged()
{
    constexpr int limit = MessengerController::kMaxMessageLength;
    QString text = m_field->toPlainText();
    // An emoji built from several UTF-16 units counts as one here, so the cut never splits it.
    if (messenger_view::graphemeCount(text) > limit) {
        // Setting the shortened text would emit textChanged and enter this method again. The
        // blocker lasts only for this block.
        const QSignalBlocker quiet(m_field);
        text = messenger_view::cutToGraphemes(text, limit);
        m_field->setPlainText(text);
        // setPlainText puts the cursor at the start, where further typing would land in front of
        // the text.
        m_field->moveCursor(QTextCursor::End);
    }
    // Counts the untrimmed text in graphemes, so the number can be within the limit while the
    // colour below already shows an error.
    m_counter->setText(QStringLiteral("%1/%2").arg(messenger_view::graphemeCount(text)).arg(limit));
    // The service counts UTF-16 units: 500 emoji fit the field but not the message.
    const bool fits = text.trimmed().size() <= limit;
    m_counter->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(layer::css(fits ? theme::layerMutedText : theme::layerError)));
    m_save->setEnabled(fits);
}

// The length is checked again because this method is public and can be called while the button is
// disabled. The text goes to the controller untrimmed; trimming serves only the measure. If the
// controller is gone, the dialog just closes.
void MessengerEditDialog::save()
{
    if (m_messenger && m_field->toPlainText().trimmed().size() <= MessengerController::kMaxMessageLength)
        startGuarded(m_messenger->editMessage(m_message, m_field->toPlainText()), QStringLiteral("edit a message"));
    accept();
}

} // namespace velmoro
