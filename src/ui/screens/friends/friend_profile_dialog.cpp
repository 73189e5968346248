/*
 * Shows one player's profile in two forms: a desktop dialog on a card and a mobile page laid over
 * its host widget. Both build all their widgets first and then start a coroutine that fetches the
 * profile and switches a three-page stack, where index 0 is loading, 1 is failure and 2 is the
 * filled profile. Relationship and presence come from the friend entry passed to the constructor,
 * while the texts and figures come from the fetched profile. The page can also load again, with a
 * ticket that drops outdated answers, and can run the relationship's action, after which its
 * buttons are synced to the new relationship. Either object can be destroyed while a request is
 * pending, so each coroutine checks a QPointer before it touches members again.
 */
#include "ui/screens/friends/friend_profile_dialog.h"

#include "core/l10n/launcher_localizations.h"
#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/screens/friends/friend_visuals.h"
#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/network_image_cache.h"
#include "ui/widgets/root_page.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// Presence is judged from the list entry, not from the fetched profile, so it can be answered
// before or without a successful load.
bool friendProfileOnline(const LauncherFriend &person)
{
    return friends_rules::isOnline(person.presence());
}

// Builds the wrapping text labels of both forms. An empty colour sets no style sheet, so such a
// label keeps the colour it inherits, and callers may set their own later, as showProfile does for
// the presence line.
QLabel *friendProfileLabel(QWidget *parent, const QString &key, int size, QFont::Weight weight,
                           const QString &colour = QString())
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    // Names and statuses are written by players. Plain text makes Qt show markup in them literally
    // instead of rendering it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::launcherFont(size, weight));
    if (!colour.isEmpty())
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    return label;
}

// A spinner filling its area.
class FriendProfileSpinner final : public theme::BusyRing {
public:
    explicit FriendProfileSpinner(QWidget *parent)
        : theme::BusyRing(
            20, 40,
            [](QPainter &painter, const QRect &area, int angle) {
                // Centres a 32 by 32 ring in whatever area the widget has: in the dialog's 280 by
                // 180 spinner it starts at x 140 - 16 = 124 and y 90 - 16 = 74.
                friend_visuals::paintSpinner(painter, QRectF(area.width() / 2.0 - 16, area.height() / 2.0 - 16, 32, 32),
                                             angle, QColor::fromRgba(friend_visuals::orange));
            },
            parent)
    {
        setObjectName(QStringLiteral("friend_profile_spinner"));
    }
};

// An orange pill as wide as its label.
FriendActionButton *friendProfilePill(FriendGlyph glyph, const QString &key, const QString &text, int height,
                                      QWidget *parent)
{
    auto *button = new FriendActionButton(glyph, QColor::fromRgba(friend_visuals::orange),
                                          FriendActionButton::Look::filled, parent);
    button->setObjectName(key);
    button->setText(text);
    button->setFixedLabelHeight(height);
    // The width is read from the size hint and then frozen, so the text and label height must be
    // set before this line. A text set later would not widen the pill.
    button->setFixedWidth(button->sizeHint().width());
    return button;
}

// The page builds three of these, one for each page of its stack, all with the same object name.
// The caller places the button and connects its click.
FriendActionButton *friendProfileBackButton(QWidget *parent, const AppStrings &texts)
{
    auto *back = new FriendActionButton(FriendGlyph::back, QColor::fromRgba(theme::friendsBackButtonFill),
                                        FriendActionButton::Look::filled, parent);
    back->setObjectName(QStringLiteral("friend_profile_back_button"));
    back->setToolTip(texts.pick(QStringLiteral("Назад"), QStringLiteral("Назад"), QStringLiteral("Back")));
    back->setFixedSize(42, 42);
    return back;
}

} // namespace

// ---- desktop dialog -----------------------------------------------------------------------

