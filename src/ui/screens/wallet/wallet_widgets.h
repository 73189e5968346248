#pragma once
// The top-up's small views, drawn in code: the Ormel coin, spinners, a button
// that shows a spinner while busy, the package row of the dialog, the package
// card, wallet card and empty card of the page, and a snack line.

#include "core/models/launcher_top_up_package.h"
#include "ui/theme/icon_canvas.h"
#include "ui/theme/wallet_icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class QPainter;

namespace velmoro {

class WalletCoin final : public QWidget {
    Q_OBJECT
public:
    explicit WalletCoin(int side, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class WalletSpinner final : public theme::BusyRing {
public:
    WalletSpinner(int side, QColor colour, QWidget *parent = nullptr);
};

// A filled button whose label gives way to a white spinner while busy.
class WalletBusyButton final : public QPushButton {
    Q_OBJECT
public:
    WalletBusyButton(QRgb fill, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *) override;
    void timerEvent(QTimerEvent *) override;

private:
    QRgb m_fill;
    bool m_busy = false;
    int m_timer = 0;
    int m_angle = 0;
};

// One package of the dialog: coin, amount, the "For you" tag and a price pill.
class TopUpPackageRow final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TopUpPackageRow(QWidget *parent = nullptr);
    void setState(const LauncherTopUpPackage &package, const QString &priceLabel, bool selected, bool recommended,
                  const QString &recommendedText, int pillWidth);
    bool isSelectedPackage() const { return m_selected; }
    bool isRecommended() const { return m_recommended; }
    const QString &priceLabel() const { return m_price; }
    QSize sizeHint() const override { return {400, 70}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_amount;
    QString m_price;
    QString m_tag;
    bool m_selected = false;
    bool m_recommended = false;
    int m_pillWidth = 158;
};

// One package of the page's grid.
class MobileTopUpPackageCard final : public QAbstractButton {
    Q_OBJECT
public:
    explicit MobileTopUpPackageCard(QWidget *parent = nullptr);
    void setState(const LauncherTopUpPackage &package, const QString &priceLabel, bool selected, bool recommended,
                  const QString &recommendedText);
    bool isSelectedPackage() const { return m_selected; }
    bool isRecommended() const { return m_recommended; }
    const QString &priceLabel() const { return m_price; }
    QSize sizeHint() const override { return {160, 174}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_amount;
    QString m_price;
    QString m_tag;
    bool m_selected = false;
    bool m_recommended = false;
};

// The page's dark balance card with its refresh button.
class MobileWalletCard final : public QWidget {
    Q_OBJECT
public:
    explicit MobileWalletCard(QWidget *parent = nullptr);
    void setState(const QString &caption, const QString &balance, bool loading, const QString &refreshText);
    QString balanceText() const { return m_balance->text(); }
    QPushButton *refreshButton() const { return m_refresh; }

signals:
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_caption;
    QLabel *m_balance;
    QLabel *m_unit;
    QPushButton *m_refresh;
    WalletSpinner *m_spinner;
};

// The page's card when there is nothing to buy: a message and Refresh.
class MobileStoreEmpty final : public QWidget {
    Q_OBJECT
public:
    explicit MobileStoreEmpty(QWidget *parent = nullptr);
    void setState(const QString &message, const QString &refreshText);
    QString message() const { return m_message->text(); }

signals:
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_message;
    QPushButton *m_refresh;
};

} // namespace velmoro
