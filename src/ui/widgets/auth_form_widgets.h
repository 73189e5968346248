#pragma once
// The controls of the sign-in and registration forms. They hold no texts of
// their own: every text comes from the calling screen. Forms validate when
// submitted, never while the player types.
//
//   auto *login = new VelmoroAuthField({.key = "login_email_field", .hint = texts.loginOrEmail(),
//                                       .validator = [](const QString &t) { ... }});
//   if (validateAuthFields({login, password})) ...

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace velmoro {

// The banner kinds, in order; the screens of this launcher show only `error`.
enum class AuthMessageType { error, notice, success };

class VelmoroAuthField final : public QWidget {
    Q_OBJECT
public:
    enum class Keyboard { text, email };
    enum class Action { next, done };
    using Validator = std::function<std::optional<QString>(const QString &text)>;

    struct Options {
        // The identity key, given to the text box itself.
        QString key;
        QString hint;
        Keyboard keyboard = Keyboard::text;
        Action action = Action::next;
        // Masked, with no way to reveal the text; nothing can copy it out.
        bool obscure = false;
        Validator validator = {};
        // Called when the player confirms the field with the keyboard.
        std::function<void()> onSubmitted = {};
    };

    explicit VelmoroAuthField(Options options, QWidget *parent = nullptr);

    QLineEdit *input() const { return m_input; }
    QString text() const { return m_input->text(); }
    void setText(const QString &text) { m_input->setText(text); }
    void setHint(const QString &hint);
    // Runs the validator and shows its text under the field; true when valid.
    bool validate();
    // The shown validation text, if any; it stays until the next validation.
    std::optional<QString> errorText() const { return m_error; }
    bool showsError() const { return m_error.has_value(); }

private:
    void applyLook();

    Options m_options;
    QLineEdit *m_input;
    QLabel *m_errorLabel;
    std::optional<QString> m_error;
};

// Validates every field (each shows its own first failing rule); true when all pass.
bool validateAuthFields(std::initializer_list<VelmoroAuthField *> fields);

// Turns for as long as it exists: the loading glyph tinted white, one turn every 2 s.
class AuthLoadingIcon final : public QWidget {
    Q_OBJECT
public:
    static constexpr int turnMs = 2000;
    explicit AuthLoadingIcon(QWidget *parent = nullptr);
    qreal angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_controller;
    qreal m_angle = 0;
    QPixmap m_glyph;
};

// The form's full-width submit button: gradient, upper-case label or the loading icon.
class AuthGradientButton final : public QPushButton {
    Q_OBJECT
public:
    explicit AuthGradientButton(const QString &key, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setLoading(bool loading);
    bool isLoading() const { return m_loadingIcon != nullptr; }
    // Without a callback the button reacts to no press.
    void setOnPressed(std::function<void()> onPressed);
    bool hasCallback() const { return bool(m_onPressed); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void animateLift(qreal to);

    QString m_label;
    std::function<void()> m_onPressed;
    AuthLoadingIcon *m_loadingIcon = nullptr;
    QVariantAnimation *m_lift;
    qreal m_liftValue = 0;
};

// A rounded box with an error-outline icon and a wrapping message (plain text).
class AuthMessageBanner final : public QFrame {
    Q_OBJECT
public:
    explicit AuthMessageBanner(AuthMessageType type = AuthMessageType::error, QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;
    AuthMessageType type() const { return m_type; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AuthMessageType m_type;
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace velmoro
