/*
 * Holds a wallet amount with its currency label and formats the two for display.
 */
#pragma once

#include <QString>

namespace velmoro {

// The player's balance in whole Ormels.
class LauncherWalletBalance {
public:
    // The currency is only a label: no conversion or scaling follows from it, and formatted prints
    // the number undivided.
    explicit LauncherWalletBalance(qint64 balance, QString currency = QStringLiteral("ORMELS"))
        : m_balance(balance)
        , m_currency(std::move(currency))
    {}

    qint64 balance() const { return m_balance; }
    const QString &currency() const { return m_currency; }

    // "120 ORMELS".
    QString formatted() const { return QString::number(m_balance) + u' ' + m_currency; }

private:
    qint64 m_balance;
    QString m_currency;
};

} // namespace velmoro
