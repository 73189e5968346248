#pragma once
// A page's own short message in the launcher's snack bar, centred a gap above
// the page's bottom edge, kept there as the page resizes, hidden after a while.

#include "ui/widgets/snack_bar.h"

#include <functional>

namespace velmoro {

class PageSnack final : public SnackBar {
public:
    PageSnack(QWidget *page, const QString &objectName, bool error = false);

    // Shows `text` for `durationMs`, its bottom `bottomGap` above the page's;
    // a later message replaces it and has its own time.
    void showFor(const QString &text, int durationMs, int bottomGap = 20);
    // The message on show, or empty.
    QString shownText() const;
    // What the bar keeps clear of besides the bottom gap (a chosen item), in
    // the page's coordinates; asked at every placing.
    void setObstacles(std::function<QList<QRect>()> obstacles) { m_obstacles = std::move(obstacles); }
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_error;
    QString m_text;
    int m_bottomGap = 20;
    std::function<QList<QRect>()> m_obstacles;
    int m_shown = 0; // which message the running time belongs to
};

} // namespace velmoro
