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

  explicit LauncherGameVersion(Fields fields) : f_(std::move(fields)) {}

  const std::optional<QString> &id() const { return f_.id; }
  const QString &name() const { return f_.name; }
  const QString &description() const { return f_.description; }
  const std::optional<int> &status() const { return f_.status; }
  const std::optional<QString> &statusName() const { return f_.statusName; }
  const std::optional<QDateTime> &date() const { return f_.date; }
  const std::optional<QDateTime> &productionAt() const { return f_.productionAt; }
  const std::optional<QString> &coreVersion() const { return f_.coreVersion; }
  bool isProduction() const { return f_.isProduction; }

  // Not a production version: neither flagged as one nor the main version.
  bool isDevelopment() const { return !f_.isProduction && f_.status != kMainStatus; }

private:
  Fields f_;
};

} // namespace velmoro
