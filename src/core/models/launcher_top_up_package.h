#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// A purchasable Ormel package.
class LauncherTopUpPackage {
public:
  struct Fields {
    QString id;
    QString title;
    qint64 amount = 1;      // Ormels credited
    qint64 priceMinor = 0;  // cents
    QString currency = QStringLiteral("USD");
    std::optional<QString> googleProductId;
    std::optional<QString> appleProductId;
  };

  explicit LauncherTopUpPackage(Fields fields) : f_(std::move(fields)) {}

  const QString &id() const { return f_.id; }
  const QString &title() const { return f_.title; }
  qint64 amount() const { return f_.amount; }
  qint64 priceMinor() const { return f_.priceMinor; }
  const QString &currency() const { return f_.currency; }
  const std::optional<QString> &googleProductId() const { return f_.googleProductId; }
  const std::optional<QString> &appleProductId() const { return f_.appleProductId; }

  // The price with two decimals, a blank and the currency ("4.99 USD").
  QString formattedPrice() const;
  // The trimmed Apple product id, the one this platform uses; none when empty.
  std::optional<QString> productIdForPlatform() const;

private:
  Fields f_;
};

} // namespace velmoro
