/*
 * Shows the player's friends, the incoming and outgoing requests and a player search on one page
 * that has a wide and a narrow form. The session owns the lists: its changed signal leads to
 * refreshFromSession(), which fills the tabs, badge and list models and lets syncBody() choose
 * what the body shows. Typed text takes its own path through scheduleSearch(), a pause timer and
 * runSearch() into m_searchResults. Row presses arrive in onRowPressed(), and m_busyIds keeps a
 * second action on the same player from starting while one runs. The coroutines may outlive the
 * page, so they test a QPointer before touching members after a wait.
 */
#include "ui/screens/friends/friends_page.h"

#include "core/l10n/launcher_localizations.h"
#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/screens/friends/friend_invite_dialog.h"
#include "ui/screens/friends/friend_profile_dialog.h"
#include "ui/screens/friends/friend_visuals.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/shell_icons.h"
#include "ui/widgets/count_badge.h"
#include "ui/widgets/launcher_layer.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

namespace velmoro {

// A centred spinner for a body that waits.
class FriendsBusySpinner final : public theme::BusyRing {
public:
    explicit FriendsBusySpinner(QWidget *parent)
        : theme::BusyRing(
            20, 40,
            [](QPainter &painter, const QRect &area, int angle) {
                // In a tall body the spinner stays near the top: at a height of 600 its centre is
                // at 120, not 300, and the box runs from 104 to 136.
                const QRectF box(area.width() / 2.0 - 16, std::min(area.height() / 2.0, 120.0) - 16, 32, 32);
                friend_visuals::paintSpinner(painter, box, angle, QColor::fromRgba(friend_visuals::orange));
            },
            parent)
    {
        setObjectName(QStringLiteral("friends_spinner"));
    }
};

// The person-add icon with the number of incoming requests ("99+" from 100 on);
// a tap shows those requests.
class FriendIncomingBadge final : public QAbstractButton {
public:
    explicit FriendIncomingBadge(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("friends_incoming_badge"));
        setFixedSize(46, 44);
        setCursor(Qt::PointingHandCursor);
    }
    void setCount(int count)
    {
        m_count = count;
        // The button has no text of its own, so the painted count is also given to assistive
        // tools.
        setAccessibleName(badgeText());
        // At zero the badge hides itself, and the header layout closes the gap.
        setVisible(count > 0);
        update();
    }
    QString badgeText() const { return count_badge::text(m_count); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        friend_visuals::paintGlyph(painter, QRectF(6, 12, 26, 26), FriendGlyph::personAdd,
                                   QColor::fromRgba(friend_visuals::dark));
        const QString text = badgeText();
        const QFont font = theme::launcherFont(11, QFont::ExtraBold);
        // The pill is 18 high with a radius of 9, so the minimum width makes a single digit a full
        // circle. Text 22 pixels wide gives a pill of 32, which grows to the left from the
        // widget's right edge.
        const double w = std::max(18.0, QFontMetrics(font).horizontalAdvance(text) + 10.0);
        const QRectF pill(width() - w, 2, w, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(friend_visuals::red));
        painter.drawRoundedRect(pill, 9, 9);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(pill, Qt::AlignCenter, text);
    }

private:
    int m_count = 0;
};