FriendProfileDialog::FriendProfileDialog(SessionController &session, LauncherFriend person, NetworkImageCache *images,
                                         FriendChatCallback openChat, QWidget *context)
    : LauncherLayer(context)
    , m_session(session)
    , m_friend(std::move(person))
    , m_images(images)
    , m_openChat(std::move(openChat))
{
    setObjectName(QStringLiteral("friend_profile_dialog"));
    setCardSurface(theme::layerRowSurface, theme::layerRadius);
    // 360 is the fixed width of the profile box and 48 is the left and right margins of the column
    // below, 24 each. Change them together, or the box no longer fits the card exactly.
    setCardMaximumSize(QSize(360 + 48, 520));
    const AppStrings texts = session.strings();
    auto *column = new QVBoxLayout(card());
    column->setContentsMargins(24, 22, 24, 18);
    // The order of the three addWidget calls fixes the indices that load and showProfile use: 0
    // spinner, 1 error text, 2 profile. Inserting a page in between would make them show the wrong
    // one.
    m_content = new QStackedWidget(this);
    auto *spinner = new FriendProfileSpinner(m_content);
    spinner->setFixedSize(280, 180);
    m_content->addWidget(spinner);
    auto *failed = friendProfileLabel(m_content, QStringLiteral("friend_profile_error"), 15, QFont::Normal);
    failed->setText(texts.friendsLoadFailed());
    failed->setAlignment(Qt::AlignCenter);
    m_content->addWidget(failed);
    m_content->addWidget(buildProfileBox(images));
    column->addWidget(m_content, 1, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addLayout(buildButtons(texts));
    // One request per opened dialog.
    startGuarded(load(), QStringLiteral("friend profile"));
}

// The loaded profile: avatar, name, login and status, centred.
QWidget *FriendProfileDialog::buildProfileBox(NetworkImageCache *images)
{
    auto *profileBox = new QWidget(m_content);
    profileBox->setFixedWidth(360);
    auto *cardColumn = new QVBoxLayout(profileBox);
    cardColumn->setSpacing(6);
    auto *avatar = new FriendAvatarView(images, 82, 8, profileBox);
    avatar->setObjectName(QStringLiteral("friend_profile_avatar"));
    // The avatar comes from the entry the dialog was opened with. showProfile fills only the
    // labels, so a newer picture in the fetched profile is not taken over here.
    avatar->setPerson(m_friend.login(), m_friend.avatar(), false, false);
    cardColumn->addWidget(avatar, 0, Qt::AlignHCenter);
    cardColumn->addSpacing(6);
    m_name = friendProfileLabel(profileBox, QStringLiteral("friend_profile_name"), 22, QFont::Bold);
    m_login = friendProfileLabel(profileBox, QStringLiteral("friend_profile_login"), 14, QFont::Normal,
                                 QColor(theme::friendsMutedText).name());
    // All three labels stay empty until showProfile runs. Until then the stack keeps this box
    // hidden behind the spinner or the error.
    m_status = friendProfileLabel(profileBox, QStringLiteral("friend_profile_status"), 14, QFont::Normal);
    for (QLabel *label : {m_name, m_login, m_status}) {
        label->setAlignment(Qt::AlignCenter);
        cardColumn->addWidget(label);
    }
    return profileBox;
}

// Close, and for a friend the button that opens the chat.
QHBoxLayout *FriendProfileDialog::buildButtons(const AppStrings &texts)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *closeButton = layer::textButton(texts.close(), card());
    closeButton->setObjectName(QStringLiteral("friend_profile_close_button"));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(closeButton);
    // For every other relationship, including self, the row ends with the close button alone.
    if (m_friend.relationship() != LauncherFriendRelationship::friends)
        return buttons;
    auto *message = friendProfilePill(FriendGlyph::chat, QStringLiteral("friend_profile_message_button"),
                                      texts.writeMessage(), 42, this);
    connect(message, &QAbstractButton::clicked, this, [this] {
        // Friend and callback are copied to the stack before reject, because closing may end the
        // dialog's life and the members with it. After reject the lambda uses only these copies.
        // The dialog closes first so that the chat does not open beneath it.
        const LauncherFriend person = m_friend;
        const FriendChatCallback openChat = m_openChat;
        reject();
        if (openChat)
            openChat(person);
    });
    buttons->addWidget(message);
    return buttons;
}

