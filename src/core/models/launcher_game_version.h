#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmoro {

// One version of a game. Status numbers: 0 draft, 1 in review, 2 accepted,
// 3 rejected, 10 main; other numbers are kept and shown as a plain version.
class LauncherGameVersion {
public:
    static constexpr int kMainStatus = 10;

    struct Fields {
        std::optional<QString> id;
        QString name;
        QString description;
        std::optional<int> status;
        std::optional<QString> statusName;
        std::optional<QDateTime> date;
        std::optional<QDateTime> productionAt;
        std::optional<QString> coreVersion;
        bool isProduction = false;
    };

    explicit LauncherGameVersion(Fields fields)
        : m_fields(std::move(fields))
    {}

    const std::optional<QString> &id() const { return m_fields.id; }
    const QString &name() const { return m_fields.name; }
    const QString &description() const { return m_fields.description; }
    const std::optional<int> &status() const { return m_fields.status; }
    const std::optional<QString> &statusName() const { return m_fields.statusName; }
    const std::optional<QDateTime> &date() const { return m_fields.date; }
    const std::optional<QDateTime> &productionAt() const { return m_fields.productionAt; }
    const std::optional<QString> &coreVersion() const { return m_fields.coreVersion; }
    bool isProduction() const { return m_fields.isProduction; }

    // Not a production version: neither flagged as one nor the main version.
    bool isDevelopment() const { return !m_fields.isProduction && m_fields.status != kMainStatus; }

private:
    Fields m_fields;
};

} // namespace velmoro
