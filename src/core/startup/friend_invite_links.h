#pragma once
// Friend invitation links: velmoro://friends?invite=<token> and the web site's
// .../friends/add?invite=<token> pages.

#include <QString>
#include <QUrl>

#include <optional>

namespace velmoro {

// The trimmed "invite" value of a friend invitation link; absent for any other link.
std::optional<QString> friendInviteTokenFromUri(const QUrl &uri);

// The trimmed value of a query parameter ("+" reads as a blank); absent when missing.
std::optional<QString> linkQueryParameter(const QUrl &uri, const QString &name);

} // namespace velmoro