// Fetches the profile once and ends in either the failed or the loaded state. A thrown error and
// an empty result are handled alike, since both leave the optional empty.
QCoro::Task<> FriendProfileDialog::load()
{
    // The dialog can be closed and destroyed while the request is pending. This pointer then turns
    // null, and the coroutine leaves without touching a member.
    QPointer<FriendProfileDialog> self(this);
    std::optional<LauncherUserProfile> profile;
    try {
        auto fetching = m_session.friendsProfile().fetchUserProfile(m_friend.userId());
        profile = co_await fetching;
    } catch (...) {}
    if (!self)
        co_return;
    if (!profile) {
        m_state = State::failed;
        m_content->setCurrentIndex(1);
        // Called after the stack has switched, here and in showProfile, so that the placing works
        // with the page now visible.
        placeContent();
        co_return;
    }
    showProfile(*profile);
}

void FriendProfileDialog::showProfile(const LauncherUserProfile &profile)
{
    m_state = State::loaded;
    m_name->setText(profile.displayName());
    m_login->setText(QStringLiteral("@") + profile.login());
    const QString status = profile.status();
    m_status->setText(status);
    // A status of blanks only hides the label, so it leaves no empty line under the login. The
    // text itself is set untrimmed, unlike on the mobile page.
    m_status->setVisible(!status.trimmed().isEmpty());
    m_content->setCurrentIndex(2);
    placeContent();
}

// ---- mobile page parts -----------------------------------------------------------------------

// The cover, the back button and the framed avatar over the cover's lower edge.
class FriendProfileHero final : public QWidget {
public:
    FriendProfileHero(NetworkImageCache *images, QWidget *parent)
        : QWidget(parent)
        , m_images(images)
    {
        setObjectName(QStringLiteral("friend_profile_hero"));
        // Cover and avatar are painted at fixed heights: the cover ends at 190 and the avatar
        // frame at 142 + 96 = 238, its shadow 3 lower. The height must stay large enough for both.
        setFixedHeight(252);
        // Pictures may arrive after the first paint, so each finished image asks for a repaint, in
        // which paintEvent looks its pictures up again. Passing this as context ends the
        // connection with the widget.
        if (images)
            connect(images, &NetworkImageCache::imageReady, this, [this] { update(); });
    }
    // A profile without a header or avatar clears the stored address, so data from an earlier load
    // does not linger. Nothing is looked up here; that happens in paintEvent.
    void setProfile(const LauncherUserProfile &profile, bool online)
    {
        m_cover = profile.header() ? profile.header()->bestUrl() : std::nullopt;
        m_avatar = profile.avatar() ? profile.avatar()->bestUrl() : std::nullopt;
        m_login = profile.login();
        m_online = online;
        update();
    }

protected:
    // Paints the cover first and the avatar over its lower edge. The cover has three outcomes: the
    // picture, a flat colour once the cache reports a failure, or the gradient while there is no
    // address, no cache or no picture yet.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF cover(0, 0, width(), 190);
        QImage coverPicture;
        if (m_cover && m_images)
            coverPicture = m_images->image(*m_cover, NetworkImageCache::decodeWidth(width(), devicePixelRatioF()));
        if (!coverPicture.isNull()) {
            // Scales the picture to cover the whole strip and cuts what sticks out. On a 360 wide
            // hero a 400 by 400 picture becomes 360 by 360 and is drawn from y 95 - 180 = -85, so
            // its middle 190 rows show. Without the clip it would run down behind the avatar.
            const QSizeF scaled = QSizeF(coverPicture.size()).scaled(cover.size(), Qt::KeepAspectRatioByExpanding);
            painter.save();
            painter.setClipRect(cover);
            painter.drawImage(QRectF(cover.center().x() - scaled.width() / 2, cover.center().y() - scaled.height() / 2,
                                     scaled.width(), scaled.height()),
                              coverPicture);
            painter.restore();
        } else if (m_cover && m_images && m_images->failed(*m_cover)) {
            painter.fillRect(cover, QColor::fromRgba(theme::friendsHeroCoverFailed));
        } else {
            QLinearGradient gradient(cover.topLeft(), cover.bottomRight());
            gradient.setColorAt(0, QColor::fromRgba(theme::friendsHeroCoverStart));
            gradient.setColorAt(1, QColor::fromRgba(theme::friendsHeroCoverEnd));
            painter.fillRect(cover, gradient);
        }
        // The avatar: a white frame, the picture or the letter, and the online dot.
        const QRectF frame(16, 142, 96, 96);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(theme::friendsHeroAvatarShadow));
        painter.drawRoundedRect(frame.translated(0, 3), 25, 25);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(frame, 25, 25);
        painter.restore();
        // The frame is 4 wide on each side, which leaves 88 by 88 for the picture. The inner
        // radius is the outer one less that width, 25 - 4 = 21, so the white border keeps an even
        // thickness round the corners.
        const QRectF inner = frame.adjusted(4, 4, -4, -4);
        if (m_avatar) {
            const QImage picture =
                m_images
                    ? m_images->image(*m_avatar, NetworkImageCache::decodeWidth(inner.width(), devicePixelRatioF()))
                    : QImage();
            if (!picture.isNull()) {
                friend_visuals::paintAvatar(painter, inner, 21, m_login, picture);
            } else {
                // No fallback letter for a picture that does not come: a light grey frame.
                painter.save();
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor::fromRgba(theme::friendsHeroAvatarLoading));
                painter.drawRoundedRect(inner, 21, 21);
                painter.restore();
            }
        } else {
            friend_visuals::paintAvatar(painter, inner, 21, m_login, QImage(), 34);
        }
        // The dot lies in the frame's lower right corner: x from 93 to 112 and y from 219 to 238.
        // It is painted last so that the picture cannot cover it.
        if (m_online)
            friend_visuals::paintPresenceDot(painter, QRectF(frame.right() - 19, frame.bottom() - 19, 19, 19), true, 3);
    }

