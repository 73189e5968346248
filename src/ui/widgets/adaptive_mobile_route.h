#pragma once
// The full-window page route of the narrow forms: a page over the whole
// window with a way back.

#include "ui/widgets/launcher_layer.h"

#include <QCoro/QCoroTask>

#include <QPointer>

#include <functional>

namespace velmoro {

// The full-window page of the narrow form: the page fills it on an opaque background.
class AdaptiveMobileRoute final : public LauncherLayer {
    Q_OBJECT
public:
    AdaptiveMobileRoute(QWidget *host, const std::function<QWidget *(QWidget *parent)> &build);
    QWidget *page() const { return m_page; }
    // The route that shows `inside`, or null.
    static AdaptiveMobileRoute *of(const QWidget *inside);

protected:
    void placeContent() override;

private:
    QPointer<QWidget> m_page;
};

// Shows the page `build` makes over the whole window of `context`, with a way
// back; completes when the page has closed.
QCoro::Task<> showAdaptiveMobileRoute(QWidget *context, std::function<QWidget *(QWidget *parent)> build);

// Closes the page route that shows `inside` (a page's own back button);
// false when `inside` is in none. Escape and the mouse's back button close it too.
bool closeAdaptiveMobileRoute(QWidget *inside);

} // namespace velmoro
