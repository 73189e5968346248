/*
 * Builds the two top-up forms, a centred dialog card and a scrolling page, each over its own
 * choice object that holds the packages, the selected id and the opening flag. Loads, picks and
 * checkouts change that object and emit changed(); this and the session's changed() lead to
 * updateFromState(), which refreshes texts and visibility and rebuilds the rows or cards when the
 * ids differ. The coroutines hold a QPointer to their object and test it after waiting, because a
 * form can be closed and deleted in the meantime.
 */
#include "ui/screens/wallet/wallet_top_up_forms.h"

#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "core/state/state_error.h"
#include "platform/url_opener.h"
#include "ui/screens/wallet/wallet_links.h"
#include "ui/screens/wallet/wallet_widgets.h"
#include "ui/theme/focus_moves.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/page_snack.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace velmoro {

namespace {

using wallet_rules::TopUpForm;

constexpr int topUpDialogMaxWidth = 620;
// Kept free on each side of the card, so the card reaches its full 620 from a width of 652 on (620
// + 2 * 16).
constexpr int topUpDialogWindowGap = 16;
constexpr int walletSnackMs = 6000;

// The chosen package's part in view, in `form`'s coordinates: a notice after
// Continue must not hide what the player just picked.
QList<QRect> chosenPackageArea(const QWidget *form, const TopUpChoiceState *choice, const QString &prefix)
{
    if (!choice->selectedId())
        return {};
    // The prefix and id must form the same object name that syncRows() or syncCards() gives the
    // widget, or the search finds nothing.
    const auto *chosen = form->findChild<QWidget *>(prefix + *choice->selectedId());
    return {SnackBar::shownRect(chosen, form)};
}

// A scroll area as tall as its content, so the dialog's card fits its rows and
// shrinks (and scrolls) only when the window is too low.
class TopUpRowsScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea limits its own hint to a multiple of the font height, which would cut a long
    // list short. This one reports the full content height plus the frame at top and bottom.
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize(0, 0);
        return {inner.width(), inner.height() + 2 * frameWidth()};
    }
    // The low minimum lets the layout take height away from the rows first when the card has to be
    // shorter than its contents.
    QSize minimumSizeHint() const override { return {0, 60}; }
};

QLabel *topUpFormLabel(QWidget *parent, int pixelSize, QFont::Weight weight, QRgb colour)
{
    auto *label = new QLabel(parent);
    // Texts such as load errors are shown as they are; without this a label could take angle
    // brackets for markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::launcherFont(pixelSize, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(colour).name()));
    return label;
}

// A spinner alone in a box as high as the content it stands for.
QWidget *topUpSpinnerBox(QWidget *parent, const char *key, int height, int spinnerSide, QRgb colour)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QLatin1String(key));
    box->setFixedHeight(height);
    auto *spinnerRow = new QVBoxLayout(box);
    spinnerRow->addWidget(new WalletSpinner(spinnerSide, QColor::fromRgba(colour), box), 0, Qt::AlignCenter);
    return box;
}

QToolButton *topUpFormIconButton(QWidget *parent, const char *key, WalletGlyph glyph, int side)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(key));
    button->setFixedSize(side, side);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setIcon(wallet_paint::glyphIcon(glyph, QColor::fromRgba(theme::walletDarkText), 22));
    button->setIconSize(QSize(22, 22));
    // Half the side as radius makes the hover background a circle: 20 for the dialog's button of
    // 40, 22 for the page's buttons of 44.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(side / 2)
                              .arg(QColor(theme::walletIconButtonHover).name()));
    return button;
}

QStringList topUpIdsOf(const QList<LauncherTopUpPackage> &packages)
{
    QStringList ids;
    for (const LauncherTopUpPackage &package : packages)
        ids << package.id();
    return ids;
}

// The package area's text when there is nothing to buy.
QString topUpEmptyMessage(const SessionController &session)
{
    // An error from the load takes precedence, so the player reads the reason and not just that
    // there are no packages.
    return session.walletModeration().topUpError().value_or(session.strings().topUpPackagesEmpty());
}

} // namespace

// ---- shared state -------------------------------------------------------------------------