private:
    NetworkImageCache *m_images;
    std::optional<QString> m_cover;
    std::optional<QString> m_avatar;
    QString m_login;
    bool m_online = false;
};

// Up to twelve mini cards wrapped in rows, 10 apart.
class FriendMiniFriends final : public QWidget {
public:
    FriendMiniFriends(NetworkImageCache *images, QWidget *parent)
        : QWidget(parent)
        , m_images(images)
    {
        setObjectName(QStringLiteral("friend_profile_friends"));
    }
    // Replaces all cards. Every entry gets one, as no limit is applied here; the caller chooses
    // which friends to pass. An empty list just removes the old cards.
    void setFriends(const QList<LauncherFriend> &friends)
    {
        // The cards are deleted at once, not later, so this must not be called from within an
        // event of one of them. The list is cleared right after, before anything can use the
        // dangling pointers.
        qDeleteAll(m_cards);
        m_cards.clear();
        for (const LauncherFriend &person : friends) {
            auto *card = new QWidget(this);
            card->setObjectName(QStringLiteral("friend_profile_mini_") + person.userId());
            card->setAttribute(Qt::WA_StyledBackground);
            // The selector names the card by its object name, so the white background and rounded
            // corners do not spread to the avatar and label inside it.
            card->setStyleSheet(
                QStringLiteral("QWidget#%1 { background: white; border-radius: 12px; }").arg(card->objectName()));
            card->setFixedSize(98, 88);
            auto *column = new QVBoxLayout(card);
            column->setContentsMargins(6, 8, 6, 6);
            column->setSpacing(4);
            auto *avatar = new FriendAvatarView(m_images, 46, 8, card);
            avatar->setPerson(person.login(), person.avatar(), false, false);
            column->addWidget(avatar, 0, Qt::AlignHCenter);
            auto *name = new QLabel(card);
            name->setTextFormat(Qt::PlainText);
            name->setFont(theme::launcherFont(12, QFont::Bold));
            name->setAlignment(Qt::AlignCenter);
            // The name is cut to 84 pixels because the card has 98 - 6 - 6 = 86 between its
            // margins. The label does not wrap, so a long name would otherwise be clipped without
            // an ellipsis.
            name->setText(QFontMetrics(name->font()).elidedText(person.displayName(), Qt::ElideRight, 84));
            column->addWidget(name);
            // Qt leaves a child hidden when it is added to a parent that is already visible, so
            // each card has to be shown explicitly.
            card->show();
            m_cards.append(card);
        }
        place();
    }
    int count() const { return int(m_cards.size()); }
    bool hasHeightForWidth() const override { return true; }
    // Gives the height of the wrapped rows. At width 328 a row holds (328 + 10) / 108 = 3 cards,
    // so 7 cards take (7 + 2) / 3 = 3 rows and 3 * 88 + 2 * 10 = 284 pixels.
    int heightForWidth(int width) const override
    {
        if (m_cards.isEmpty())
            return 0;
        // The last card of a row needs no gap after it, hence the extra 10: three cards fit from 3
        // * 98 + 2 * 10 = 314 pixels on. At least one per row also keeps the division below valid
        // at width 0.
        const int perRow = std::max(1, (width + 10) / (98 + 10));
        const int rows = int((m_cards.size() + perRow - 1) / perRow);
        return rows * 88 + (rows - 1) * 10;
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    // Moves the cards by hand, in steps of size plus gap: 98 + 10 across and 88 + 10 down. With
    // three per row, card 4 goes to column 1, row 1, at (108, 98). The count per row must match
    // heightForWidth, or rows would fall outside the reserved height.
    void place()
    {
        const int perRow = std::max(1, (width() + 10) / (98 + 10));
        for (int i = 0; i < m_cards.size(); ++i)
            m_cards[i]->move((i % perRow) * 108, (i / perRow) * 98);
        // No layout holds the cards, so nothing else reports their size. The minimum height makes
        // the page's column keep room for all rows.
        setMinimumHeight(heightForWidth(width()));
    }

    NetworkImageCache *m_images;
    QList<QWidget *> m_cards;
};

// ---- mobile page ---------------------------------------------------------------------------------

FriendProfilePage::FriendProfilePage(SessionController &session, LauncherFriend person, NetworkImageCache *images,
                                     FriendChatCallback openChat, FriendActionCallback onAction, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_friend(std::move(person))
    , m_images(images)
    , m_openChat(std::move(openChat))
    , m_onAction(std::move(onAction))
{
    setObjectName(QStringLiteral("mobile_friend_profile_page"));
    const AppStrings texts = session.strings();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QStackedWidget(this);
    outer->addWidget(m_content);
    // The order fixes the stack indices used later: loading is 0, failure 1 and the scrolling
    // profile, added further down, 2.
    m_content->addWidget(buildStatePane(false, texts));
    m_content->addWidget(buildStatePane(true, texts));

    // The loaded profile, one scrolling page.
    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("friend_profile_body"));
    body->setStyleSheet(
        QStringLiteral("#friend_profile_body { background: %1; }").arg(QColor(theme::friendsProfileBackground).name()));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    m_hero = new FriendProfileHero(images, body);
    auto *heroBack = friendProfileBackButton(m_hero, texts);
    // The hero has no layout, so the button is placed by hand, at the same 14 and 8 offsets that
    // the state panes use as margins. It therefore does not jump when the stack switches.
    heroBack->move(14, 8);
    connect(heroBack, &QAbstractButton::clicked, this, &FriendProfilePage::pop);
    column->addWidget(m_hero);
    column->addLayout(buildDetails(body, texts));
    column->addStretch(1);
    m_scroll->setWidget(body);
    m_content->addWidget(m_scroll);

    // Comes after buildDetails, which creates the two action buttons this call changes. The
    // request starts last, when every widget that showProfile fills exists.
    syncActions();
    retry();
}

// Loading and failure: the back button at the top left over the state.
QWidget *FriendProfilePage::buildStatePane(bool failure, const AppStrings &texts)
{
    auto *pane = new QWidget(m_content);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(14, 8, 14, 24);
    auto *back = friendProfileBackButton(pane, texts);
    connect(back, &QAbstractButton::clicked, this, &FriendProfilePage::pop);
    column->addWidget(back, 0, Qt::AlignLeft);
    if (!failure) {
        column->addWidget(new FriendProfileSpinner(pane), 1);
        return pane;
    }
    column->addStretch(1);
    auto *failed = friendProfileLabel(pane, QStringLiteral("friend_profile_error"), 15, QFont::Normal);
    failed->setText(texts.friendsLoadFailed());
    failed->setAlignment(Qt::AlignCenter);
    column->addWidget(failed);
    auto *retryButton = friendProfilePill(FriendGlyph::refresh, QStringLiteral("friend_profile_retry_button"),
                                          texts.refresh(), 44, pane);
    connect(retryButton, &QAbstractButton::clicked, this, &FriendProfilePage::retry);
    column->addWidget(retryButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return pane;
}

// Under the hero: name, login, presence and status, the actions, the figures and the friends.
QVBoxLayout *FriendProfilePage::buildDetails(QWidget *body, const AppStrings &texts)
{
    auto *details = new QVBoxLayout;
    details->setContentsMargins(16, 0, 16, 0);
    details->setSpacing(6);
    m_name = friendProfileLabel(body, QStringLiteral("friend_profile_name"), 27, QFont::Black);
    m_login = friendProfileLabel(body, QStringLiteral("friend_profile_login"), 15, QFont::Normal,
                                 QColor(theme::friendsMutedText).name());
    m_presence = friendProfileLabel(body, QStringLiteral("friend_profile_presence"), 14, QFont::Bold);
    m_status = friendProfileLabel(body, QStringLiteral("friend_profile_status"), 15, QFont::Normal);
    details->addWidget(m_name);
    details->addWidget(m_login);
    details->addWidget(m_presence);
    details->addSpacing(4);
    details->addWidget(m_status);
    details->addSpacing(14);
    details->addLayout(buildActions(body, texts));
    details->addSpacing(14);
    details->addWidget(buildMetrics(body, texts));
    details->addSpacing(18);
    m_friendsHeading = friendProfileLabel(body, QStringLiteral("friend_profile_friends_heading"), 19, QFont::Black);
    m_friendsHeading->setText(texts.navFriends());
    details->addWidget(m_friendsHeading);
    details->addSpacing(6);
    m_miniFriends = new FriendMiniFriends(m_images, body);
    details->addWidget(m_miniFriends);
    return details;
}

// The relationship's action beside the chat button.
QHBoxLayout *FriendProfilePage::buildActions(QWidget *body, const AppStrings &texts)
{
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    // Glyph and colour are fixed here, while syncActions sets the text, visibility and busy state
    // from the relationship.
    m_mainAction = new FriendActionButton(FriendGlyph::personAdd, QColor::fromRgba(friend_visuals::orange),
                                          FriendActionButton::Look::filled, body);
    m_mainAction->setObjectName(QStringLiteral("friend_profile_main_action"));
    m_mainAction->setFixedLabelHeight(54);
    m_mainAction->setFixedHeight(54);
    m_mainAction->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_mainAction, &QAbstractButton::clicked, this,
            [this] { startGuarded(runRelationshipAction(), QStringLiteral("friend profile action")); });
    actions->addWidget(m_mainAction, 1);
    m_chat = new FriendActionButton(FriendGlyph::chat, QColor::fromRgba(friend_visuals::dark),
                                    FriendActionButton::Look::outlined, body);
    m_chat->setObjectName(QStringLiteral("friend_profile_chat_button"));
    m_chat->setText(texts.writeMessage());
    m_chat->setFixedLabelHeight(54);
    m_chat->setFixedHeight(54);
    m_chat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Here the chat opens first and the page leaves afterwards, the reverse of the dialog. The
    // callback may destroy the page, so it works on copies, and pop runs only if the page still
    // exists.
    connect(m_chat, &QAbstractButton::clicked, this, [this] {
        const LauncherFriend person = m_friend;
        const FriendChatCallback openChat = m_openChat;
        QPointer<FriendProfilePage> self(this);
        if (openChat)
            openChat(person);
        if (self)
            pop();
    });
    actions->addWidget(m_chat, 1);
    return actions;
}

// The friend count and the last activity on a white card, split by a hairline.
QWidget *FriendProfilePage::buildMetrics(QWidget *body, const AppStrings &texts)
{
    auto *metrics = new QWidget(body);
    metrics->setObjectName(QStringLiteral("friend_profile_metrics"));
    metrics->setAttribute(Qt::WA_StyledBackground);
    metrics->setStyleSheet(QStringLiteral("#friend_profile_metrics { background: white; border-radius: 14px; }"));
    auto *metricsRow = new QHBoxLayout(metrics);
    metricsRow->setContentsMargins(0, 14, 0, 14);
    const QString captionColour = QColor(theme::friendsMutedText).name();
    // Takes the label pointer by reference, so the call itself stores the new label in the member
    // that showProfile fills later. Both halves get stretch 1 and so share the width evenly around
    // the divider.
    const auto metric = [&](QLabel *&value, const QString &caption, const QString &key) {
        auto *half = new QVBoxLayout;
        value = friendProfileLabel(metrics, key, 22, QFont::Black);
        value->setAlignment(Qt::AlignCenter);
        auto *captionLabel =
            friendProfileLabel(metrics, key + QStringLiteral("_caption"), 13, QFont::Normal, captionColour);
        captionLabel->setText(caption);
        captionLabel->setAlignment(Qt::AlignCenter);
        half->addWidget(value);
        half->addWidget(captionLabel);
        metricsRow->addLayout(half, 1);
    };
    metric(m_friendCount, texts.navFriends(), QStringLiteral("friend_profile_friend_count"));
    auto *divider = new QWidget(metrics);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(theme::friendsDivider).name()));
    metricsRow->addWidget(divider);
    metric(m_onlineValue, texts.lastActive(), QStringLiteral("friend_profile_online_value"));
    return metrics;
}

