/*
 * Edits the text of one message under two limits that share a number but count differently. Each
 * change to the field runs onTextChanged, which cuts the text by graphemes, refreshes the counter
 * and enables saving only if the trimmed text also fits in UTF-16 units. save() starts the edit on
 * the messenger and closes the dialog.
 */
#include "ui/messenger/messenger_edit_dialog.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger_controller.h"
#include "core/state/session_controller.h"
#include "ui/messenger/messenger_view_rules.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoro {

MessengerEditDialog::MessengerEditDialog(SessionController &session, MessengerController &messenger,
                                         MessengerMessage message, QWidget *parent)
    : QDialog(parent)
    , m_messenger(&messenger)
    , m_message(std::move(message))
{
    const AppStrings texts = session.strings();
    setObjectName(QStringLiteral("messenger_edit_dialog"));
    setWindowTitle(texts.edit());
    resize(460, 220);
    m_field = new QPlainTextEdit;
    m_field->setObjectName(QStringLiteral("messenger_edit_field"));
    // The field stays between two and five lines high: at a line spacing of 18 that is 50 to 104.
    const int line = m_field->fontMetrics().lineSpacing();
    m_field->setMinimumHeight(2 * line + 14);
    m_field->setMaximumHeight(5 * line + 14);
    m_counter = new QLabel;
    m_counter->setObjectName(QStringLiteral("messenger_edit_counter"));
    m_counter->setAlignment(Qt::AlignRight);
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(texts.cancel(), QDialogButtonBox::RejectRole);
    m_save = buttons->addButton(texts.save(), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("messenger_edit_save"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &MessengerEditDialog::save);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_field);
    column->addWidget(m_counter);
    column->addStretch(1);
    column->addWidget(buttons);
    connect(m_field, &QPlainTextEdit::textChanged, this, &MessengerEditDialog::onTextChanged);
    // Set last, so that the change signal reaches the finished counter and save button and gives
    // them their first state.
    m_field->setPlainText(m_message.text());
}

void MessengerEditDialog::onTextChanged()
{
    constexpr int limit = MessengerController::kMaxMessageLength;
    QString text = m_field->toPlainText();
    if (messenger_view::graphemeCount(text) > limit) {
        // Without the blocker, setPlainText would re-enter this slot. setPlainText also puts the
        // cursor at the start, hence the move to the end.
        const QSignalBlocker quiet(m_field);
        text = messenger_view::cutToGraphemes(text, limit);
        m_field->setPlainText(text);
        m_field->moveCursor(QTextCursor::End);
    }
    m_counter->setText(QStringLiteral("%1/%2").arg(messenger_view::graphemeCount(text)).arg(limit));
    // The service counts UTF-16 units: 500 emoji fit the field but not the message.
    const bool fits = text.trimmed().size() <= limit;
    m_counter->setStyleSheet(fits ? QStringLiteral("color: #6B717A;") : QStringLiteral("color: #D93025;"));
    m_save->setEnabled(fits);
}

void MessengerEditDialog::save()
{
    // Tests the length again, then sends the text untrimmed. The edit is not awaited: the dialog
    // closes without waiting for its outcome.
    if (m_messenger && m_field->toPlainText().trimmed().size() <= MessengerController::kMaxMessageLength)
        startGuarded(m_messenger->editMessage(m_message, m_field->toPlainText()), QStringLiteral("edit a message"));
    accept();
}

} // namespace velmoro