TopUpChoiceState::TopUpChoiceState(SessionController &session, TopUpForm form, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_form(form)
{}

// For callers that cannot wait, such as the constructors and the empty state's refresh signal;
// runPull() awaits reloadAndWait() itself.
void TopUpChoiceState::reload()
{
    startGuarded(reloadAndWait(), QStringLiteral("top-up packages"));
}

QCoro::Task<> TopUpChoiceState::reloadAndWait()
{
    QPointer<TopUpChoiceState> self(this);
    // Numbers this load so that only the newest one may store its result. If load 1 is still
    // waiting when load 2 starts, load 1 comes back with serial 1 against a current 2 and is
    // dropped.
    const quint64 serial = ++m_loadSerial;
    // The old list is dropped and the change announced before waiting, so the forms redraw for
    // loading at once.
    m_packages.reset();
    emit changed();
    auto loading = m_session.walletModeration().loadTopUpPackages();
    QList<LauncherTopUpPackage> packages = co_await loading;
    // The pointer must be tested first, since m_loadSerial belongs to an object that may be gone.
    if (!self || serial != m_loadSerial)
        co_return;
    // Settled before the list is moved from on the next line, and before changed(), so the first
    // drawing with packages already has its selection. A selection made earlier survives a reload.
    m_selectedId = wallet_rules::settledSelection(m_form, m_selectedId, packages);
    m_packages = std::move(packages);
    emit changed();
}

// Also empty when an earlier selection is missing from a newly loaded list. The dialog then
// disables Continue, and the page hides its bottom bar.
std::optional<LauncherTopUpPackage> TopUpChoiceState::selected() const
{
    return wallet_rules::selectedPackage(packages(), m_selectedId);
}

QString TopUpChoiceState::recommendedId() const
{
    return wallet_rules::recommendedId(m_form, packages());
}

void TopUpChoiceState::select(const QString &packageId)
{
    // Picking the selected package again changes nothing, so no redraw is triggered.
    if (m_selectedId == packageId)
        return;
    m_selectedId = packageId;
    emit changed();
}

// Opens the selected package's checkout address and reports how it went. The outcome has started
// unset when the call was turned away, and carries a failure text when the address could not be
// opened.
QCoro::Task<TopUpChoiceState::CheckoutOutcome> TopUpChoiceState::openCheckout()
{
    const std::optional<LauncherTopUpPackage> package = selected();
    // Turns away a second click while the first is still opening, and a click without a selected
    // package.
    if (m_opening || !package)
        co_return CheckoutOutcome{};
    QPointer<TopUpChoiceState> self(this);
    // Set before the first wait; otherwise a second click in that turn of the event loop would
    // open the checkout twice.
    m_opening = true;
    emit changed();
    CheckoutOutcome outcome{.started = true};
    try {
        auto opening = wallet_links::openExternalUri(m_session.walletModeration().topUpCheckoutUri(*package));
        co_await opening;
    } catch (const std::exception &error) {
        // The exception ends here as text, so the code below still clears the opening flag and the
        // form becomes usable again.
        outcome.failure = state_error::screenText(error);
    }
    // With the object gone its members must not be touched, but the caller still gets the outcome.
    if (!self)
        co_return outcome;
    m_opening = false;
    emit changed();
    co_return outcome;
}

// ---- dialog -------------------------------------------------------------------------------

OrmelTopUpDialog::OrmelTopUpDialog(SessionController &session, QWidget *host)
    : LauncherLayer(host)
    , m_session(session)
    , m_choice(new TopUpChoiceState(session, TopUpForm::dialog, this))
{
    setObjectName(QStringLiteral("ormel_top_up_dialog"));
    m_card = card();
    m_card->setObjectName(QStringLiteral("ormel_top_up_dialog_card"));
    setCardSurface(theme::walletDialogSurface, 24);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(6);
    column->addLayout(buildHeader());

    m_subtitle = topUpFormLabel(m_card, 14, QFont::Normal, theme::layerMutedText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(m_subtitle);
    // Adds 10, which together with the column's own spacing of 6 leaves 16 between the subtitle
    // and the next visible part.
    column->addSpacing(16 - column->spacing());

    m_loadingBox = topUpSpinnerBox(m_card, "ormel_top_up_loading", 140, 32, theme::brandBlue);
    column->addWidget(m_loadingBox);
    m_emptyText = topUpFormLabel(m_card, 15, QFont::DemiBold, theme::walletMessageText);
    m_emptyText->setObjectName(QStringLiteral("ormel_top_up_empty"));
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setMinimumHeight(120);
    column->addWidget(m_emptyText);
    column->addWidget(buildRows(), 1);

    column->addSpacing(12);
    m_continue = new WalletBusyButton(theme::brandBlue, m_card);
    m_continue->setObjectName(QStringLiteral("ormel_top_up_continue"));
    m_continue->setFixedHeight(50);
    connect(m_continue, &QPushButton::clicked, this, &OrmelTopUpDialog::continueToCheckout);
    column->addWidget(m_continue);

    m_snack = new PageSnack(this, QStringLiteral("top_up_snack"));
    // Given as a callback because both the selection and the rows change while the dialog is open.
    m_snack->setObstacles([this] { return chosenPackageArea(this, m_choice, QStringLiteral("top_up_package_")); });
    connect(m_choice, &TopUpChoiceState::changed, this, &OrmelTopUpDialog::updateFromState);
    connect(&m_session, &SessionController::changed, this, &OrmelTopUpDialog::updateFromState);
    // Must come after all widgets exist, including the notice, because placeContent() at its end
    // reads m_snack.
    updateFromState();
    // Started after the connections, since the load emits changed() before its first wait and the
    // dialog has to hear it to show the spinner.
    m_choice->reload();
}

// The coin, the title and the close button.
QHBoxLayout *OrmelTopUpDialog::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new WalletCoin(34, m_card));
    m_title = topUpFormLabel(m_card, 26, QFont::Black, theme::walletDarkText);
    m_title->setObjectName(QStringLiteral("ormel_top_up_title"));
    header->addWidget(m_title, 1);
    m_close = topUpFormIconButton(m_card, "ormel_top_up_close", WalletGlyph::close, 40);
    connect(m_close, &QToolButton::clicked, this, &LauncherLayer::dismiss);
    header->addWidget(m_close);
    return header;
}

