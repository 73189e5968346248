#pragma once
// The launcher's one kind of dialog: a layer inside the window, over the
// content below the 40-pixel title bar (the outermost root page, else the
// window frame's content), or over the whole window when there is neither.
// It dims what lies below with a scrim, follows its host's size, keeps Tab
// inside the topmost open layer, closes on Escape and the mouse's back button,
// and, where the dialog allows it, on a press beside its card. When it closes,
// the focus goes back to what held it before, so keys never act on a screen
// still covered by another layer. openAndWait() is the one way to await a dialog: it resumes when the
// dialog finishes or when it is destroyed (with its host), so no waiting flow
// is left suspended forever.
//
//   QPointer<WorldTypeDialog> dialog = new WorldTypeDialog(texts, types, this);
//   co_await layer::openAndWait(dialog);
//   if (!dialog) co_return std::nullopt; // gone with its host
//   co_return dialog->chosenType();      // freed on the next turn

#include <QDialog>
#include <QPointer>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QScrollArea;

namespace velmoro {

class LauncherLayer : public QDialog {
    Q_OBJECT
public:
    // `context` is any widget of the screen the layer is for.
    explicit LauncherLayer(QWidget *context);
    ~LauncherLayer() override;

    // Where a layer for `context` goes.
    static QWidget *hostFor(QWidget *context);

    // The rounded panel the dialog's content goes in, made on first use.
    QWidget *card();
    bool hasCard() const { return m_card != nullptr; }
    void setCardSurface(QRgb colour, int radius);
    // The card is centred, at most this large and kept 24 px from the edges.
    void setCardMaximumSize(QSize size);
    // The card takes this size whenever the room allows, whatever its content asks.
    void setCardSize(QSize size);
    // Whether a press beside the card closes the layer (rejected). On by default.
    void setTapOutsideCloses(bool closes) { m_tapOutsideCloses = closes; }
    bool tapOutsideCloses() const { return m_tapOutsideCloses; }
    // A transparent scrim leaves painting to the layer.
    void setScrimColour(const QColor &colour);

    // The control that takes the focus when the layer opens; by default its first one.
    void setInitialFocus(QWidget *control) { m_initialFocus = control; }
    // Shows the layer over its host and gives it the focus.
    void present();
    // Whether the layer is up and not yet closing.
    bool isOpen() const { return isVisible() && !m_dismissed; }
    // Closes the layer (rejected); further calls do nothing.
    void dismiss();
    bool dismissed() const { return m_dismissed; }
    // An awaiting flow frees the layer itself once it has read the answer.
    void holdUntilRead() { m_held = true; }

    void done(int result) override;

protected:
    // Lays the content out for the host's size; the default centres the card.
    virtual void placeContent();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void followHost();
    void handFocusBack();
    // The open layer drawn above all others in this window, or null.
    LauncherLayer *topmostOpenLayer() const;

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_focusBefore;
    QPointer<QWidget> m_initialFocus;
    QWidget *m_card = nullptr;
    QSize m_cardMaximum{560, 640};
    bool m_cardFixed = false;
    QColor m_scrim;
    bool m_tapOutsideCloses = true;
    bool m_dismissed = false;
    bool m_contextGone = false;
    bool m_held = false;
};

namespace layer {

// Opens the dialog (a layer is presented) and completes when it has finished
// or was destroyed, with its result code (Rejected when destroyed). The
// dialog is freed on the next turn, so read its answer right after the await
// through a QPointer.
QCoro::Task<int> openAndWait(QDialog *dialog);

// "#RRGGBB", or "rgba(r, g, b, a)" for a see-through colour, for style sheets.
QString css(QRgb colour);
// The parts every dialog shares, in the launcher's look.
QLabel *title(const QString &text, QWidget *parent);
QLabel *mutedText(const QString &text, QWidget *parent);
QPushButton *filledButton(const QString &text, QWidget *parent);
QPushButton *textButton(const QString &text, QWidget *parent);
// Style sheets of a text field (QLineEdit, QPlainTextEdit) and of a list in a
// scroll area, with `accent` as the focus colour.
QString fieldStyle(QRgb accent);
void styleList(QScrollArea *area);

} // namespace layer

} // namespace velmoro