// One tab: a segment of the wide selector or a chip of the narrow row.
class FriendTabButton final : public QAbstractButton {
public:
    FriendTabButton(FriendGlyph glyph, QWidget *parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        // A checkable button flips its own state on a click, even when it is the chosen tab;
        // selectTab() sets the state of the three tabs again afterwards.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(theme::launcherFont(14, QFont::Bold));
    }
    void setState(const QString &label, int count, bool desktop)
    {
        // The form is kept because sizeHint() and paintEvent() depend on it, so it has to be set
        // before the tab is measured.
        m_desktop = desktop;
        setText(desktop ? QString(label + QLatin1Char(' ') + QString::number(count))
                        : label + QStringLiteral(" · ") + QString::number(count));
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const int text = fontMetrics().horizontalAdvance(this->text());
        // With text 80 pixels wide the segment asks for 140 by 44, which counts the icon, its gap
        // and the margins. The chip draws no icon and asks for 108 by 38.
        return m_desktop ? QSize(text + 20 + 8 + 32, 44) : QSize(text + 28, 38);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor ink;
        if (m_desktop) {
            // Segments share one outline; the chosen one is tinted.
            if (isChecked()) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor::fromRgba(theme::friendsTabSelected));
                painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 8, 8);
            }
            ink = QColor::fromRgba(isChecked() ? friend_visuals::darkOrange : friend_visuals::dark);
            const QFontMetrics metrics(font());
            const double content = 20 + 8 + metrics.horizontalAdvance(text());
            // Icon and label are centred together until they no longer fit. In a segment 200 wide,
            // text of 100 starts at 36; text of 250 would start at -39, so it is held at 8 and the
            // label is elided to 159 pixels.
            const double left = std::max(8.0, box.center().x() - content / 2);
            friend_visuals::paintGlyph(painter, QRectF(left, box.center().y() - 10, 20, 20), m_glyph, ink);
            painter.setPen(ink);
            painter.setFont(font());
            painter.drawText(QRectF(left + 28, box.top(), box.right() - left - 28 - 4, box.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text(), Qt::ElideRight, int(box.right() - left - 32)));
            return;
        }
        // The chip's label is drawn without eliding, because refreshFromSession() fixes the chip
        // to the size its text asks for.
        const QColor fill = isChecked() ? QColor::fromRgba(friend_visuals::orange) : QColor(Qt::white);
        ink = isChecked() ? QColor(Qt::white) : QColor::fromRgba(theme::friendsChipText);
        painter.setPen(isChecked() ? Qt::NoPen : QPen(QColor::fromRgba(theme::friendsChipBorder), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(box, Qt::AlignCenter, text());
    }

private:
    FriendGlyph m_glyph;
    bool m_desktop = true;
};

namespace {

// The session call behind a row's relationship action.
QCoro::Task<bool> friendsPageCallFor(SessionController &session, friends_rules::FriendAction action,
                                     const LauncherFriend &person)
{
    using friends_rules::FriendAction;
    // The session's methods return tasks that the caller awaits; nothing is awaited here.
    switch (action) {
    case FriendAction::sendRequest:
        return session.friendsProfile().sendFriendRequest(person.userId());
    case FriendAction::removeFriend:
        return session.friendsProfile().removeFriend(person.userId());
    case FriendAction::acceptRequest:
        return session.friendsProfile().acceptFriendRequest(person);
    case FriendAction::cancelRequest:
        return session.friendsProfile().cancelFriendRequest(person);
    case FriendAction::nothing:
        break;
    }
    // An action without a call still yields a task, one that finishes with false, so the caller
    // can await the result in either case. The lambda captures nothing, so the coroutine does not
    // depend on the temporary lambda object, which is gone after this statement.
    return []() -> QCoro::Task<bool> { co_return false; }();
}

} // namespace

// The builders create the widgets and store them in members. applyForm() and refreshFromSession()
// use those members without null checks, so both have to run after the last builder.
FriendsPage::FriendsPage(SessionController &session, bool isDesktop, Actions actions, QWidget *parent)
    : ShellSectionPage(parent)
    , m_session(session)
    , m_actions(std::move(actions))
    , m_desktop(isDesktop)
{
    setObjectName(QStringLiteral("friends_page"));
    const AppStrings texts = session.strings();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(14);

    column->addLayout(buildHeader(texts));
    column->addWidget(buildSearch(texts));
    column->addWidget(buildErrorLine(texts));
    column->addWidget(buildTabs());
    column->addWidget(buildBody(), 1);

    // scheduleSearch() is already connected to the field and uses this timer without a check, so
    // nothing before this line may change the search text.
    m_searchTimer = new QTimer(this);
    // Each accepted change of the text restarts the timer, so a search runs once the typing has
    // paused rather than for every key.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(friends_rules::searchPauseMs);
    connect(m_searchTimer, &QTimer::timeout, this,
            [this] { startGuarded(runSearch(), QStringLiteral("player search")); });

    connect(&m_session, &SessionController::changed, this, &FriendsPage::refreshFromSession);
    applyForm();
    refreshFromSession();
    // Silent: the lists on screen stay while they reload.
    startGuarded(m_session.friendsProfile().refreshFriends(true), QStringLiteral("friends reload"));
}

