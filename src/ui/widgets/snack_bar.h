#pragma once
// The launcher's snack bar: one line or a few of white text on a dark (or, for
// an error, red) rounded box, with an optional action at its end. The shell's
// queue and a page's own short message both show it; they decide its timing
// and its place.

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace velmoro {

class SnackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 560;

    // The text and the action are named `objectName` + "_text" and "_action".
    SnackBar(QWidget *parent, const QString &objectName);

    // Shows `text` in the plain or the error look; an empty `actionText` hides the action.
    // `oneLine`: a text from outside (a message) shows as one bounded line elided to the bar.
    void present(const QString &text, bool error, const QString &actionText = {}, bool oneLine = false);
    // The bar's rectangle in `area`: at most `maxWidth` wide, 16 px clear of
    // each side, centred, its bottom `bottomInset` above the area's bottom.
    QRect bottomPlace(const QRect &area, int bottomInset) const;
    // `bar` moved up above every obstacle it would cover; never above `top`.
    static QRect clearOf(QRect bar, const QList<QRect> &obstacles, int top);
    // The part of `widget` that its parents up to `in` leave in view (not
    // scrolled away), in `in`'s coordinates; empty when none is, or it is hidden.
    static QRect shownRect(const QWidget *widget, const QWidget *in);

signals:
    void actionClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cutLine();

    QLabel *m_label;
    QPushButton *m_action;
    bool m_error = false;
    std::optional<QString> m_line;
};

} // namespace velmoro
