#pragma once
// A page's own short message: plain text in a rounded box centred 20 px above
// the page's bottom edge, kept there as the page resizes, hidden after a while.

#include <QLabel>

namespace velmoro {

class PageSnack final : public QLabel {
public:
    // `style`: the box's colours and padding as a style sheet.
    PageSnack(QWidget *page, const QString &objectName, const QString &style);

    // Shows `text` for `durationMs`; a later message replaces it and has its own time.
    void showFor(const QString &text, int durationMs);
    // The message on show, or empty.
    QString shownText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
};

} // namespace velmoro