// The packages' rows (syncRows fills them).
QScrollArea *OrmelTopUpDialog::buildRows()
{
    m_scroll = new TopUpRowsScroll(m_card);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(m_scroll);
    list->setObjectName(QStringLiteral("ormel_top_up_rows"));
    // The selector names this one widget, so the white background is not inherited by the rows
    // inside it.
    list->setStyleSheet(QStringLiteral("#ormel_top_up_rows { background: white; }"));
    m_rowsColumn = new QVBoxLayout(list);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(10);
    m_scroll->setWidget(list);
    return m_scroll;
}

void OrmelTopUpDialog::continueToCheckout()
{
    startGuarded(runContinue(), QStringLiteral("top-up checkout"));
}

// Runs one press of Continue: success closes the dialog, a failure leaves it open with a notice.
QCoro::Task<> OrmelTopUpDialog::runContinue()
{
    QPointer<OrmelTopUpDialog> self(this);
    auto opening = m_choice->openCheckout();
    const TopUpChoiceState::CheckoutOutcome outcome = co_await opening;
    // Three reasons to stop: the dialog was deleted, the press was turned away, or the player
    // closed the dialog while waiting. Otherwise a failure notice is raised by the distance from
    // Continue's top to the bottom edge plus 12: at height 700 with the button at 600, that is
    // 112.
    if (!self || !outcome.started || dismissed())
        co_return;
    // Above Continue, so the player can press it again.
    if (outcome.failure)
        m_snack->showFor(*outcome.failure, walletSnackMs, height() - m_continue->mapTo(this, QPoint(0, 0)).y() + 12);
    else
        dismiss();
}

QString OrmelTopUpDialog::snackText() const
{
    return m_snack->shownText();
}

// Redraws the whole dialog from the current state, whichever signal called it, so it can run any
// number of times.
void OrmelTopUpDialog::updateFromState()
{
    const AppStrings texts = m_session.strings();
    m_title->setText(texts.topUpOrmels());
    m_subtitle->setText(texts.topUpOrmelsSubtitle());
    m_close->setToolTip(texts.close());
    const bool loading = m_choice->loading();
    const bool any = !m_choice->packages().isEmpty();
    m_loadingBox->setVisible(loading);
    // The spinner, this message and the rows share one place in the column: the message needs both
    // a finished load and an empty list.
    m_emptyText->setVisible(!loading && !any);
    m_emptyText->setText(topUpEmptyMessage(m_session));
    m_scroll->setVisible(any);
    // Called for an empty list too, which removes the rows of the previous load.
    syncRows();
    m_continue->setVisible(any);
    m_continue->setText(texts.topUpContinue());
    m_continue->setBusy(m_choice->opening());
    m_continue->setEnabled(m_choice->selected().has_value() && !m_choice->opening());
    // Comes last because the card's height follows from the texts, rows and visibility set above.
    placeContent();
}

