/*
 * Builds the input row and the quote preview above it, and turns typing, pastes and clicks into
 * signals. Enter, the send button and text left ending in a line break all arrive at
 * sendPressed(); a listener then reads text() and empties the field with clearText(). Neither
 * class sends or clears by itself. setState() pushes the sending flag, the invite permission and
 * the reply target in from outside, and the input keeps its own copy of the flag because keys and
 * pastes bypass the disabled button. Code that rewrites the field raises m_adjusting first, so
 * that its own textChanged is not taken for typing.
 */
#include "ui/screens/messenger/messenger_composer.h"

#include "core/l10n/launcher_localizations.h"
#include "core/state/messenger/messenger_reply_text.h"
#include "core/utils/shown_text.h"
#include "ui/screens/messenger/messenger_view_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/messenger_icons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// The field grows with its text up to this many lines; longer text scrolls inside it.
constexpr int kMessengerComposerMaxLines = 5;

// The label's text on one line, cut to its width with an ellipsis.
class MessengerElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // Keeps the whole text apart from what the label shows, so that a wider label can bring back
    // words cut earlier. Each break character becomes one space: "a\nb" gives "a b", and "a\r\nb"
    // gives two spaces.
    void setFullText(const QString &text)
    {
        m_full = text;
        m_full.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        setToolTip({});
        elide();
    }
    const QString &fullText() const { return m_full; }

protected:
    // The cut depends on the width, so it is made anew from the full text at each resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    // QLabel's own minimum is as wide as its current text, which would keep the layout from
    // shrinking the label below it. The small fixed width lets the preview narrow and the ellipsis
    // do its work.
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(20, width()))); }
    QString m_full;
};

} // namespace

// ---- input ------------------------------------------------------------------------------

MessengerComposerInput::MessengerComposerInput(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // The style sheet below selects by this name; change both together.
    setObjectName(QStringLiteral("messenger_message_input"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(4);
    setStyleSheet(QStringLiteral("QPlainTextEdit#messenger_message_input { border: 1px solid %1;"
                                 " border-radius: 10px; padding: 4px 6px; background: %2; font-size: 14px; }")
                      .arg(QColor(theme::messengerFieldBorder).name(), QColor(theme::messengerInputBackground).name()));
    // Outside the field, clear of the text being typed.
    theme::setFocusRingOutside(this);
    theme::setFocusRingRadius(this, 10);
    connect(this, &QPlainTextEdit::textChanged, this, &MessengerComposerInput::onTextChanged);
    fitHeight();
}

// A QPlainTextEdit's document reports its height in lines, wrapped ones included, not in pixels.
// Seven lines are held to 5; at a line spacing of 17 that gives 5 * 17 + 8 for the two document
// margins + 10 = 103, plus twice the frame width. An empty field still gets one line.
QSize MessengerComposerInput::sizeHint() const
{
    const int lines = qBound(1, int(document()->size().height()), kMessengerComposerMaxLines);
    const int height =
        lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + 2 * frameWidth() + 10;
    return QSize(200, height);
}

void MessengerComposerInput::fitHeight()
{
    setFixedHeight(sizeHint().height());
}

void MessengerComposerInput::setDraft(const QString &text)
{
    // With the flag up, onTextChanged() returns at once: a draft ending in a line break is not
    // sent, and the height has to be fitted by hand afterwards.
    m_adjusting = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    m_adjusting = false;
    fitHeight();
}

void MessengerComposerInput::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier; without masking it, that key would not
    // count as plain Enter.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        // Plain Enter is used up even while a message is being sent, so it neither sends twice nor
        // adds a line.
        event->accept();
        if (!m_sending)
            emit sendRequested();
        return;
    }
    if (enter && modifiers == Qt::ShiftModifier) {
        event->accept();
        // insertPlainText() emits textChanged before it returns, so the flag has to surround the
        // call for onTextChanged() to see where the break came from.
        m_lineBreakFromShift = true;
        insertPlainText(QStringLiteral("\n"));
        m_lineBreakFromShift = false;
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MessengerComposerInput::onTextChanged()
{
    if (m_adjusting)
        return;
    QString text = toPlainText();
    // The field counts user-perceived characters; a cut there never splits one (nor a surrogate pair).
    if (text.size() > kMaxCharacters && messenger_view::graphemeCount(text) > kMaxCharacters) {
        m_adjusting = true;
        text = messenger_view::cutToGraphemes(text, kMaxCharacters);
        setPlainText(text);
        moveCursor(QTextCursor::End);
        m_adjusting = false;
    }
    // From here on `text` is what the field holds after any cut, so a final line break lost to the
    // cut no longer sends.
    fitHeight();
    if (text.isEmpty() || (!text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r'))))
        return;
    const bool shiftHeld = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    // These cases leave the break in the field: one added with Shift+Enter, a change made while
    // Shift is down, and text arriving during a send.
    if (m_lineBreakFromShift || shiftHeld || m_sending)
        return;
    // Matches only at the end: "a\n\nb\n\n" becomes "a\n\nb". Text made of nothing but breaks
    // becomes empty, and the request still goes out.
    static const QRegularExpression trailingBreaks(QStringLiteral("[\\r\\n]+$"));
    text.remove(trailingBreaks);
    m_adjusting = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    m_adjusting = false;
    fitHeight();
    // Comes last, since a listener reads the field through text() and should get it without the
    // breaks. The flag must be down again by then, or clearing the field from the listener would
    // not shrink it.
    emit sendRequested();
}

// ---- composer ---------------------------------------------------------------------------

MessengerComposer::MessengerComposer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("messenger_composer"));
    buildReplyPreview();
    QHBoxLayout *row = buildInputRow();

    // The parts were created without a parent; putting them into this layout makes them children
    // of the composer, which then deletes them.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 10);
    column->setSpacing(6);
    column->addWidget(m_replyPreview);
    column->addLayout(row);
    m_replyPreview->hide();

    connect(m_input, &MessengerComposerInput::sendRequested, this, &MessengerComposer::sendPressed);
    connect(m_send, &QToolButton::clicked, this, &MessengerComposer::sendPressed);
    connect(m_invite, &QToolButton::clicked, this, &MessengerComposer::invitePressed);
    connect(m_cancelReply, &QToolButton::clicked, this, &MessengerComposer::cancelReplyPressed);
}

void MessengerComposer::buildReplyPreview()
{
    m_replyPreview = new QWidget;
    m_replyPreview->setObjectName(QStringLiteral("messenger_reply_preview"));
    m_replyPreview->setAttribute(Qt::WA_StyledBackground);
    // The selector names this widget alone, so the labels and the button inside do not inherit the
    // background and the side bar.
    m_replyPreview->setStyleSheet(
        QStringLiteral("#messenger_reply_preview { background: %1; border-left: 3px solid %2; }")
            .arg(QColor(theme::messengerReplyPreview).name(), QColor(theme::messengerQuoteAccent).name()));
    auto *replyIcon = new QLabel;
    replyIcon->setPixmap(
        messenger_view::glyphPixmap(messenger_view::Glyph::reply, QColor(theme::messengerQuoteAccent), 18));
    m_replyTitle = new MessengerElidedLabel;
    m_replyTitle->setTextFormat(Qt::PlainText);
    QFont bold = m_replyTitle->font();
    bold.setWeight(QFont::DemiBold);
    m_replyTitle->setFont(bold);
    m_replyBody = new MessengerElidedLabel;
    m_replyBody->setObjectName(QStringLiteral("messenger_reply_preview_body"));
    m_replyBody->setTextFormat(Qt::PlainText);
    m_replyBody->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::messengerMutedText).name()));
    m_cancelReply = new QToolButton;
    m_cancelReply->setObjectName(QStringLiteral("messenger_cancel_reply"));
    m_cancelReply->setAutoRaise(true);
    m_cancelReply->setIcon(
        messenger_view::glyphIcon(messenger_view::Glyph::close, QColor(theme::messengerMutedText), 16));
    auto *replyTexts = new QVBoxLayout;
    replyTexts->setSpacing(0);
    replyTexts->addWidget(m_replyTitle);
    replyTexts->addWidget(m_replyBody);
    auto *replyRow = new QHBoxLayout(m_replyPreview);
    replyRow->setContentsMargins(8, 4, 4, 4);
    replyRow->addWidget(replyIcon);
    replyRow->addLayout(replyTexts, 1);
    replyRow->addWidget(m_cancelReply);
}