// Header: title and subtitle, then refresh, invitation and the incoming badge.
QHBoxLayout *FriendsPage::buildHeader(const AppStrings &texts)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = new QLabel(texts.navFriends(), this);
    m_title->setObjectName(QStringLiteral("friends_title"));
    m_subtitle = new QLabel(texts.friendsSubtitle(), this);
    m_subtitle->setObjectName(QStringLiteral("friends_subtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(theme::launcherFont(14));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::friendsMutedText).name()));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_refresh = new FriendActionButton(FriendGlyph::refresh, QColor::fromRgba(friend_visuals::dark),
                                       FriendActionButton::Look::outlined, this);
    m_refresh->setObjectName(QStringLiteral("friends_refresh_button"));
    m_refresh->setToolTip(texts.refresh());
    m_refresh->setFixedSize(44, 44);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        // The button is greyed out when refreshFromSession() runs, so the click checks the
        // session's current state itself. The argument is false here, unlike the silent reload in
        // the constructor.
        if (!m_session.friendsProfile().friendsLoading())
            startGuarded(m_session.friendsProfile().refreshFriends(false), QStringLiteral("friends refresh"));
    });
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    m_invite = new FriendActionButton(FriendGlyph::qr, QColor::fromRgba(friend_visuals::orange),
                                      FriendActionButton::Look::filled, this);
    m_invite->setObjectName(QStringLiteral("friends_invite_button"));
    m_invite->setToolTip(texts.friendInvite());
    // The height feeds the size hint from which applyForm() takes the width of the wide button.
    m_invite->setFixedLabelHeight(44);
    connect(m_invite, &QAbstractButton::clicked, this,
            [this] { startGuarded(showInviteDialog(), QStringLiteral("friend invitation")); });
    header->addWidget(m_invite, 0, Qt::AlignTop);
    m_badge = new FriendIncomingBadge(this);
    m_badge->setToolTip(texts.incomingRequests());
    connect(m_badge, &QAbstractButton::clicked, this, &FriendsPage::showIncomingRequests);
    header->addWidget(m_badge, 0, Qt::AlignTop);
    return header;
}

QWidget *FriendsPage::buildSearch(const AppStrings &texts)
{
    m_searchBox = new QWidget(this);
    m_searchBox->setObjectName(QStringLiteral("friends_search_box"));
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border and background on the box; a rule without a selector would
    // reach its child widgets as well. It has to match the object name set above.
    m_searchBox->setStyleSheet(
        QStringLiteral("#friends_search_box { background: white; border: 1px solid %1; border-radius: 10px; }")
            .arg(QColor(theme::friendsSearchBorder).name()));
    m_searchBox->setFixedHeight(48);
    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(16, 0, 8, 0);
    searchRow->setSpacing(12);
    auto *glass = new QLabel(m_searchBox);
    QPixmap glassPicture(18, 19);
    // A new pixmap has undefined content, so it is cleared before the icon is painted over it.
    glassPicture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label, as a pixmap
        // should not be copied while it is being painted on.
        QPainter painter(&glassPicture);
        painter.setOpacity(0.65);
        shell_chrome::paintIcon(painter, QRectF(0, 0, 18, 19), ShellIcon::search, QColor::fromRgba(theme::friendsInk));
    }
    glass->setPixmap(glassPicture);
    searchRow->addWidget(glass);
    m_search = new QLineEdit(m_searchBox);
    m_search->setObjectName(QStringLiteral("friends_search_field"));
    m_search->setFrame(false);
    m_search->setFont(theme::launcherFont(15));
    m_search->setPlaceholderText(texts.friendSearchHint());
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    searchRow->addWidget(m_search, 1);
    // The box is the field the player sees: the ring goes round it, clear of the typed text.
    theme::setFocusRingOutside(m_search, m_searchBox);
    theme::setFocusRingRadius(m_searchBox, 10);
    // syncBody() shows this button while the text counts as a search.
    m_clear = new QToolButton(m_searchBox);
    m_clear->setObjectName(QStringLiteral("friends_search_clear_button"));
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setToolTip(texts.pick(QStringLiteral("Видалити"), QStringLiteral("Удалить"), QStringLiteral("Delete")));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    searchRow->addWidget(m_clear);
    // textChanged also fires for changes made in code, which is why clearSearch() blocks the
    // field's signals.
    connect(m_search, &QLineEdit::textChanged, this, &FriendsPage::scheduleSearch);
    connect(m_clear, &QToolButton::clicked, this, &FriendsPage::clearSearch);
    return m_searchBox;
}