void OrmelTopUpDialog::syncRows()
{
    const QList<LauncherTopUpPackage> packages = m_choice->packages();
    const QStringList ids = topUpIdsOf(packages);
    // Rows are rebuilt only when the ids or their order differ. A mere pick keeps them, so the
    // focus stays and the row whose click is being handled is not deleted; changed prices reach
    // the rows through setState() below.
    if (ids != m_rowIds) {
        qDeleteAll(m_rows);
        m_rows.clear();
        for (const QString &id : ids) {
            auto *row = new TopUpPackageRow(m_scroll->widget());
            row->setObjectName(QStringLiteral("top_up_package_") + id);
            // The id is captured by value because the handler runs long after this loop has ended.
            connect(row, &QAbstractButton::clicked, this, [this, id] { m_choice->select(id); });
            m_rowsColumn->addWidget(row);
            // Shown now, not on the next turn, so the card is measured with its rows.
            row->show();
            m_rows.append(row);
        }
        m_rowIds = ids;
        // Made after Continue, the rows would come after it on Tab: reading order instead.
        QList<QWidget *> chain{m_close};
        chain.append({m_rows.begin(), m_rows.end()});
        chain.append(m_continue);
        theme::setTabChain(chain);
    }
    const QString recommended = m_choice->recommendedId();
    const int windowWidth = parentWidget() ? parentWidget()->width() : width();
    // Follows the window's width and not the card's: at 500 the pill is 158 wide, at 499 it is
    // 112.
    const int pill = windowWidth >= wallet_rules::widePricePillMinWidth ? 158 : 112;
    const QString tag = m_session.strings().recommended();
    // The index fits both lists, because rows are made one for each id in the packages' order and
    // rebuilt above when that order changes.
    for (qsizetype i = 0; i < packages.size(); ++i) {
        const LauncherTopUpPackage &package = packages.at(i);
        // An absent selection equals no id, so no row is marked as selected then.
        m_rows.at(i)->setState(package, wallet_rules::packagePriceLabel(m_session, package),
                               m_choice->selectedId() == package.id(), package.id() == recommended, tag, pill);
    }
}

// Sizes the card to its contents and centres it in the dialog, within the free gap at each edge.
void OrmelTopUpDialog::placeContent()
{
    // A width of 1000 gives 620, placed at x = 190; a width of 400 gives 368. The lower bound
    // keeps widths under 32 from turning negative.
    const int cardWidth = std::max(0, std::min(topUpDialogMaxWidth, width() - 2 * topUpDialogWindowGap));
    QLayout *layout = m_card->layout();
    m_scroll->updateGeometry(); // its rows changed: the cached height is stale
    // Invalidating drops the layout's cached sizes and activating recomputes them at once, so the
    // heights read below are current.
    layout->invalidate();
    layout->activate();
    // The wrapped texts grow taller as the card gets narrower, so the height is asked for this
    // very width where the layout supports it.
    const int natural =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth) : layout->sizeHint().height();
    // In a dialog 500 high the card gets at most 468; the rows then shrink and scroll.
    const int cardHeight = std::max(0, std::min(natural, height() - 2 * topUpDialogWindowGap));
    m_card->setGeometry((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
    // The selected row and Continue may have moved with the card, so a notice on screen is placed
    // anew.
    if (m_snack->isVisible())
        m_snack->place();
}

// ---- page ---------------------------------------------------------------------------------

OrmelTopUpPage::OrmelTopUpPage(SessionController &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_choice(new TopUpChoiceState(session, TopUpForm::page, this))
{
    setObjectName(QStringLiteral("mobile_ormels_store_page"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#mobile_ormels_store_page { background: %1; }")
                      .arg(QColor(theme::mobilePageBackground).name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildBar());
    // The list takes all spare height, which keeps the top bar and the Continue bar at the edges
    // while only the middle scrolls.
    outer->addWidget(buildContent(), 1);
    outer->addWidget(buildBottomBar());

    m_snack = new PageSnack(this, QStringLiteral("top_up_snack"));
    m_snack->setObstacles(
        [this] { return chosenPackageArea(this, m_choice, QStringLiteral("mobile_top_up_package_")); });
    connect(m_choice, &TopUpChoiceState::changed, this, &OrmelTopUpPage::updateFromState);
    connect(&m_session, &SessionController::changed, this, &OrmelTopUpPage::updateFromState);
    updateFromState();
    m_choice->reload();
}

// The top bar: back, the title and the support mail.
QWidget *OrmelTopUpPage::buildBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("mobile_top_up_bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#mobile_top_up_bar { background: white; border-bottom: 1px solid %1; }")
                           .arg(QColor(theme::walletBarBorder).name()));
    bar->setFixedHeight(60);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 10, 0);
    barRow->setSpacing(6);
    m_back = topUpFormIconButton(bar, "mobile_top_up_back", WalletGlyph::back, 44);
    m_back->setToolTip(tr("Back"));
    // The route is looked up at the click, so the page stores no pointer to it; outside a route
    // the button does nothing.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (AdaptiveMobileRoute *route = AdaptiveMobileRoute::of(this))
            route->dismiss();
    });
    barRow->addWidget(m_back);
    m_title = topUpFormLabel(bar, 20, QFont::ExtraBold, theme::walletDarkText);
    m_title->setObjectName(QStringLiteral("mobile_top_up_title"));
    barRow->addWidget(m_title, 1);
    m_support = topUpFormIconButton(bar, "mobile_top_up_support", WalletGlyph::headset, 44);
    connect(m_support, &QToolButton::clicked, this, [] {
        // Nothing is reported when no mail program takes it.
        (void)platform::urlOpener().openExternal(wallet_rules::supportMailUri());
    });
    barRow->addWidget(m_support);
    return bar;
}

