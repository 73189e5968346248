#pragma once

#include "core/models/localized_value.h"

#include <QString>

#include <optional>

namespace velmoro {

// A catalogue category.
class LauncherGameCategory {
public:
    struct Fields {
        QString id;
        QString url;
        QString name;
        QString description;
        TranslationMap translatedName;
        TranslationMap translatedDescription;
        std::optional<QString> imageUrl;
    };

    explicit LauncherGameCategory(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &id() const { return m_fields.id; }
    const QString &url() const { return m_fields.url; }
    const QString &name() const { return m_fields.name; }
    const QString &description() const { return m_fields.description; }
    const TranslationMap &translatedName() const { return m_fields.translatedName; }
    const TranslationMap &translatedDescription() const { return m_fields.translatedDescription; }
    const std::optional<QString> &imageUrl() const { return m_fields.imageUrl; }

    QString localizedName(const QString &languageCode) const;
    QString localizedDescription(const QString &languageCode) const;

    // Same by trimmed id when both have one, else by trimmed url when both have
    // one, else by trimmed name. Not transitive: never use it as a hash key.
    bool isSameCategory(const LauncherGameCategory &other) const;
    bool operator==(const LauncherGameCategory &other) const { return isSameCategory(other); }
    bool operator!=(const LauncherGameCategory &other) const { return !isSameCategory(other); }

private:
    Fields m_fields;
};

} // namespace velmoro
