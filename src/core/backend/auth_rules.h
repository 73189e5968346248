#pragma once
// Reading rules of the account service's replies: flags, rights,
// permissions, role, and the refusal tables with their Russian texts.

#include "core/backend/auth_exception.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace velmoro::auth_rules {

using Json = nlohmann::ordered_json;

enum class AuthOperation { login, register_ };

struct MappedAuthError {
    QString message;
    AuthFailureKind kind;
};

// The value under `key` when present and not null, else nullptr.
const Json *valueOf(const Json &object, const char *key);
// A value written as text; none when missing or null.
std::optional<QString> textOf(const Json &object, const char *key);
// Boolean itself; any other value's text, trimmed and lower-cased, is true for true/1/yes.
bool asBool(const Json *value);
// Keys trimmed and lower-cased, later duplicates replace the value in place.
QList<QPair<QString, bool>> rightsFrom(const Json *value);
// Object values or list items as trimmed lower-case texts; empty ones dropped.
QStringList permissionsFrom(const Json *value);
QString roleFromPayload(const Json &payload);

MappedAuthError mapAuthError(const Json &reply, AuthOperation operation);
MappedAuthError mapLoginError(const Json &reply);
QString mapRegisterError(const Json &reply);
QString retryLaterMessage(const Json &reply);
QString emailBindError(const Json &reply);
QString passwordChangeError(const Json &reply);

// The service's "type" written as text is "success".
bool isSuccess(const Json &reply);

} // namespace velmoro::auth_rules
