#pragma once
// The full-window page route of the narrow forms, and the opening of outside
// addresses.

#include "ui/widgets/launcher_layer.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QUrl>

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

namespace wallet_links {
// Hands the address to the system's browser or mail program after one turn of
// the event loop (so a spinner can show); a refusal or an empty address fails
// with a state error "Unable to open " + the address.
QCoro::Task<> openExternalUri(QUrl uri);
} // namespace wallet_links

} // namespace velmoro