FriendProfilePage::~FriendProfilePage()
{
    // The host is set only by showOver, so a page that was never shown has no filter to remove.
    if (m_host)
        m_host->removeEventFilter(this);
}

// The page lies over other widgets and its scroll area is transparent. Without this fill the host
// would show through, most visibly around the spinner and the error.
void FriendProfilePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(theme::friendsProfileBackground));
}

bool FriendProfilePage::online() const
{
    return friendProfileOnline(m_friend);
}

// Counts the cards built so far, which is 0 until a profile has loaded.
int FriendProfilePage::shownMiniFriends() const
{
    return m_miniFriends->count();
}

// Covers the nearest RootPage above the context, or the context's whole window when there is none.
// The context itself may be that RootPage, as the search starts with it.
void FriendProfilePage::showOver(QWidget *context)
{
    QWidget *host = context;
    while (host && !qobject_cast<RootPage *>(host))
        host = host->parentWidget();
    if (!host)
        host = context->window();
    m_host = host;
    // setParent hides a widget, so show has to follow. The geometry is set by hand because no
    // layout of the host manages the page, and raise puts it above its new siblings.
    setParent(host);
    setGeometry(host->rect());
    host->installEventFilter(this);
    raise();
    show();
}

// Keeps the page as large as its host. The event is passed on and not consumed, so the host still
// handles its own resize.
bool FriendProfilePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host.data() && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    return QWidget::eventFilter(watched, event);
}

