/*
 * Makes edited copies of the signed-in account and works out whether it has moderation rights from
 * its flag, role, permissions and rights.
 */
#include "core/models/launcher_user.h"

namespace velmoro {

namespace {

// Compares whole names, ignoring case and outer blanks: " Admin" matches, "admin.users" does not.
bool isModerationName(const QString &name)
{
    const QString key = name.trimmed().toLower();
    return key == QLatin1String("admin") || key == QLatin1String("admin.games") || key == QLatin1String("moderator")
           || key == QLatin1String("moderation") || key == QLatin1String("games.moderate");
}

} // namespace

LauncherUser LauncherUser::copyWith(std::optional<QString> displayName, std::optional<QString> email,
                                    std::optional<QString> login) const
{
    // Starting from a full copy carries the token, role and rights over.
    Fields next = m_fields;
    if (displayName) {
        next.displayName = std::move(*displayName);
    }
    if (email) {
        next.email = std::move(email);
    }
    if (login) {
        next.login = std::move(*login);
    }
    return LauncherUser(std::move(next));
}

bool LauncherUser::hasModerationClaim() const
{
    if (m_fields.isAdmin) {
        return true;
    }
    // Roles have their own list: "moder" counts only here, "admin.games" only as a permission or
    // right.
    const QString role = m_fields.role.trimmed().toLower();
    if (role == QLatin1String("admin") || role == QLatin1String("moderator") || role == QLatin1String("moder")) {
        return true;
    }
    for (const QString &permission : m_fields.permissions) {
        if (isModerationName(permission)) {
            return true;
        }
    }
    for (const auto &[key, granted] : m_fields.rights) {
        // A right listed with false grants nothing, but a later entry still can.
        if (granted && isModerationName(key)) {
            return true;
        }
    }
    return false;
}

} // namespace velmoro
