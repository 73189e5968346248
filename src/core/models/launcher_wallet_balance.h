#pragma once

#include <QString>

namespace velmoro {

// The player's balance in whole Ormels.
class LauncherWalletBalance {
public:
    explicit LauncherWalletBalance(qint64 balance, QString currency = QStringLiteral("ORMELS"))
        : balance_(balance)
        , currency_(std::move(currency))
    {}

    qint64 balance() const { return balance_; }
    const QString &currency() const { return currency_; }

    // "120 ORMELS".
    QString formatted() const { return QString::number(balance_) + u' ' + currency_; }

private:
    qint64 balance_;
    QString currency_;
};

} // namespace velmoro