QHBoxLayout *MessengerComposer::buildInputRow()
{
    m_invite = new QToolButton;
    m_invite->setObjectName(QStringLiteral("messenger_invite_button"));
    m_invite->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::gamepad, QColor(theme::brandBlue), 22));
    m_invite->setFixedSize(40, 40);
    m_invite->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; }"
                       "QToolButton:disabled { background: %2; }")
            .arg(QColor(theme::messengerInviteButton).name(), QColor(theme::messengerInviteButtonDisabled).name()));
    m_input = new MessengerComposerInput;
    m_send = new QToolButton;
    m_send->setObjectName(QStringLiteral("messenger_send_button"));
    m_send->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::send, QColor(theme::messengerOnAccent), 22));
    m_send->setFixedSize(40, 40);
    m_send->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; }"
                                         "QToolButton:disabled { background: %2; }")
                              .arg(QColor(theme::brandBlue).name(), QColor(theme::messengerSendDisabled).name()));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Bottom alignment keeps both buttons beside the last line while the field grows upwards.
    row->addWidget(m_invite, 0, Qt::AlignBottom);
    row->addWidget(m_input, 1, Qt::AlignBottom);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    return row;
}

void MessengerComposer::setState(const AppStrings &texts, bool sending, bool canInvite,
                                 const std::optional<MessengerMessage> &replyTo,
                                 const std::optional<QString> &replyAuthor)
{
    m_sending = sending;
    // The field itself stays enabled during a send, so the next message can be typed; only sending
    // and inviting are held back.
    m_input->setSending(sending);
    m_input->setPlaceholderText(texts.typeMessage());
    m_invite->setToolTip(texts.inviteToGame());
    m_invite->setEnabled(!sending && canInvite);
    m_send->setToolTip(texts.send());
    m_send->setEnabled(!sending);
    m_send->setIcon(sending
                        ? messenger_view::glyphIcon(messenger_view::Glyph::send,
                                                    QColor::fromRgba(theme::messengerOnAccentSending), 22)
                        : messenger_view::glyphIcon(messenger_view::Glyph::send, QColor(theme::messengerOnAccent), 22));
    m_replyPreview->setVisible(replyTo.has_value());
    if (replyTo) {
        // The members are plain QLabel pointers because the eliding class is local to this source.
        // The casts hold as long as buildReplyPreview() creates both labels as that class.
        static_cast<MessengerElidedLabel *>(m_replyTitle)
            ->setFullText(texts.replyTo(replyAuthor.value_or(QStringLiteral("Velmoro"))));
        static_cast<MessengerElidedLabel *>(m_replyBody)
            ->setFullText(
                shown_text::boundedText(messenger_reply::parseMessageText(replyTo->text()).body, shown_text::kMaxLine));
    }
}

QString MessengerComposer::text() const
{
    return m_input->toPlainText();
}

void MessengerComposer::clearText()
{
    // Not guarded by m_adjusting, so onTextChanged() runs, brings the field back to one line and
    // stops at the empty text without sending.
    m_input->clear();
}

} // namespace velmoro
