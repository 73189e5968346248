#pragma once
// The small set of controls the profile editor and the image crop dialog are
// drawn from: header, footer, section card, labelled text field and dropdown,
// error line, primary and secondary buttons. They fix the shared look and the
// enabling rules, in particular that a busy primary button takes no presses
// and shows a spinner in place of its label.

#include "ui/theme/launcher_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QVariantAnimation;

namespace velmoro {

namespace profile_controls {
inline constexpr QRgb accent = theme::launcherOrange;
inline constexpr QRgb accentDisabled = theme::profileDialogAccentDisabled;
inline constexpr QRgb fieldBorder = theme::profileDialogFieldBorder;
inline constexpr QRgb errorColour = theme::errorRed;
inline constexpr QRgb counterColour = theme::profileMutedText;
inline constexpr QRgb sectionBorder = theme::profileDialogSectionBorder;
inline constexpr QRgb secondaryText = theme::profileDialogSecondaryText;
inline constexpr QRgb secondaryBorder = theme::profileDialogSecondaryBorder;
inline constexpr QRgb panelBackground = theme::pageBackground;

// The field look's border for a state: colour and width.
struct FieldBorder {
    QRgb colour;
    qreal width;
};
FieldBorder fieldBorderFor(bool enabled, bool focused, bool hasError);
// The counter under a limited field ("12/15"); none without a limit.
std::optional<QString> counterText(qsizetype length, std::optional<int> maxLength);
} // namespace profile_controls

// The field look shared by text fields and dropdowns: white, rounded, the
// label inside (small at the top once there is content or focus, else in the
// middle), the border following enabled / focused / error.
class ProfileFieldFrame : public QFrame {
    Q_OBJECT
public:
    ProfileFieldFrame(const QString &label, QWidget *parent = nullptr);

    void setContent(QWidget *content);
    void setHasError(bool hasError);
    void setFloating(bool floating);  // the label sits at the top
    void setShowsChevron(bool shows); // dropdowns mark their menu at the right
    QLabel *labelWidget() const { return m_label; }
    bool hasError() const { return m_hasError; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeLabel();

    QLabel *m_label;
    QWidget *m_content = nullptr;
    bool m_hasError = false;
    bool m_floating = false;
    bool m_chevron = false;
};

class ProfileDialogHeader : public QWidget {
    Q_OBJECT
public:
    // No onClose: the close button is shown disabled.
    ProfileDialogHeader(const QString &title, const std::optional<QString> &subtitle, std::function<void()> onClose,
                        QWidget *parent = nullptr);
    void setOnClose(std::function<void()> onClose);
    QAbstractButton *closeButton() const { return m_close; }
    // Off when the surrounding panel paints the white strip (e.g. with rounded corners).
    void setBackgroundPainted(bool painted) { m_paintsBackground = painted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_close;
    std::function<void()> m_onClose;
    bool m_paintsBackground = true;
};

class ProfilePrimaryButton : public QPushButton {
    Q_OBJECT
public:
    ProfilePrimaryButton(const QString &label, QWidget *parent = nullptr);

    // While busy the button is disabled and shows a spinner instead of its label.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // No action disables the button.
    void setOnPressed(std::function<void()> onPressed);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateEnabled();

    bool m_busy = false;
    std::function<void()> m_onPressed;
    QVariantAnimation *m_spin;
};

class ProfileSecondaryButton : public QPushButton {
    Q_OBJECT
public:
    ProfileSecondaryButton(const QString &label, QWidget *parent = nullptr);
    void setOnPressed(std::function<void()> onPressed);
    QSize sizeHint() const override;

private:
    std::function<void()> m_onPressed;
};

class ProfileDialogFooter : public QWidget {
    Q_OBJECT
public:
    ProfileDialogFooter(const QString &cancelText, const QString &saveText, std::function<void()> onCancel,
                        std::function<void()> onSave, QWidget *parent = nullptr);
    void setBusy(bool busy);
    QPushButton *cancelButton() const { return m_cancel; }
    ProfilePrimaryButton *saveButton() const { return m_save; }
    void setBackgroundPainted(bool painted) { m_paintsBackground = painted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_paintsBackground = true;
    QPushButton *m_cancel;
    ProfilePrimaryButton *m_save;
};

class ProfileDialogSection : public QFrame {
    Q_OBJECT
public:
    ProfileDialogSection(const QString &title, QWidget *parent = nullptr);
    // The section's content goes here, 14 below the title.
    QVBoxLayout *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_content;
};

// An error line: 12-pixel bold red text, 6 below the element above.
class FieldError : public QWidget {
    Q_OBJECT
public:
    explicit FieldError(const QString &message = {}, QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;

private:
    QLabel *m_text;
};

// A labelled text field: the field look, the error text under it and, only
// when the length is limited, a grey counter. One line is a line edit, more
// lines a plain text edit of that height.
class ProfileTextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        std::optional<int> maxLength;
        int minLines = 1;
        int maxLines = 1;
        bool obscureText = false;
        bool enabled = true;
        // None: plain text on one line, multi-line text otherwise.
        std::optional<Qt::InputMethodHints> keyboardType;
    };

    explicit ProfileTextField(Options options, QWidget *parent = nullptr);

    QString text() const;
    // Replaces the text without counting as an edit.
    void setText(const QString &text);
    void setErrorText(const std::optional<QString> &errorText);
    std::optional<QString> errorText() const;
    void setFieldEnabled(bool enabled);
    bool isFieldEnabled() const;

    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }
    QLabel *counterLabel() const { return m_counter; }
    ProfileFieldFrame *frame() const { return m_frame; }

signals:
    // After every edit by the player.
    void edited(const QString &text);

private:
    void buildLineInput();
    void buildMultiInput();
    void textWasChanged();
    void refreshNoteRow();

    Options m_options;
    ProfileFieldFrame *m_frame;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLabel *m_error;
    QLabel *m_counter = nullptr;
    // The row under the field: the error text and the length counter.
    QWidget *m_noteRow;
    std::optional<QString> m_errorText;
    bool m_settingText = false;
};

// A labelled dropdown over values of any type (ints, texts) with their shown
// texts. No value shows the empty field with its label; no action disables it.
class ProfileDropdown : public QWidget {
    Q_OBJECT
public:
    using Item = QPair<QVariant, QString>;

    ProfileDropdown(const QString &label, QList<Item> items, QWidget *parent = nullptr);

    void setItems(QList<Item> items);
    void setValue(const std::optional<QVariant> &value);
    std::optional<QVariant> value() const { return m_value; }
    void setOnChanged(std::function<void(const QVariant &)> onChanged);
    // The texts offered, in order (without a stored value shown out of range).
    QStringList itemTexts() const;
    QComboBox *comboBox() const { return m_combo; }
    ProfileFieldFrame *frame() const { return m_frame; }

private:
    void rebuild();

    QList<Item> m_items;
    std::optional<QVariant> m_value;
    std::function<void(const QVariant &)> m_onChanged;
    ProfileFieldFrame *m_frame;
    QComboBox *m_combo;
    bool m_rebuilding = false;
};

} // namespace velmoro