// Hides the page at once but deletes it only when control is back in the event loop. That matters
// because pop runs inside the click of one of the page's own buttons, and because the listeners of
// popped still need a valid object.
void FriendProfilePage::pop()
{
    if (isHidden() && !m_host)
        return;
    hide();
    emit popped();
    deleteLater();
}

void FriendProfilePage::retry()
{
    // A newer request replaces the one in flight.
    m_state = State::loading;
    m_content->setCurrentIndex(0);
    // The ticket is raised before the new load starts. If request 5 is still pending when request
    // 6 begins, the answer to 5 no longer matches and is dropped, whichever arrives first.
    startGuarded(load(++m_ticket), QStringLiteral("friend profile"));
}

QCoro::Task<> FriendProfilePage::load(quint64 ticket)
{
    QPointer<FriendProfilePage> self(this);
    std::optional<LauncherUserProfile> profile;
    try {
        auto fetching = m_session.friendsProfile().fetchUserProfile(m_friend.userId());
        profile = co_await fetching;
    } catch (...) {}
    // The pointer is tested first, since m_ticket is a member and may be read only while the page
    // lives. An outdated request leaves before it can set the failed state over a newer one.
    if (!self || ticket != m_ticket)
        co_return;
    if (!profile) {
        m_state = State::failed;
        m_content->setCurrentIndex(1);
        co_return;
    }
    showProfile(*profile);
}

