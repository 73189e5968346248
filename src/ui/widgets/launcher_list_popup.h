#pragma once
// The launcher's one drop-down list: dark violet rows of 48 under the control
// that opened it, or over it when there is more room above, always inside the
// screen's available area. The value in use is bold and is the current row
// when the list opens (scrolled into view), so Up and Down move on from there;
// the row under the mouse is the current row too. Enter or a click chooses;
// Escape or a press outside closes it, and the focus goes back to the control.
//
//   auto *list = new LauncherListPopup(button);       // a child of the control
//   list->addRow("English", "en");
//   list->markRow(2);
//   list->onChosen = [](int row) { ... };
//   list->open();
//
// LauncherComboBox is a combo box whose list is this one.

#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QRect>

#include <functional>

class QListWidget;

namespace velmoro {

class LauncherListHover;

namespace list_popup {

inline constexpr int rowHeight = 48;
// Above and below the rows, inside the list's frame.
inline constexpr int edge = 6;
// Between the control and the list.
inline constexpr int gap = 2;

// Where a list of `whole` size opens for a control at `anchor`, both in
// global coordinates, on a screen whose available area is `available`: below
// the control when it fits there or there is no more room above, else above
// it; no taller than that room (the rest scrolls) but at least `minimumHeight`,
// moved left, right, up or down as far as needed to stay inside `available`.
QRect placement(const QRect &anchor, const QSize &whole, const QRect &available, int minimumHeight);

} // namespace list_popup

class LauncherListPopup final : public QFrame {
    Q_OBJECT
public:
    // `anchor` is the control the list opens at, and its parent.
    explicit LauncherListPopup(QWidget *anchor);

    std::function<void(int row)> onChosen;

    QListWidget *list() const { return m_list; }
    int count() const;
    void clear();
    void addRow(const QString &text, const QVariant &data = {}, const QIcon &icon = {});
    // The row in use, shown bold; -1 marks none.
    void markRow(int row);
    int markedRow() const { return m_marked; }
    // Opens at the anchor, or at `around` when given (a field's visible frame).
    void open(QWidget *around = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void choose(int row);
    void styleOnce();
    int naturalWidth() const;

    QWidget *m_anchor;
    QListWidget *m_list;
    LauncherListHover *m_hover;
    QPointer<QWidget> m_openedAt;
    int m_marked = -1;
};

// A combo box whose drop-down is the launcher's list, opened at the combo or
// at the frame set with setPopupAnchor. Choosing emits activated as a
// toolkit list does.
class LauncherComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LauncherComboBox(QWidget *parent = nullptr);

    void setPopupAnchor(QWidget *around) { m_around = around; }
    LauncherListPopup *popup() const { return m_popup; }

    void showPopup() override;
    void hidePopup() override;

private:
    LauncherListPopup *m_popup;
    QPointer<QWidget> m_around;
};

} // namespace velmoro