// The scrolling column: the pull indicator, the balance, the packages, the secure line and the rules.
QScrollArea *OrmelTopUpPage::buildContent()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("mobile_top_up_list"));
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 30px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(QColor(theme::walletScrollHandle).name()));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("mobile_top_up_content"));
    content->setStyleSheet(
        QStringLiteral("#mobile_top_up_content { background: %1; }").arg(QColor(theme::mobilePageBackground).name()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(0);
    addPackageSection(column, content);
    column->addSpacing(16);
    column->addLayout(buildSecureLine(content));
    column->addSpacing(8);
    column->addWidget(buildRulesButton(content), 0, Qt::AlignHCenter);
    // Takes up the spare height when the content is shorter than the view, so the parts stay
    // together at the top.
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Wheel events over the list arrive at the viewport and not at the page, so eventFilter() has
    // to watch it there.
    m_scroll->viewport()->installEventFilter(this);
    return m_scroll;
}

// The pull indicator, the balance card, the heading and the packages in their three states.
void OrmelTopUpPage::addPackageSection(QVBoxLayout *column, QWidget *content)
{
    m_pullIndicator = new QWidget(content);
    m_pullIndicator->setObjectName(QStringLiteral("mobile_top_up_pull_indicator"));
    auto *pullRow = new QVBoxLayout(m_pullIndicator);
    pullRow->setContentsMargins(0, 0, 0, 12);
    pullRow->addWidget(new WalletSpinner(26, QColor::fromRgba(theme::walletAccent), m_pullIndicator), 0,
                       Qt::AlignCenter);
    // Stays hidden until runPull() shows it for the time of a pull.
    m_pullIndicator->hide();
    column->addWidget(m_pullIndicator);

    m_wallet = new MobileWalletCard(content);
    // A refresh request is dropped while the balance is already loading, so repeated clicks do not
    // start parallel requests.
    connect(m_wallet, &MobileWalletCard::refreshRequested, this, [this] {
        if (!m_session.walletModeration().walletLoading())
            startGuarded(m_session.walletModeration().refreshWalletBalance(), QStringLiteral("wallet balance"));
    });
    column->addWidget(m_wallet);
    column->addSpacing(18);
    m_heading = topUpFormLabel(content, 18, QFont::ExtraBold, theme::walletDarkText);
    column->addWidget(m_heading);
    column->addSpacing(12);

    m_loadingBox = topUpSpinnerBox(content, "mobile_top_up_loading", 240, 34, theme::walletAccent);
    column->addWidget(m_loadingBox);
    m_empty = new MobileStoreEmpty(content);
    connect(m_empty, &MobileStoreEmpty::refreshRequested, m_choice, &TopUpChoiceState::reload);
    column->addWidget(m_empty);
    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("mobile_top_up_grid"));
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(10);
    // Equal stretch keeps both columns the same width, so a single card in the last row is as wide
    // as the others.
    m_gridLayout->setColumnStretch(0, 1);
    m_gridLayout->setColumnStretch(1, 1);
    column->addWidget(m_grid);
}