// The friends area's own failure, with a retry.
QWidget *FriendsPage::buildErrorLine(const AppStrings &texts)
{
    // The line is built once and stays in the layout; refreshFromSession() shows it while the
    // session holds an error and hides it otherwise.
    m_errorLine = new QWidget(this);
    m_errorLine->setObjectName(QStringLiteral("friends_error_line"));
    m_errorLine->setAttribute(Qt::WA_StyledBackground);
    m_errorLine->setStyleSheet(QStringLiteral("#friends_error_line { background: %1; border-radius: 10px; }")
                                   .arg(QColor(theme::friendsErrorLineFill).name()));
    auto *errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(12, 6, 6, 6);
    auto *errorIcon = new QLabel(m_errorLine);
    errorIcon->setText(QStringLiteral("!"));
    errorIcon->setAlignment(Qt::AlignCenter);
    errorIcon->setFixedSize(22, 22);
    errorIcon->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 11px; font-weight: 800;")
                                 .arg(QColor(theme::errorRed).name()));
    errorRow->addWidget(errorIcon);
    m_errorText = new QLabel(m_errorLine);
    m_errorText->setObjectName(QStringLiteral("friends_error_text"));
    // The message comes from the session and is shown literally, so markup characters in it are
    // not interpreted.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::friendsErrorText).name()));
    errorRow->addWidget(m_errorText, 1);
    auto *retry = new FriendActionButton(FriendGlyph::refresh, QColor::fromRgba(friend_visuals::red),
                                         FriendActionButton::Look::plain, m_errorLine);
    retry->setObjectName(QStringLiteral("friends_error_retry_button"));
    retry->setToolTip(texts.refresh());
    retry->setFixedSize(36, 36);
    connect(retry, &QAbstractButton::clicked, this, [this] {
        startGuarded(m_session.friendsProfile().refreshFriends(false), QStringLiteral("friends retry"));
    });
    errorRow->addWidget(retry);
    return m_errorLine;
}