// Fills every part from the profile and switches the stack last, so the page appears complete. The
// action buttons are not touched here, since they follow m_friend through syncActions.
void FriendProfilePage::showProfile(const LauncherUserProfile &profile)
{
    const AppStrings texts = m_session.strings();
    m_state = State::loaded;
    const bool isOnline = online();
    m_hero->setProfile(profile, isOnline);
    m_name->setText(profile.displayName());
    m_login->setText(QStringLiteral("@") + profile.login());
    m_presence->setText(QStringLiteral("● ") + (isOnline ? texts.online() : texts.lastActive()));
    m_presence->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor(isOnline ? theme::friendsOnline : theme::friendsMutedText).name()));
    const QString status = profile.status().trimmed();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    // Counts the whole friend list, whereas the cards below show only what miniFriendsOf picks
    // from it, so the two numbers can differ.
    m_friendCount->setText(QString::number(profile.friends().size()));
    m_onlineValue->setText(isOnline ? texts.online() : QStringLiteral("—"));
    m_onlineValue->setStyleSheet(isOnline ? QStringLiteral("color: %1;").arg(QColor(theme::friendsOnline).name())
                                          : QString());
    const QList<LauncherFriend> mini = friends_rules::miniFriendsOf(profile.friends());
    // With no cards to show, heading and cards both disappear, so no title stands over an empty
    // area.
    m_friendsHeading->setVisible(!mini.isEmpty());
    m_miniFriends->setVisible(!mini.isEmpty());
    m_miniFriends->setFriends(mini);
    m_content->setCurrentIndex(2);
}