// The shield and the line that the payment is secure.
QHBoxLayout *OrmelTopUpPage::buildSecureLine(QWidget *content)
{
    auto *secure = new QHBoxLayout;
    secure->setSpacing(6);
    secure->addStretch(1);
    auto *shield = new QLabel(content);
    shield->setPixmap(
        wallet_paint::glyphIcon(WalletGlyph::shield, QColor::fromRgba(theme::walletSecureText), 16).pixmap(16));
    secure->addWidget(shield);
    m_secureLine = topUpFormLabel(content, 12, QFont::Normal, theme::walletSecureText);
    secure->addWidget(m_secureLine);
    secure->addStretch(1);
    return secure;
}

QPushButton *OrmelTopUpPage::buildRulesButton(QWidget *content)
{
    m_rules = new QPushButton(content);
    m_rules->setObjectName(QStringLiteral("mobile_top_up_rules"));
    m_rules->setFlat(true);
    m_rules->setCursor(Qt::PointingHandCursor);
    m_rules->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-weight: 700;"
                                          " padding: 8px; background: transparent; }")
                               .arg(QColor(theme::walletAccent).name()));
    // The language is read at the click, so the rules open in the one set at that moment.
    connect(m_rules, &QPushButton::clicked, this, [this] {
        (void)platform::urlOpener().openExternal(wallet_rules::purchaseRulesUri(m_session.languageCode()));
    });
    return m_rules;
}

// Continue, pinned under the list.
QWidget *OrmelTopUpPage::buildBottomBar()
{
    m_bottomBar = new QWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("mobile_top_up_bottom_bar"));
    m_bottomBar->setAttribute(Qt::WA_StyledBackground);
    m_bottomBar->setStyleSheet(
        QStringLiteral("#mobile_top_up_bottom_bar { background: white; border-top: 1px solid %1; }")
            .arg(QColor(theme::walletBarBorder).name()));
    auto *bottomRow = new QVBoxLayout(m_bottomBar);
    bottomRow->setContentsMargins(16, 12, 16, 14);
    m_continue = new WalletBusyButton(theme::walletAccent, m_bottomBar);
    m_continue->setObjectName(QStringLiteral("mobile_top_up_continue"));
    m_continue->setFixedHeight(52);
    connect(m_continue, &QPushButton::clicked, this, &OrmelTopUpPage::continueToCheckout);
    bottomRow->addWidget(m_continue);
    return m_bottomBar;
}

void OrmelTopUpPage::continueToCheckout()
{
    startGuarded(runContinue(), QStringLiteral("top-up checkout"));
}

QCoro::Task<> OrmelTopUpPage::runContinue()
{
    // Needed because the player can leave the page while the address is being opened.
    QPointer<OrmelTopUpPage> self(this);
    auto opening = m_choice->openCheckout();
    // A press that was turned away carries no failure, so started needs no test here. The notice
    // is raised above the bottom bar: a bar 80 high gives 92, and without a visible bar it is 20.
    const TopUpChoiceState::CheckoutOutcome outcome = co_await opening;
    // The page stays open after the checkout page has opened.
    if (self && outcome.failure)
        m_snack->showFor(*outcome.failure, walletSnackMs, m_bottomBar->isVisible() ? m_bottomBar->height() + 12 : 20);
}

void OrmelTopUpPage::pullToRefresh()
{
    // One turn of the wheel can send several events; this lets only the first start a reload until
    // that one has ended.
    if (m_pulling)
        return;
    startGuarded(runPull(), QStringLiteral("top-up packages"));
}

QCoro::Task<> OrmelTopUpPage::runPull()
{
    QPointer<OrmelTopUpPage> self(this);
    // Set before the wait, because pullToRefresh() relies on it to refuse further pulls in the
    // meantime.
    m_pulling = true;
    m_pullIndicator->show();
    auto reloading = m_choice->reloadAndWait();
    co_await reloading;
    // If the page was closed during the load, neither the flag nor the indicator exists any more.
    if (!self)
        co_return;
    m_pulling = false;
    m_pullIndicator->hide();
}

QString OrmelTopUpPage::snackText() const
{
    return m_snack->shownText();
}

