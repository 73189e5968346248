#pragma once
// The input bar under the chat: the reply preview, the invite button, the
// growing text field and the send button. Enter alone sends; Shift+Enter
// adds a line break; a line break that arrives any other way (a paste that
// ends in one) sends as well. The chat panel owns the reply target and the
// send action; the composer only asks for them.

#include "core/models/messenger_message.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace velmoro {

class AppStrings;

class MessengerComposerInput final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MessengerComposerInput(QWidget *parent = nullptr);
    // The field's limit, in user-perceived characters.
    static constexpr int kMaxCharacters = 500;

    void setSending(bool sending) { m_sending = sending; }
    // Puts back a dialog's unsent text as it was; a line break at its end does not send it.
    void setDraft(const QString &text);
    QSize sizeHint() const override;
    // Narrower than it likes to be when the chat has little room beside the dialog list.
    QSize minimumSizeHint() const override { return QSize(kMinimumWidth, sizeHint().height()); }
    static constexpr int kMinimumWidth = 120;

signals:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onTextChanged();
    void fitHeight();

    bool m_sending = false;
    bool m_lineBreakFromShift = false;
    bool m_adjusting = false;
};

class MessengerComposer final : public QWidget {
    Q_OBJECT
public:
    explicit MessengerComposer(QWidget *parent = nullptr);

    void setState(const AppStrings &texts, bool sending, bool canInvite, const std::optional<MessengerMessage> &replyTo,
                  const std::optional<QString> &replyAuthor);
    QString text() const;
    void clearText();
    void setDraft(const QString &text) { m_input->setDraft(text); }
    MessengerComposerInput *input() const { return m_input; }

signals:
    void sendPressed();
    void invitePressed();
    void cancelReplyPressed();

private:
    // The quote being answered, over the invite button, the input and the send button.
    void buildReplyPreview();
    QHBoxLayout *buildInputRow();

    QWidget *m_replyPreview;
    QLabel *m_replyTitle;
    QLabel *m_replyBody;
    QToolButton *m_cancelReply;
    QToolButton *m_invite;
    MessengerComposerInput *m_input;
    QToolButton *m_send;
    bool m_sending = false;
};

} // namespace velmoro
