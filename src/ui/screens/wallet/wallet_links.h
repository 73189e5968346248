#pragma once
// The opening of outside addresses from the top-up.

#include <QCoro/QCoroTask>

#include <QUrl>

namespace velmoro::wallet_links {

// Hands the address to the system's browser or mail program after one turn of
// the event loop (so a spinner can show); a refusal or an empty address fails
// with a state error "Unable to open " + the address.
QCoro::Task<> openExternalUri(QUrl uri);

} // namespace velmoro::wallet_links
