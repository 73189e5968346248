#pragma once
// The two forms of the top-up: the dialog of wide windows and the full page of
// narrow ones. Both list the session's packages, preselect the recommended
// one, keep the selection by id and open the checkout page of the selected
// package in the browser; the dialog then closes, the page stays.

#include "core/models/launcher_top_up_package.h"
#include "ui/screens/wallet/wallet_route.h"
#include "ui/screens/wallet/wallet_rules.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QGridLayout;
class QToolButton;
class QVBoxLayout;

namespace velmoro {

class MobileStoreEmpty;
class MobileTopUpPackageCard;
class MobileWalletCard;
class SessionController;
class TopUpPackageRow;
class WalletBusyButton;
class PageSnack;
class WalletSpinner;

// What both forms keep: the packages (none while a load runs), the selected
// id and the `opening` flag while the checkout page is being handed over.
class TopUpChoiceState final : public QObject {
    Q_OBJECT
public:
    TopUpChoiceState(SessionController &session, wallet_rules::TopUpForm form, QObject *parent);

    // Asks the session for the packages again; the selection is kept by id.
    void reload();
    QCoro::Task<> reloadAndWait();
    bool loading() const { return !m_packages.has_value(); }
    // The loaded packages, empty while loading.
    QList<LauncherTopUpPackage> packages() const { return m_packages.value_or(QList<LauncherTopUpPackage>()); }
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    std::optional<LauncherTopUpPackage> selected() const;
    QString recommendedId() const;
    void select(const QString &packageId);
    bool opening() const { return m_opening; }

    struct CheckoutOutcome {
        bool started = false;
        std::optional<QString> failure;
    };
    // Nothing while already opening or with nothing selected (started false).
    QCoro::Task<CheckoutOutcome> openCheckout();

signals:
    void changed();

private:
    SessionController &m_session;
    wallet_rules::TopUpForm m_form;
    std::optional<QList<LauncherTopUpPackage>> m_packages;
    std::optional<QString> m_selectedId;
    bool m_opening = false;
    quint64 m_loadSerial = 0;
};

class OrmelTopUpDialog final : public LauncherLayer {
    Q_OBJECT
public:
    OrmelTopUpDialog(SessionController &session, QWidget *host);

    TopUpChoiceState &choice() const { return *m_choice; }
    // Continue: opens the selected package's checkout page.
    void continueToCheckout();
    QString snackText() const;

protected:
    void placeContent() override;

private:
    QCoro::Task<> runContinue();
    void updateFromState();
    void syncRows();
    QHBoxLayout *buildHeader();
    QScrollArea *buildRows();

    SessionController &m_session;
    TopUpChoiceState *m_choice;
    QWidget *m_card;
    QLabel *m_title;
    QLabel *m_subtitle;
    QToolButton *m_close;
    QWidget *m_loadingBox;
    QLabel *m_emptyText;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rowsColumn;
    QList<TopUpPackageRow *> m_rows;
    QStringList m_rowIds;
    WalletBusyButton *m_continue;
    PageSnack *m_snack;
};

class OrmelTopUpPage final : public QWidget {
    Q_OBJECT
public:
    OrmelTopUpPage(SessionController &session, QWidget *parent = nullptr);

    TopUpChoiceState &choice() const { return *m_choice; }
    void continueToCheckout();
    // The pull-down: loads the packages again (the session answers from its
    // cache when it has some) and shows the indicator until that ends.
    void pullToRefresh();
    bool pullRefreshing() const { return m_pulling; }
    QString snackText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> runContinue();
    QCoro::Task<> runPull();
    void updateFromState();
    void syncCards();
    // The page's parts, top to bottom.
    QWidget *buildBar();
    QScrollArea *buildContent();
    void addPackageSection(QVBoxLayout *column, QWidget *content);
    QHBoxLayout *buildSecureLine(QWidget *content);
    QPushButton *buildRulesButton(QWidget *content);
    QWidget *buildBottomBar();

    SessionController &m_session;
    TopUpChoiceState *m_choice;
    QLabel *m_title;
    QToolButton *m_back;
    QToolButton *m_support;
    QScrollArea *m_scroll;
    QWidget *m_pullIndicator;
    MobileWalletCard *m_wallet;
    QLabel *m_heading;
    QWidget *m_loadingBox;
    MobileStoreEmpty *m_empty;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QList<MobileTopUpPackageCard *> m_cards;
    QStringList m_cardIds;
    QLabel *m_secureLine;
    QPushButton *m_rules;
    QWidget *m_bottomBar;
    WalletBusyButton *m_continue;
    PageSnack *m_snack;
    bool m_pulling = false;
};

} // namespace velmoro