bool OrmelTopUpPage::eventFilter(QObject *watched, QEvent *event)
{
    // Scrolling up past the top is this form's pull-down.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // A positive delta means scrolling up. At position 0 it pulls, at position 40 it only
        // scrolls. Content that fits the view is always at its minimum, so there each upward turn
        // pulls.
        if (wheel->angleDelta().y() > 0 && bar->value() == bar->minimum())
            pullToRefresh();
    }
    // The base class does not consume the event, so the list still scrolls normally.
    return QWidget::eventFilter(watched, event);
}

void OrmelTopUpPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The page's layout does not manage the notice, so it has to be placed again for the new size.
    if (m_snack->isVisible())
        m_snack->place();
}

void OrmelTopUpPage::keyPressEvent(QKeyEvent *event)
{
    // The keyboard's way to the same reload. Returning without the base class leaves the event
    // accepted, so it does not travel on to the parents.
    if (event->key() == Qt::Key_F5) {
        pullToRefresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OrmelTopUpPage::updateFromState()
{
    const AppStrings texts = m_session.strings();
    m_title->setText(texts.topUpOrmels());
    m_support->setToolTip(texts.emailSupport());
    // The balance comes from the session and not from the choice object, which is one reason the
    // page also listens to the session's changed().
    m_wallet->setState(texts.currentBalance(),
                       wallet_rules::balanceNumber(m_session.walletModeration().walletBalance()),
                       m_session.walletModeration().walletLoading(), texts.refresh());
    m_heading->setText(texts.choosePackage());
    const bool loading = m_choice->loading();
    const bool any = !m_choice->packages().isEmpty();
    m_loadingBox->setVisible(loading);
    m_empty->setVisible(!loading && !any);
    m_empty->setState(topUpEmptyMessage(m_session), texts.refresh());
    m_grid->setVisible(any);
    // Runs before the selected package is read below; it changes only the cards and never the
    // selection.
    syncCards();
    m_secureLine->setText(texts.topUpOrmelsSubtitle());
    m_rules->setText(texts.ormelsPurchaseRules());

    const std::optional<LauncherTopUpPackage> selected = m_choice->selected();
    // Without a selected package there is nothing to continue with, so the whole bar goes and the
    // list gains its height. The button's text is then left as it was, since it cannot be seen.
    m_bottomBar->setVisible(selected.has_value());
    if (selected)
        m_continue->setText(
            wallet_rules::continueLabel(texts.topUpContinue(), wallet_rules::packagePriceLabel(m_session, *selected)));
    m_continue->setBusy(m_choice->opening());
    m_continue->setEnabled(!m_choice->opening());
}

void OrmelTopUpPage::syncCards()
{
    const QList<LauncherTopUpPackage> packages = m_choice->packages();
    const QStringList ids = topUpIdsOf(packages);
    // As in the dialog, a pick leaves the ids equal, so the clicked card lives on and keeps the
    // focus while only its state is refreshed.
    if (ids != m_cardIds) {
        qDeleteAll(m_cards);
        m_cards.clear();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QString id = ids.at(i);
            auto *card = new MobileTopUpPackageCard(m_grid);
            card->setObjectName(QStringLiteral("mobile_top_up_package_") + id);
            connect(card, &QAbstractButton::clicked, this, [this, id] { m_choice->select(id); });
            // Fills the two columns row by row: cards 0, 1 and 2 go to (0, 0), (0, 1) and (1, 0).
            m_gridLayout->addWidget(card, int(i / 2), int(i % 2));
            card->show();
            m_cards.append(card);
        }
        m_cardIds = ids;
        // Made last, the cards would come after Continue on Tab: reading order instead.
        QList<QWidget *> chain{m_cards.begin(), m_cards.end()};
        // The rules link lies between the cards and Continue on the page, so it takes that place
        // in the chain too.
        chain.append({m_rules, m_continue});
        theme::setTabChain(chain);
    }
    const QString recommended = m_choice->recommendedId();
    const QString tag = m_session.strings().recommended();
    // Runs on each update, even with unchanged cards, so that a new price, selection or language
    // reaches them.
    for (qsizetype i = 0; i < packages.size(); ++i) {
        const LauncherTopUpPackage &package = packages.at(i);
        m_cards.at(i)->setState(package, wallet_rules::packagePriceLabel(m_session, package),
                                m_choice->selectedId() == package.id(), package.id() == recommended, tag);
    }
}

} // namespace velmoro
