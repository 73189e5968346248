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
        qint64 amount = 1;     // Ormels credited
        qint64 priceMinor = 0; // cents
        QString currency = QStringLiteral("USD");
        std::optional<QString> googleProductId;
        std::optional<QString> appleProductId;
    };

    explicit LauncherTopUpPackage(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &id() const { return m_fields.id; }
    const QString &title() const { return m_fields.title; }
    qint64 amount() const { return m_fields.amount; }
    qint64 priceMinor() const { return m_fields.priceMinor; }
    const QString &currency() const { return m_fields.currency; }
    const std::optional<QString> &googleProductId() const { return m_fields.googleProductId; }
    const std::optional<QString> &appleProductId() const { return m_fields.appleProductId; }

    // The price with two decimals, a blank and the currency ("4.99 USD").
    QString formattedPrice() const;
    // The trimmed Apple product id, the one this platform uses; none when empty.
    std::optional<QString> productIdForPlatform() const;

private:
    Fields m_fields;
};

} // namespace velmoro