QWidget *FriendsPage::buildTabs()
{
    m_tabsRow = new QWidget(this);
    m_tabsRow->setObjectName(QStringLiteral("friends_tabs"));
    auto *tabs = new QHBoxLayout(m_tabsRow);
    tabs->setContentsMargins(0, 0, 0, 0);
    // The index is the tab's identity across the page: 0 friends, 1 incoming, 2 outgoing. The
    // lists in buildBody(), the labels and counts in refreshFromSession() and the fixed 1 in
    // showIncomingRequests() rely on the same order, so a change here has to be made in those
    // places too.
    const FriendGlyph glyphs[] = {FriendGlyph::people, FriendGlyph::personAdd, FriendGlyph::outbox};
    const char *tabKeys[] = {"friends_tab_friends", "friends_tab_incoming", "friends_tab_outgoing"};
    for (int i = 0; i < 3; ++i) {
        auto *tab = new FriendTabButton(glyphs[i], m_tabsRow);
        tab->setObjectName(QString::fromLatin1(tabKeys[i]));
        connect(tab, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
        tabs->addWidget(tab);
        m_tabs.append(tab);
    }
    return m_tabsRow;
}

// Body: a spinner, one list per tab, the search results.
QStackedWidget *FriendsPage::buildBody()
{
    SessionController *session = &m_session;
    // The lists ask for the strings through this function instead of keeping a copy from
    // construction. It captures the session's address and not the page.
    const auto strings = [session] { return session->strings(); };
    m_content = new QStackedWidget(this);
    m_spinner = new FriendsBusySpinner(m_content);
    m_content->addWidget(m_spinner);
    const char *listKeys[] = {"friends_list_friends", "friends_list_incoming", "friends_list_outgoing"};
    for (int i = 0; i < 3; ++i) {
        auto *list = new FriendListView(QString::fromLatin1(listKeys[i]), strings, m_actions.images, m_content);
        connect(list, &FriendListView::pressed, this, &FriendsPage::onRowPressed);
        m_content->addWidget(list);
        m_tabLists.append(list);
    }
    // Search results have a list and model of their own, so a search leaves the contents of the
    // tabs untouched.
    m_searchList = new FriendListView(QStringLiteral("friends_search_results"), strings, m_actions.images, m_content);
    connect(m_searchList, &FriendListView::pressed, this, &FriendsPage::onRowPressed);
    m_content->addWidget(m_searchList);
    return m_content;
}

FriendsPage::~FriendsPage()
{
    // No new search starts during the teardown. One that is already waiting for its answer finds
    // its QPointer empty and ends.
    m_searchTimer->stop();
    // The full-screen profile lives over the shell, not inside the page.
    if (m_profilePage)
        m_profilePage->deleteLater();
}

void FriendsPage::setDesktop(bool desktop)
{
    // A resize may report the same form again, and the layout work is skipped then. A profile that
    // is already open keeps its form; the next one opened follows the new value.
    if (desktop == m_desktop)
        return;
    m_desktop = desktop;
    // The order matters: applyForm() sets the size policies of the tabs, then refreshFromSession()
    // gives them their new labels and measures them.
    applyForm();
    refreshFromSession();
}

void FriendsPage::applyForm()
{
    const AppStrings texts = m_session.strings();
    layout()->setContentsMargins(m_desktop ? 28 : 14, m_desktop ? 24 : 12, m_desktop ? 28 : 14, m_desktop ? 24 : 10);
    m_title->setFont(theme::launcherFont(m_desktop ? 36 : 26, QFont::Black));
    // An empty text turns the button into its round, icon-only form. The text has to be set before
    // the width is measured below.
    m_invite->setText(m_desktop ? texts.friendInvite() : QString());
    if (m_desktop) {
        // The narrow form pins both dimensions to 44, so those limits are lifted before the width
        // for the label is fixed. The result is a button as wide as its hint and 44 high.
        m_invite->setMinimumSize(0, 44);
        m_invite->setMaximumSize(QWIDGETSIZE_MAX, 44);
        m_invite->setFixedWidth(m_invite->sizeHint().width());
    } else {
        m_invite->setFixedSize(44, 44);
    }
    // The cast holds because buildTabs() gives this row a QHBoxLayout.
    auto *tabs = static_cast<QHBoxLayout *>(m_tabsRow->layout());
    tabs->setSpacing(m_desktop ? 0 : 8);
    m_tabsRow->setAttribute(Qt::WA_StyledBackground, m_desktop);
    m_tabsRow->setStyleSheet(m_desktop ? QStringLiteral("#friends_tabs { background: white; border: 1px solid "
                                                        "%1; border-radius: 10px; }")
                                             .arg(QColor(theme::friendsOutline).name())
                                       : QString());
    // One pixel on each side keeps the segments off the outline drawn by the style sheet.
    if (m_desktop)
        tabs->setContentsMargins(1, 1, 1, 1);
    else
        tabs->setContentsMargins(0, 0, 0, 0);
    // A stretch left by an earlier narrow pass is removed first; otherwise repeated calls would
    // add one after another, and the wide form would share its width with it. takeAt() passes
    // ownership to the caller, hence the delete.
    if (tabs->count() > 0 && tabs->itemAt(tabs->count() - 1)->spacerItem())
        delete tabs->takeAt(tabs->count() - 1);
    // The stretch takes up the spare width, so the chips stay together at the left.
    if (!m_desktop)
        tabs->addStretch(1);
    for (FriendTabButton *tab : m_tabs)
        tab->setSizePolicy(m_desktop ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (FriendListView *list : m_tabLists)
        list->setDesktop(m_desktop);
    m_searchList->setDesktop(m_desktop);
}

void FriendsPage::refreshFromSession()
{
    // A disposed session may still be connected to this page, and its state is not read any more.
    if (m_session.disposed())
        return;
    const AppStrings texts = m_session.strings();
    // The counts and the rows come from this same snapshot, so a tab's number agrees with the list
    // under it.
    const LauncherFriendsSnapshot &snapshot = m_session.friendsProfile().friends();
    m_refresh->setEnabled(!m_session.friendsProfile().friendsLoading());
    m_badge->setCount(int(snapshot.incoming().size()));
    const std::optional<QString> &error = m_session.friendsProfile().friendsError();
    m_errorLine->setVisible(error.has_value());
    // When the error has gone, the old text stays in the hidden label and is replaced by the next
    // error.
    if (error)
        m_errorText->setText(*error);
    const QString labels[] = {texts.navFriends(), texts.incomingRequests(), texts.outgoingRequests()};
    const int counts[] = {int(snapshot.friends().size()), int(snapshot.incoming().size()),
                          int(snapshot.outgoing().size())};
    for (int i = 0; i < 3; ++i) {
        // setState() comes first because the size hint read below depends on the label, the count
        // and the form it stores.
        m_tabs[i]->setState(labels[i], counts[i], m_desktop);
        m_tabs[i]->setChecked(i == m_selectedTab);
        if (!m_desktop)
            m_tabs[i]->setFixedSize(m_tabs[i]->sizeHint());
        else {
            // This undoes the fixed size of a chip. With a minimum width of 0 and no upper limit,
            // the expanding policy lets the three segments share the row.
            m_tabs[i]->setMinimumSize(0, 44);
            m_tabs[i]->setMaximumSize(QWIDGETSIZE_MAX, 44);
        }
    }
    m_tabLists[0]->friendsModel()->setFriends(snapshot.friends());
    m_tabLists[1]->friendsModel()->setFriends(snapshot.incoming());
    m_tabLists[2]->friendsModel()->setFriends(snapshot.outgoing());
    // The empty texts are set on each refresh, so they follow the session's current language.
    m_tabLists[0]->setEmptyText(texts.noFriends());
    m_tabLists[1]->setEmptyText(texts.noIncomingRequests());
    m_tabLists[2]->setEmptyText(texts.noOutgoingRequests());
    m_searchList->setEmptyText(texts.noFriendsFound());
    // The busy marks are handed over again after the rows were replaced, and the choice of the
    // visible widget comes last because it depends on the state updated above.
    syncBusy();
    syncBody();
}

bool FriendsPage::searchMode() const
{
    // The mode is read from the field each time instead of being stored, so it cannot disagree
    // with the text. Text that the rule does not accept as a search leaves the tabs on screen.
    return friends_rules::isSearchText(m_search->text());
}

void FriendsPage::syncBody()
{
    const bool search = searchMode();
    m_clear->setVisible(search);
    m_tabsRow->setVisible(!search);
    if (search) {
        m_searchList->friendsModel()->setFriends(m_searchResults);
        // m_searching is true from the first accepted key until the answer arrives, so the spinner
        // covers the pause before the request as well as the request itself.
        m_content->setCurrentWidget(m_searching ? static_cast<QWidget *>(m_spinner) : m_searchList);
        return;
    }
    const LauncherFriendsSnapshot &snapshot = m_session.friendsProfile().friends();
    // The spinner replaces the lists if there is nothing at all to show. With one outgoing request
    // and no friends, a reload leaves the chosen tab visible.
    const bool allEmpty =
        snapshot.friends().isEmpty() && snapshot.incoming().isEmpty() && snapshot.outgoing().isEmpty();
    if (m_session.friendsProfile().friendsLoading() && allEmpty)
        m_content->setCurrentWidget(m_spinner);
    else
        m_content->setCurrentWidget(m_tabLists[m_selectedTab]);
}

void FriendsPage::syncBusy()
{
    // One player can appear in a tab and in the search results at once, so the same set goes to
    // all four models.
    for (FriendListView *list : m_tabLists)
        list->friendsModel()->setBusyIds(m_busyIds);
    m_searchList->friendsModel()->setBusyIds(m_busyIds);
}

FriendInviteDialog *FriendsPage::inviteDialog() const
{
    // The result is null once the dialog has been destroyed, and before the first one is opened.
    return m_inviteDialog.data();
}

FriendProfilePage *FriendsPage::profilePage() const
{
    return m_profilePage.data();
}

FriendListView *FriendsPage::shownList() const
{
    // While the spinner is the current widget the cast fails and the result is null, so callers
    // have to check it.
    return qobject_cast<FriendListView *>(m_content->currentWidget());
}

void FriendsPage::selectTab(int tab)
{
    // The index goes straight into m_tabs and, through syncBody(), into m_tabLists, so values
    // outside 0 to 2 are ignored.
    if (tab < 0 || tab > 2)
        return;
    m_selectedTab = tab;
    // The loop also restores the check mark when the chosen tab was clicked again, since that
    // click has just switched it off.
    for (int i = 0; i < 3; ++i)
        m_tabs[i]->setChecked(i == tab);
    syncBody();
}

void FriendsPage::showIncomingRequests()
{
    // The tabs are hidden while a search shows its results.
    if (searchMode())
        clearSearch();
    selectTab(1);
    m_tabLists[1]->scrollToTop();
}

// ---- search -------------------------------------------------------------------------------

void FriendsPage::scheduleSearch(const QString &text)
{
    // A search that is still waiting for its pause belongs to the old text, whichever branch
    // follows.
    m_searchTimer->stop();
    if (friends_rules::isSearchText(text)) {
        // Setting this at once puts the spinner in place of the earlier results, so they are not
        // taken for the answer to the new text.
        m_searching = true;
        m_searchTimer->start();
    } else {
        m_searching = false;
        m_searchResults.clear();
    }
    syncBody();
}

void FriendsPage::clearSearch()
{
    m_searchTimer->stop();
    {
        // Without the blocker, clear() would call scheduleSearch() and the body would be updated
        // twice. The blocker silences the field for this block, so the steps below do the
        // resetting themselves. An answer still on its way is dropped by runSearch(), because its
        // query no longer equals the empty field.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    m_searching = false;
    m_searchResults.clear();
    syncBody();
}

QCoro::Task<> FriendsPage::runSearch()
{
    // The page can be closed while the search runs, and this pointer becomes null then.
    QPointer<FriendsPage> self(this);
    const QString query = m_search->text().trimmed();
    auto searching = m_session.friendsProfile().searchPlayers(query);
    const QList<LauncherFriend> found = co_await searching;
    // Only the answer to what the field still says is shown.
    if (!self || self->m_search->text().trimmed() != query)
        co_return;
    // An outdated answer does not get this far. If "ann" was sent and the field now says "anna",
    // the first answer is dropped and m_searching stays true, so the spinner remains until the
    // second one. A space added at the end changes nothing, as both sides are trimmed.
    m_searchResults = found;
    m_searching = false;
    syncBody();
}

// ---- actions -------------------------------------------------------------------------------

void FriendsPage::onRowPressed(const LauncherFriend &person, FriendRowButton button)
{
    switch (button) {
    case FriendRowButton::profile:
        showProfile(person);
        break;
    case FriendRowButton::chat:
        openChat(person);
        break;
    case FriendRowButton::decline:
        startGuarded(decline(person), QStringLiteral("friend decline"));
        break;
    case FriendRowButton::relationship: {
        // startGuarded() gets a task without a result, so this wrapper awaits the action and drops
        // its outcome. The page and the player are parameters, which are kept in the coroutine's
        // frame; captures would be lost together with the lambda object.
        auto run = [](FriendsPage *page, LauncherFriend person) -> QCoro::Task<> {
            auto acting = page->handleAction(std::move(person));
            co_await acting;
        };
        startGuarded(run(this, person), QStringLiteral("friend action"));
        break;
    }
    }
}

void FriendsPage::openChat(const LauncherFriend &person)
{
    // Calling an empty std::function throws, so a page built without a chat callback ignores the
    // press.
    if (m_actions.openChat)
        m_actions.openChat(person);
}

QCoro::Task<bool> FriendsPage::confirmRemove(LauncherFriend person)
{
    // The answer is true if the player confirmed and the page still exists; a page closed during
    // the question counts as a no.
    QPointer<FriendsPage> self(this);
    const AppStrings texts = m_session.strings();
    auto *dialog = new LauncherLayer(this);
    dialog->setObjectName(QStringLiteral("friends_remove_dialog"));
    dialog->setCardMaximumSize(QSize(420, 240));
    auto *column = new QVBoxLayout(dialog->card());
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    column->addWidget(layer::title(texts.removeFriend(), dialog->card()));
    auto *who = new QLabel(QStringLiteral("@") + person.login(), dialog->card());
    who->setObjectName(QStringLiteral("friends_remove_login"));
    // The login is shown literally, so characters that look like markup stay as they are.
    who->setTextFormat(Qt::PlainText);
    who->setFont(theme::launcherFont(15));
    column->addWidget(who);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = layer::textButton(texts.cancel(), dialog->card());
    cancel->setObjectName(QStringLiteral("friends_remove_cancel_button"));
    auto *confirm = layer::filledButton(texts.removeFriend(), dialog->card());
    confirm->setObjectName(QStringLiteral("friends_remove_confirm_button"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                          "border-radius: 8px; padding: 0 16px; }")
                               .arg(layer::css(theme::layerError)));
    // The two buttons end the dialog with Rejected or Accepted, and that code is what the wait
    // below returns. Anything other than Accepted is treated as a refusal.
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    auto asking = layer::openAndWait(dialog);
    const int answer = co_await asking;
    if (!self)
        co_return false;
    co_return answer == QDialog::Accepted;
}

QCoro::Task<friends_rules::ActionOutcome> FriendsPage::handleAction(LauncherFriend person)
{
    using friends_rules::ActionOutcome;
    QPointer<FriendsPage> self(this);
    const QString id = person.userId();
    // A player with an action under way is refused before any question is asked. The outcome
    // notRun tells the caller that no request was sent, which is different from a failed one.
    if (m_busyIds.contains(id))
        co_return ActionOutcome::notRun;
    // The action follows from the relationship in the copy passed in, not from a fresh look at the
    // session's lists.
    const friends_rules::FriendAction action = friends_rules::actionFor(person.relationship());
    if (action == friends_rules::FriendAction::nothing)
        co_return ActionOutcome::notRun;
    if (action == friends_rules::FriendAction::removeFriend) {
        auto asking = confirmRemove(person);
        const bool confirmed = co_await asking;
        // The id is checked again because it is not yet marked while the question is open, so
        // another action on the same player may have started in the meantime.
        if (!self || !confirmed || m_busyIds.contains(id))
            co_return ActionOutcome::notRun;
    }
    // From here on the id has to be taken out again, or the player's rows would stay busy. The
    // catch below makes sure that an exception also reaches the removal.
    m_busyIds.insert(id);
    syncBusy();
    bool succeeded = false;
    try {
        auto running = friendsPageCallFor(m_session, action, person);
        succeeded = co_await running;
    } catch (...) {
        // An exception counts as a failed action and is not passed on to the caller.
        succeeded = false;
    }
    if (!self)
        co_return succeeded ? ActionOutcome::succeeded : ActionOutcome::failed;
    // The search results show the new relationships after the usual pause.
    if (friends_rules::isSearchText(m_search->text()))
        scheduleSearch(m_search->text());
    // The mark is removed whether the action worked or not, so a failed one can be tried again.
    m_busyIds.remove(id);
    syncBusy();
    co_return succeeded ? ActionOutcome::succeeded : ActionOutcome::failed;
}

QCoro::Task<> FriendsPage::decline(LauncherFriend person)
{
    QPointer<FriendsPage> self(this);
    const QString id = person.userId();
    // The set is shared with handleAction(), so a request that is being accepted cannot be
    // declined at the same time, and the other way round.
    if (m_busyIds.contains(id))
        co_return;
    m_busyIds.insert(id);
    syncBusy();
    // The exception is swallowed so that the code below still clears the busy mark.
    try {
        auto declining = m_session.friendsProfile().declineFriendRequest(person);
        co_await declining;
    } catch (...) {}
    if (!self)
        co_return;
    m_busyIds.remove(id);
    syncBusy();
}

// ---- invitations and profiles ------------------------------------------------------------------

QCoro::Task<> FriendsPage::showInviteDialog()
{
    QPointer<FriendsPage> self(this);
    // The value stays empty if the session returns no invitation, and no dialog is opened then.
    std::optional<LauncherFriendInvite> invite;
    try {
        auto creating = m_session.friendsProfile().createFriendInvite();
        invite = co_await creating;
    } catch (...) {
        // The session shows its text in the error line.
        co_return;
    }
    if (!self || !invite)
        co_return;
    // Two quick clicks can start two requests; the later answer closes the dialog of the earlier
    // one, so they do not pile up.
    if (m_inviteDialog)
        m_inviteDialog->close();
    // The fully encoded form percent-encodes characters outside ASCII, which leaves the link as
    // plain ASCII text.
    auto *dialog = new FriendInviteDialog(m_session.strings(), invite->uri().toString(QUrl::FullyEncoded), this);
    m_inviteDialog = dialog;
    dialog->present();
}

void FriendsPage::showProfile(const LauncherFriend &person)
{
    if (m_desktop) {
        // An earlier profile is dismissed first, so the pointer below refers to the one on screen.
        if (m_profileDialog)
            m_profileDialog->dismiss();
        // The chat callback goes through the page's own openChat(), which copes with a missing
        // callback.
        auto *dialog = new FriendProfileDialog(
            m_session, person, m_actions.images, [this](const LauncherFriend &chat) { openChat(chat); }, this);
        m_profileDialog = dialog;
        dialog->present();
        return;
    }
    if (m_profilePage)
        m_profilePage->pop();
    // Both callbacks capture the page, while the profile is shown outside it, which is why the
    // destructor schedules the profile's deletion. The relationship action runs through
    // handleAction(), so the profile and the rows share the same busy marks and the same question
    // before a removal.
    auto *page = new FriendProfilePage(
        m_session, person, m_actions.images, [this](const LauncherFriend &chat) { openChat(chat); },
        [this](LauncherFriend target) { return handleAction(std::move(target)); });
    m_profilePage = page;
    page->showOver(this);
}

} // namespace velmoro