// Derives both buttons from m_friend and m_busy, so it has to run after each change of either. A
// friend gets remove and chat, an incoming request only accept, and for self both buttons are
// hidden.
void FriendProfilePage::syncActions()
{
    const AppStrings texts = m_session.strings();
    using R = LauncherFriendRelationship;
    const R relationship = m_friend.relationship();
    m_mainAction->setVisible(relationship != R::self);
    switch (relationship) {
    case R::none:
        m_mainAction->setText(texts.addFriend());
        break;
    case R::friends:
        m_mainAction->setText(texts.removeFriend());
        break;
    case R::incoming:
        m_mainAction->setText(texts.accept());
        break;
    case R::outgoing:
        m_mainAction->setText(texts.cancelRequest());
        break;
    case R::self:
        break;
    }
    m_mainAction->setBusy(m_busy);
    m_mainAction->setEnabled(!m_busy);
    m_chat->setVisible(relationship == R::friends);
}

QCoro::Task<> FriendProfilePage::runRelationshipAction()
{
    using friends_rules::ActionOutcome;
    QPointer<FriendProfilePage> self(this);
    // The busy flag stops a second action while one is running. Without a callback nothing starts,
    // and the button does not turn busy.
    if (m_busy || !m_onAction)
        co_return;
    // The relationship is noted before the action runs, because the rule below needs the starting
    // point together with the outcome.
    const LauncherFriendRelationship before = m_friend.relationship();
    m_busy = true;
    syncActions();
    ActionOutcome outcome = ActionOutcome::failed;
    try {
        auto acting = m_onAction(m_friend);
        outcome = co_await acting;
    } catch (...) {
        // A thrown error counts as a failed outcome, so the code below still runs and the button
        // does not stay busy for as long as the page lives.
        outcome = ActionOutcome::failed;
    }
    if (!self)
        co_return;
    // The new relationship is worked out from the session's friend list as it stands after the
    // action, the old relationship and the outcome. The profile is not fetched again, so the
    // friend count and the cards keep their loaded values.
    const LauncherFriendRelationship after = friends_rules::relationshipAfterAction(
        m_session.friendsProfile().friends(), m_friend.userId(), before, outcome);
    m_friend = m_friend.copyWith(std::nullopt, after);
    m_busy = false;
    syncActions();
}

} // namespace velmoro
