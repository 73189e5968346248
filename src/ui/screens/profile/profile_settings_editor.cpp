/*
 * Runs the profile settings form and the layer that shows it over the launcher window. The editor
 * takes its working values from the session once, and the widgets change those copies.
 * updateFromSession() runs on session changes and arriving pictures and refreshes pictures,
 * privacy choices and enabled states, but leaves typed text alone. Saving validates first, then
 * sends the profile and after it the privacy choices. The overlay places the editor as a dialog or
 * bottom sheet and reports outside presses and long header drags as closeRequested, on which the
 * layer dismisses itself.
 */
#include "ui/screens/profile/profile_settings_editor.h"

#include "core/l10n/launcher_localizations.h"
#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/screens/profile/profile_dialog_controls.h"
#include "ui/screens/profile/profile_editor_rules.h"
#include "ui/screens/profile/profile_editor_widgets.h"
#include "ui/screens/profile/profile_image_upload.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/launcher_layer.h"
#include "ui/widgets/network_image_cache.h"

#include <QCoro/QCoroSignal>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmoro {

// ---- the editor ---------------------------------------------------------------------

ProfileSettingsEditor::ProfileSettingsEditor(SessionController &session, bool asBottomSheet, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_asBottomSheet(asBottomSheet)
    , m_today(QDate::currentDate())
    , m_images(new NetworkImageCache(this))
{
    setObjectName(QStringLiteral("profile_settings_editor"));
    const AppStrings texts = session.strings();

    // Working values, taken once.
    const LauncherProfileSettings base = profile_editor_rules::baseSettings(
        session.friendsProfile().profileSettings(), session.friendsProfile().profile(), session.user());
    // From here on these members, not the widgets, hold the gender and birth date. A zero date
    // part means none is chosen.
    m_gender = base.gender();
    m_day = base.birthDay();
    m_month = base.birthMonth();
    m_year = base.birthYear();
    // If the session has no privacy settings yet, the form starts from default-constructed ones.
    m_privacy = session.friendsProfile().privacySettings().value_or(LauncherPrivacySettings());

    // The header starts without a close action; updateFromSession() supplies it at the end of the
    // constructor and withdraws it while the session is busy.
    m_header = new ProfileDialogHeader(texts.profileSettings(), std::nullopt, {}, this);
    // paintEvent() fills the header and footer areas itself, clipped to the rounded panel.
    // Backgrounds painted by the children would square off those corners.
    m_header->setBackgroundPainted(false);
    // Built top to bottom, so Tab follows the screen: close, the body, Cancel, Save.
    buildBody();
    // The sections are children of m_body and read m_gender, m_privacy and m_today, so the body
    // and the working values must exist before this point.
    m_media = buildMediaSection();
    m_info = buildInfoSection();
    m_privacySection = buildPrivacySection();
    m_security = buildSecuritySection();
    m_footer = new ProfileDialogFooter(
        texts.cancel(), texts.save(), [this] { requestClose(); },
        [this] { startGuarded(saveProfile(), QStringLiteral("profile settings save")); }, this);
    m_footer->setBackgroundPainted(false);
    // The text fields are filled only here, once the sections have created them. No later refresh
    // sets these four again, so a session change cannot overwrite what the player is typing.
    m_login->setText(base.login());
    m_realName->setText(base.realName());
    m_status->setText(base.status());
    m_email->setText(profile_editor_rules::initialEmail(session.friendsProfile().emailBinding(), session.user()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    // The scroll area takes all the spare height, so the header and footer stay in place while the
    // sections scroll.
    column->addWidget(m_scroll, 1);
    column->addWidget(m_footer);

    // A picture that was not ready on the first request gets into the previews through this
    // connection, which makes updateImages() ask the cache again.
    connect(m_images, &NetworkImageCache::imageReady, this, &ProfileSettingsEditor::updateFromSession);
    connect(&session, &SessionController::changed, this, &ProfileSettingsEditor::updateFromSession);
    // The body has no layout until this first call; later ones come from the viewport's resize
    // events.
    layOutSections();
    refreshDateFields();
    updateFromSession();
}

void ProfileSettingsEditor::buildBody()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("profile_settings_body"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling the sections have to fit the width, which is why layOutSections()
    // chooses between one and two columns.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget(m_scroll);
    m_body->setObjectName(QStringLiteral("profile_settings_sections"));
    // The body is painted opaque in the panel's grey: nothing behind the panel shows through.
    QPalette grey = m_body->palette();
    grey.setColor(QPalette::Window, QColor(profile_controls::panelBackground));
    m_body->setPalette(grey);
    m_body->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(grey);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->setWidget(m_body);
    // The viewport is watched rather than the editor because a vertical scroll bar that appears or
    // goes also changes the width left for the sections.
    m_scroll->viewport()->installEventFilter(this);
}

ProfileSettingsEditor::~ProfileSettingsEditor() = default;

int ProfileSettingsEditor::bodyWidth() const
{
    // Takes off the same margin that layOutSections() puts on each side, so the result is the room
    // the sections really have.
    return m_scroll->viewport()->width() - 2 * profile_editor_view::bodyMargin;
}

QWidget *ProfileSettingsEditor::buildMediaSection()
{
    using namespace profile_editor_view;
    const AppStrings texts = m_session.strings();
    auto *section = new ProfileDialogSection(texts.profileMedia(), m_body);
    section->setObjectName(QStringLiteral("profile_media_section"));
    // updateImages() casts m_cover and m_avatar back to the exact types created here, so the two
    // places must change together.
    auto *cover = new ProfileCoverPreview(section);
    m_cover = cover;
    section->content()->addWidget(cover);
    auto *avatar = new ProfileAvatarCircle(section);
    m_avatar = avatar;
    section->content()->addWidget(avatar, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Neither button has an action yet: updateImages() sets both, and removes them while the
    // session is busy.
    m_changeAvatar = new ProfileSecondaryButton(texts.changeAvatar(), section);
    m_changeAvatar->setObjectName(QStringLiteral("profile_change_avatar"));
    m_changeHeader = new ProfileSecondaryButton(texts.changeHeader(), section);
    m_changeHeader->setObjectName(QStringLiteral("profile_change_header"));
    buttons->addStretch(1);
    buttons->addWidget(m_changeAvatar);
    buttons->addWidget(m_changeHeader);
    buttons->addStretch(1);
    section->content()->addLayout(buttons);
    section->content()->addWidget(
        note(texts.cropAvatarRequirements() + QLatin1Char('\n') + texts.cropHeaderRequirements(), section));
    return section;
}

QWidget *ProfileSettingsEditor::buildInfoSection()
{
    using namespace profile_editor_view;
    namespace rules = profile_editor_rules;
    const AppStrings texts = m_session.strings();
    auto *section = new ProfileDialogSection(texts.profileInfo(), m_body);
    section->setObjectName(QStringLiteral("profile_info_section"));
    QVBoxLayout *content = section->content();

    m_login = oneLineField(QStringLiteral("profile_login_field"), texts.login(), rules::loginMaxLength, section);
    m_realName =
        oneLineField(QStringLiteral("profile_real_name_field"), texts.realName(), rules::realNameMaxLength, section);
    m_status = new ProfileTextField(
        {.label = texts.profileDescription(), .maxLength = rules::statusMaxLength, .minLines = 3, .maxLines = 5},
        section);
    m_status->setObjectName(QStringLiteral("profile_description_field"));
    for (ProfileTextField *field : {m_login, m_realName, m_status}) {
        // An edit in one of these fields clears the errors of all three. The birth date error
        // stays until a new date part is chosen or the form is validated again.
        connect(field, &ProfileTextField::edited, this, [this] { clearInfoErrors(); });
        content->addWidget(field);
    }

    content->addWidget(heading(texts.birthDate(), section));
    content->addLayout(buildBirthDateRow(texts, section));
    m_birthError = new FieldError({}, section);
    m_birthError->setObjectName(QStringLiteral("profile_birth_error"));
    m_birthError->setVisible(false);
    content->addWidget(m_birthError);

    content->addWidget(heading(texts.gender(), section));
    auto *genderRow = new QHBoxLayout;
    genderRow->setSpacing(8);
    const QStringList genderLabels{texts.genderUnspecified(), texts.genderMale(), texts.genderFemale()};
    // The button's index is the stored gender value: 0 unspecified, 1 male, 2 female. Reordering
    // the labels would change what gets saved.
    for (int value = 0; value < 3; ++value) {
        auto *button = new ProfileGenderButton(genderLabels[value], section);
        button->setObjectName(QStringLiteral("profile_gender_%1").arg(value));
        connect(button, &QAbstractButton::clicked, this, [this, value] { setGender(value); });
        genderRow->addWidget(button, 1);
        m_genderButtons << button;
    }
    content->addLayout(genderRow);
    // Has to follow the loop, since it checks the button of the working value among those just
    // added.
    setGender(m_gender);
    return section;
}

// Day, month and year; the days follow the month and year chosen.
QHBoxLayout *ProfileSettingsEditor::buildBirthDateRow(const AppStrings &texts, QWidget *section)
{
    using profile_editor_view::numberItems;
    namespace rules = profile_editor_rules;
    auto *dateRow = new QHBoxLayout;
    dateRow->setSpacing(8);
    // The list of days starts empty because it depends on the month and year; refreshDateFields()
    // fills it.
    m_dayField = new ProfileDropdown(texts.day(), {}, section);
    m_dayField->setObjectName(QStringLiteral("profile_birth_day"));
    m_monthField = new ProfileDropdown(texts.month(), {}, section);
    m_monthField->setObjectName(QStringLiteral("profile_birth_month"));
    m_yearField = new ProfileDropdown(texts.year(), numberItems(rules::birthYears(m_today.year())), section);
    m_yearField->setObjectName(QStringLiteral("profile_birth_year"));
    QList<ProfileDropdown::Item> months;
    const QStringList monthNames = rules::monthNames(texts.languageCode());
    // Values run from 1 to 12 while the names are indexed from 0, so month 1 takes name 0. value()
    // gives an empty label rather than failing if a name is absent.
    for (int month = 1; month <= 12; ++month)
        months.append({QVariant(month), monthNames.value(month - 1)});
    m_monthField->setItems(months);
    // A null value converts to 0, which the choose methods treat as no choice.
    m_dayField->setOnChanged([this](const QVariant &value) { chooseDay(value.toInt()); });
    m_monthField->setOnChanged([this](const QVariant &value) { chooseMonth(value.toInt()); });
    m_yearField->setOnChanged([this](const QVariant &value) { chooseYear(value.toInt()); });
    for (ProfileDropdown *field : {m_dayField, m_monthField, m_yearField})
        dateRow->addWidget(field, 1);
    return dateRow;
}

QWidget *ProfileSettingsEditor::buildPrivacySection()
{
    using namespace profile_editor_view;
    const AppStrings texts = m_session.strings();
    auto *section = new ProfileDialogSection(texts.profilePrivacy(), m_body);
    section->setObjectName(QStringLiteral("profile_privacy_section"));
    QVBoxLayout *content = section->content();

    auto *switchRow = new QHBoxLayout;
    auto *switchLabel = new QLabel(texts.privateProfile(), section);
    switchLabel->setTextFormat(Qt::PlainText);
    switchLabel->setFont(theme::launcherFont(15, QFont::DemiBold));
    switchLabel->setStyleSheet(QStringLiteral("color:%1;").arg(QColor(theme::profileDialogTitleText).name()));
    m_privateProfile = new ProfileSwitch(section);
    m_privateProfile->setObjectName(QStringLiteral("profile_private_switch"));
    m_privateProfile->setChecked(m_privacy.privateProfile());
    // clicked comes only from the player. toggled would also fire when updatePrivacy() sets the
    // switch, and would lead from the refresh back into setPrivacy().
    connect(m_privateProfile, &QAbstractButton::clicked, this,
            [this](bool on) { setPrivacy(m_privacy.copyWith({.privateProfile = on})); });
    switchRow->addWidget(switchLabel, 1);
    switchRow->addWidget(m_privateProfile);
    content->addLayout(switchRow);
    content->addWidget(divider(section));

    // The first text of each pair is the value kept in the settings and sent, so it must not be
    // translated; the second is the label shown.
    const QList<ProfileDropdown::Item> audiences{{QStringLiteral("everyone"), texts.privacyEveryone()},
                                                 {QStringLiteral("friends"), texts.privacyFriendsOnly()},
                                                 {QStringLiteral("nobody"), texts.privacyNobody()}};
    using Setter = LauncherPrivacySettings::Changes (*)(const QString &);
    // Each entry carries a function that builds a change naming a single setting. The lambdas
    // capture nothing, so they convert to plain function pointers and can be kept in a list after
    // this array is gone.
    const struct {
        QString key;
        QString label;
        Setter change;
    } choices[] = {
        {QStringLiteral("messages"), texts.privacyMessages(),
         [](const QString &v) { return LauncherPrivacySettings::Changes{.messages = v}; }},
        {QStringLiteral("game_invites"), texts.privacyGameInvites(),
         [](const QString &v) { return LauncherPrivacySettings::Changes{.gameInvites = v}; }},
        {QStringLiteral("group_invites"), texts.privacyGroupInvites(),
         [](const QString &v) { return LauncherPrivacySettings::Changes{.groupInvites = v}; }},
        {QStringLiteral("friend_requests"), texts.privacyFriendRequests(),
         [](const QString &v) { return LauncherPrivacySettings::Changes{.friendRequests = v}; }},
        {QStringLiteral("presence"), texts.privacyPresence(),
         [](const QString &v) { return LauncherPrivacySettings::Changes{.presence = v}; }},
    };
    auto *fields = new QVBoxLayout;
    fields->setSpacing(10);
    for (const auto &choice : choices) {
        auto *field = new ProfileDropdown(choice.label, audiences, section);
        field->setObjectName(QStringLiteral("profile_privacy_") + choice.key);
        // The two lists grow together, so the same index gives a field and the change that belongs
        // to it; updatePrivacy() relies on that.
        m_privacyChanges << choice.change;
        fields->addWidget(field);
        m_privacyFields << field;
    }
    content->addLayout(fields);
    return section;
}

QWidget *ProfileSettingsEditor::buildSecuritySection()
{
    using namespace profile_editor_view;
    const AppStrings texts = m_session.strings();
    auto *section = new ProfileDialogSection(texts.profileSecurity(), m_body);
    section->setObjectName(QStringLiteral("profile_security_section"));
    QVBoxLayout *content = section->content();

    m_oldPassword = oneLineField(QStringLiteral("profile_old_password"), texts.oldPassword(), {}, section, true);
    m_newPassword = oneLineField(QStringLiteral("profile_new_password"), texts.newPassword(), {}, section, true);
    for (ProfileTextField *field : {m_oldPassword, m_newPassword}) {
        // changePassword() shows its error under the old password even when the new one is at
        // fault, so an edit in either field must clear it there.
        connect(field, &ProfileTextField::edited, this, [this] { m_oldPassword->setErrorText(std::nullopt); });
        content->addWidget(field);
    }
    m_changePassword = new ProfilePrimaryButton(texts.changePassword(), section);
    m_changePassword->setObjectName(QStringLiteral("profile_change_password"));
    m_changePassword->setOnPressed(
        [this] { startGuarded(changePassword(), QStringLiteral("profile password change")); });
    content->addWidget(m_changePassword, 0, Qt::AlignRight);
    content->addWidget(divider(section));

    m_email = new ProfileTextField({.label = texts.email(), .keyboardType = Qt::ImhEmailCharactersOnly}, section);
    m_email->setObjectName(QStringLiteral("profile_email_field"));
    connect(m_email, &ProfileTextField::edited, this, [this] { m_email->setErrorText(std::nullopt); });
    content->addWidget(m_email);
    // The note stays empty and the button below has no action until updateSecurity() fills them
    // from the e-mail binding.
    m_emailState = note({}, section);
    m_emailState->setObjectName(QStringLiteral("profile_email_state"));
    content->addWidget(m_emailState);
    m_emailButton = new ProfilePrimaryButton(texts.confirmEmail(), section);
    m_emailButton->setObjectName(QStringLiteral("profile_email_button"));
    content->addWidget(m_emailButton, 0, Qt::AlignRight);
    return section;
}

void ProfileSettingsEditor::layOutSections()
{
    const int width = bodyWidth();
    m_twoColumns = profile_editor_rules::usesTwoColumns(width);
    // Resize events come in quick succession during a drag. The layout is rebuilt only when the
    // number of columns changes.
    if (m_laidOutTwoColumns == m_twoColumns)
        return;
    m_laidOutTwoColumns = m_twoColumns;
    // A widget can have only one layout, so the old one has to go before the next is created.
    // Deleting it leaves the sections alive, as they belong to m_body.
    delete m_body->layout();
    const int gap = profile_editor_view::sectionGap;
    const int margin = profile_editor_view::bodyMargin;
    if (m_twoColumns) {
        auto *row = new QHBoxLayout(m_body);
        row->setContentsMargins(margin, margin, margin, margin);
        row->setSpacing(gap);
        m_media->setFixedWidth(profile_editor_view::mediaColumnWidth);
        row->addWidget(m_media, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(gap);
        column->addWidget(m_info);
        column->addWidget(m_privacySection);
        column->addWidget(m_security);
        // The stretch takes up spare height at the end, so the sections keep their natural size at
        // the top.
        column->addStretch(1);
        row->addLayout(column, 1);
    } else {
        auto *column = new QVBoxLayout(m_body);
        column->setContentsMargins(margin, margin, margin, margin);
        column->setSpacing(gap);
        // Undoes setFixedWidth() from the two-column form, which sets the minimum and the maximum.
        // Otherwise the media section would stay narrow in the single column.
        m_media->setMinimumWidth(0);
        m_media->setMaximumWidth(QWIDGETSIZE_MAX);
        for (QWidget *section : {m_media, m_info, m_privacySection, m_security})
            column->addWidget(section);
        column->addStretch(1);
    }
}

bool ProfileSettingsEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class result is returned, so the viewport still handles
    // its own resize.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layOutSections();
    return QWidget::eventFilter(watched, event);
}

void ProfileSettingsEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 12;
    QPainterPath panel;
    if (m_asBottomSheet) {
        // Only the top corners: the sheet stands on the window's bottom edge.
        panel.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
    } else {
        panel.addRoundedRect(QRectF(rect()), radius, radius);
    }
    // The clip makes the plain rectangles below follow the rounded corners.
    painter.setClipPath(panel);
    painter.fillRect(rect(), QColor(profile_controls::panelBackground));
    painter.fillRect(m_header->geometry(), Qt::white);
    painter.fillRect(m_footer->geometry(), Qt::white);
    painter.fillRect(QRect(0, m_header->geometry().bottom() + 1, width(), 1), QColor(theme::profileSettingsRule));
    painter.fillRect(QRect(0, m_footer->geometry().top() - 1, width(), 1), QColor(theme::profileSettingsRule));
}

// Safe to repeat at any time after construction: it reads the session and the working copy afresh
// and does not touch the profile texts, gender or date.
void ProfileSettingsEditor::updateFromSession()
{
    const AppStrings texts = m_session.strings();
    const bool busy = m_session.busy();

    m_header->setOnClose(busy ? std::function<void()>() : std::function<void()>([this] { requestClose(); }));
    m_footer->setBusy(busy);

    updateImages(busy);
    updatePrivacy(busy);
    updateSecurity(texts, busy);
}

// Images: the profile may have changed after an upload.
void ProfileSettingsEditor::updateImages(bool busy)
{
    namespace rules = profile_editor_rules;
    const LauncherUserProfilePtr profile = m_session.friendsProfile().profile();
    // A missing image or URL gives a null picture. Otherwise the cache is asked for a size suited
    // to the preview and the screen's pixel ratio.
    const auto pictureOf = [this](const std::optional<LauncherUserImage> &image, int width) {
        if (!image)
            return QImage();
        const std::optional<QString> url = image->bestUrl();
        if (!url)
            return QImage();
        return m_images->image(*url, NetworkImageCache::decodeWidth(width, devicePixelRatioF()));
    };
    // The cover may not have its final width yet when the constructor gets here, so at least 330
    // is requested.
    static_cast<profile_editor_view::ProfileCoverPreview *>(m_cover)->setPicture(
        pictureOf(profile ? profile->header() : std::nullopt, std::max(330, m_cover->width())));
    static_cast<profile_editor_view::ProfileAvatarCircle *>(m_avatar)->setContent(
        pictureOf(profile ? profile->avatar() : std::nullopt, 106),
        initialOf(rules::avatarName(profile, m_session.user())));
    // While busy the buttons get an empty action, so a second upload cannot be started from them.
    // The target is captured by value because the callback outlives this call.
    const auto uploadAction = [this, busy](ProfileImageTarget target) -> std::function<void()> {
        if (busy)
            return {};
        return [this, target] {
            startGuarded(pickAndUploadProfileImage(this, m_session, target), QStringLiteral("profile image upload"));
        };
    };
    m_changeAvatar->setOnPressed(uploadAction(ProfileImageTarget::avatar));
    m_changeHeader->setOnPressed(uploadAction(ProfileImageTarget::header));
}

// Privacy: the working copy, enabled unless busy.
void ProfileSettingsEditor::updatePrivacy(bool busy)
{
    m_privateProfile->setChecked(m_privacy.privateProfile());
    m_privateProfile->setEnabled(!busy);
    // This order must match the choices in buildPrivacySection(), because values, fields and
    // changes are paired by index: messages first, presence last.
    const QStringList values{m_privacy.messages(), m_privacy.gameInvites(), m_privacy.groupInvites(),
                             m_privacy.friendRequests(), m_privacy.presence()};
    for (int i = 0; i < m_privacyFields.size(); ++i) {
        ProfileDropdown *field = m_privacyFields[i];
        // An empty setting is shown as no selection rather than as a value the list does not
        // contain.
        field->setValue(values[i].isEmpty() ? std::nullopt : std::optional<QVariant>(values[i]));
        if (busy) {
            // Dropping the callback keeps the working copy fixed while busy; the field still shows
            // the current value.
            field->setOnChanged({});
            continue;
        }
        const auto change = m_privacyChanges.value(i);
        // The change is applied to m_privacy as it stands when the player chooses, not to a copy
        // taken now, so several choices in a row add up. An empty choice keeps the previous
        // setting.
        field->setOnChanged([this, change](const QVariant &value) {
            const QString chosen = value.toString();
            if (!chosen.isEmpty())
                setPrivacy(m_privacy.copyWith(change(chosen)));
        });
    }
}

void ProfileSettingsEditor::updateSecurity(const AppStrings &texts, bool busy)
{
    namespace rules = profile_editor_rules;
    m_changePassword->setBusy(busy);
    const std::optional<LauncherEmailBinding> &binding = m_session.friendsProfile().emailBinding();
    // A binding that blocks a change locks the field and takes away the button's action. Being
    // busy locks the field too, but the button then keeps its action and is marked busy.
    const bool blocked = rules::emailChangeBlocked(binding);
    m_email->setFieldEnabled(!blocked && !busy);
    m_emailState->setText(rules::emailStateText(binding, texts));
    m_emailButton->setText(rules::emailButtonText(binding, texts));
    m_emailButton->setBusy(busy);
    if (blocked)
        m_emailButton->setOnPressed({});
    else
        m_emailButton->setOnPressed([this] { startGuarded(sendEmail(), QStringLiteral("profile e-mail binding")); });
    // The new label may need a different width, so the layout is told to ask for the size again.
    m_emailButton->updateGeometry();
}

// The birth date error is left as it is, since editing a text does not answer it. chooseDay(),
// chooseMonth() and chooseYear() clear that one.
void ProfileSettingsEditor::clearInfoErrors()
{
    m_loginError.reset();
    m_realNameError.reset();
    m_statusError.reset();
    showInfoErrors();
}

void ProfileSettingsEditor::showInfoErrors()
{
    m_login->setErrorText(m_loginError);
    m_realName->setErrorText(m_realNameError);
    m_status->setErrorText(m_statusError);
    // The label is hidden when there is no error, so it takes no room between the date and the
    // gender rows.
    m_birthError->setMessage(m_birthDateError.value_or(QString()));
    m_birthError->setVisible(m_birthDateError.has_value());
}

bool ProfileSettingsEditor::validateProfile()
{
    // Today's date is read again instead of using m_today, so a form left open past midnight is
    // judged by the new day.
    const profile_editor_rules::ProfileErrors errors = profile_editor_rules::validateProfile(
        {m_login->text(), m_realName->text(), m_status->text(), m_day, m_month, m_year}, m_session.strings(),
        QDate::currentDate());
    // All four results are stored before anything is shown, so the player sees every problem at
    // once and results of an earlier attempt are replaced.
    m_loginError = errors.login;
    m_realNameError = errors.realName;
    m_statusError = errors.status;
    m_birthDateError = errors.birthDate;
    showInfoErrors();
    return errors.passed();
}

void ProfileSettingsEditor::chooseDay(int day)
{
    m_day = day;
    m_birthDateError.reset();
    showInfoErrors();
    refreshDateFields();
}

void ProfileSettingsEditor::chooseMonth(int month)
{
    m_month = month;
    // The list refreshed below holds only the new month's days, so a chosen 31 would be missing
    // from a month of 30 and has to be clamped first. Zero stays zero, so no day is invented.
    m_day = m_day == 0 ? 0 : profile_editor_rules::clampedDay(m_day, m_month, m_year, m_today.year());
    m_birthDateError.reset();
    showInfoErrors();
    refreshDateFields();
}

void ProfileSettingsEditor::chooseYear(int year)
{
    m_year = year;
    // The year matters for February, where the 29th exists only in leap years.
    m_day = m_day == 0 ? 0 : profile_editor_rules::clampedDay(m_day, m_month, m_year, m_today.year());
    m_birthDateError.reset();
    showInfoErrors();
    refreshDateFields();
}

void ProfileSettingsEditor::refreshDateFields()
{
    using namespace profile_editor_view;
    // The days are replaced before the value is set, so that the selection refers to the new list.
    m_dayField->setItems(numberItems(oneTo(profile_editor_rules::daysInMonth(m_month, m_year, m_today.year()))));
    m_dayField->setValue(chosenValue(m_day));
    m_monthField->setValue(chosenValue(m_month));
    m_yearField->setValue(chosenValue(m_year));
}

void ProfileSettingsEditor::setGender(int gender)
{
    m_gender = gender;
    // Unchecks the other buttons as well. A value outside 0 to 2 leaves all three unchecked but
    // remains in m_gender.
    for (int i = 0; i < m_genderButtons.size(); ++i)
        m_genderButtons[i]->setChecked(i == gender);
}

void ProfileSettingsEditor::setPrivacy(LauncherPrivacySettings privacy)
{
    // Only the working copy changes here; nothing is sent until saveProfile(). The refresh then
    // carries the new choice into the fields.
    m_privacy = std::move(privacy);
    updateFromSession();
}

void ProfileSettingsEditor::requestClose()
{
    // The editor does not close itself. The overlay passes the signal on and the layer around it
    // does the closing.
    emit closeRequested();
}

QCoro::Task<> ProfileSettingsEditor::saveProfile()
{
    // On failure the errors are already on display and nothing is sent.
    if (!validateProfile())
        co_return;
    // The editor can be destroyed while the save is awaited. The session reference and the values
    // needed later are therefore locals, and nothing after the first co_await reads a member.
    const QPointer<ProfileSettingsEditor> self(this);
    SessionController &session = m_session;
    // The base is read again at save time, so the form's values are laid over the session's
    // current settings and not over those from when the form opened.
    const LauncherProfileSettings base = profile_editor_rules::baseSettings(
        session.friendsProfile().profileSettings(), session.friendsProfile().profile(), session.user());
    const LauncherProfileSettings settings = profile_editor_rules::settingsToSave(
        base, {m_login->text(), m_realName->text(), m_status->text(), m_day, m_month, m_year}, m_gender);
    // Copied before waiting, so the privacy choices sent are those that stood when Save was
    // pressed.
    const LauncherPrivacySettings privacy = m_privacy;
    auto saving = session.friendsProfile().updateProfileSettings(settings);
    const bool saved = co_await saving;
    // A failed profile save leaves the privacy choices unsent; a closed editor starts nothing more.
    if (!self || !saved)
        co_return;
    auto savingPrivacy = session.friendsProfile().updatePrivacySettings(privacy);
    co_await savingPrivacy;
}

QCoro::Task<> ProfileSettingsEditor::changePassword()
{
    const QString oldPassword = m_oldPassword->text();
    const QString newPassword = m_newPassword->text();
    // The check is made before any request, and a failed one ends here with both fields untouched.
    if (const auto error = profile_editor_rules::passwordError(oldPassword, newPassword, m_session.strings())) {
        m_oldPassword->setErrorText(error);
        co_return;
    }
    const QPointer<ProfileSettingsEditor> self(this);
    // The new password is the first argument and the old one the second. Both are plain strings,
    // so swapping them would still compile.
    auto changing = m_session.friendsProfile().changePassword(newPassword, oldPassword);
    const bool changed = co_await changing;
    // After a failed change the fields keep their text for another try; only a successful one
    // empties them.
    if (!self || !changed)
        co_return;
    m_oldPassword->setText({});
    m_newPassword->setText({});
}

QCoro::Task<> ProfileSettingsEditor::sendEmail()
{
    // No value means the text cannot be used as an address; the error is shown and nothing is
    // sent.
    const std::optional<QString> email = profile_editor_rules::emailToSend(m_email->text());
    if (!email) {
        m_email->setErrorText(m_session.strings().validationEmail());
        co_return;
    }
    // Nothing of the editor is used after the wait, so no guard against its destruction is needed
    // here.
    auto sending = m_session.friendsProfile().sendEmailBinding(*email);
    co_await sending;
}

// ---- the overlay --------------------------------------------------------------------

ProfileSettingsOverlay::ProfileSettingsOverlay(SessionController &session, bool asBottomSheet, bool dismissible,
                                               QWidget *parent)
    : QWidget(parent)
    , m_editor(new ProfileSettingsEditor(session, asBottomSheet, this))
    , m_dismissible(dismissible)
{
    setObjectName(asBottomSheet ? QStringLiteral("profile_settings_sheet") : QStringLiteral("profile_settings_dialog"));
    connect(m_editor, &ProfileSettingsEditor::closeRequested, this, &ProfileSettingsOverlay::closeRequested);
    // Only the sheet's header is watched, so the dialog cannot be dragged.
    if (asBottomSheet)
        m_editor->header()->installEventFilter(this);
    // Laid over a parent, the overlay covers it and follows its size.
    if (parent) {
        // The overlay is not told when its parent is resized, so it listens to the parent's events
        // and copies the new size in eventFilter().
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
    }
}

QRect ProfileSettingsOverlay::panelGeometry() const
{
    constexpr int maxWidth = 1080;
    constexpr int inset = 24;
    // The sheet takes 92 percent of the height and stands on the bottom edge: in an overlay 1000
    // high it is 920 high and starts at 80, plus the current drag offset.
    if (m_editor->asBottomSheet()) {
        const int width = std::min(maxWidth, this->width());
        const int height = int(this->height() * 0.92);
        return {(this->width() - width) / 2, this->height() - height + m_dragOffset, width, height};
    }
    // The dialog keeps 24 pixels free on each side: an overlay of 1400 by 900 gives 1080 by 852 at
    // 160, 24. The lower bound of 0 prevents negative sizes in an overlay under 48 pixels.
    const int width = std::max(0, std::min(maxWidth, this->width() - 2 * inset));
    const int height = std::max(0, this->height() - 2 * inset);
    return {(this->width() - width) / 2, (this->height() - height) / 2, width, height};
}

void ProfileSettingsOverlay::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(theme::profileSettingsScrim));
}

void ProfileSettingsOverlay::resizeEvent(QResizeEvent *)
{
    m_editor->setGeometry(panelGeometry());
}

void ProfileSettingsOverlay::mousePressEvent(QMouseEvent *event)
{
    // A press beside the editor asks to close only if the overlay is dismissible.
    if (!m_editor->geometry().contains(event->position().toPoint()) && m_dismissible)
        emit closeRequested();
    // The press is accepted in either case; an ignored one would travel on to the parent widget.
    event->accept();
}

bool ProfileSettingsOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The sheet follows a downward drag of its header and closes past a quarter of its height.
    if (watched == m_editor->header() && m_dismissible) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Screen coordinates are needed because the header moves with the sheet; positions
            // relative to it would shift during the drag.
            m_dragStartY = int(static_cast<QMouseEvent *>(event)->globalPosition().y());
            break;
        case QEvent::MouseMove:
            // The test asks whether a press was recorded, not whether its position is nonzero, so
            // a drag that starts at 0 works too.
            if (m_dragStartY) {
                // Moving above the starting point counts as 0, so the sheet cannot be pulled
                // higher than its resting place.
                m_dragOffset =
                    std::max(0, int(static_cast<QMouseEvent *>(event)->globalPosition().y()) - *m_dragStartY);
                m_editor->setGeometry(panelGeometry());
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_dragStartY) {
                // Decided before the offset is reset below. A sheet 920 high closes from 231
                // pixels on; at 230 it springs back.
                const bool far = m_dragOffset > m_editor->height() / 4;
                m_dragStartY.reset();
                m_dragOffset = 0;
                m_editor->setGeometry(panelGeometry());
                // Sent last, when the drag state is cleared and the sheet is back in place, so
                // whoever handles it finds the overlay at rest.
                if (far)
                    emit closeRequested();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- opening --------------------------------------------------------------------------

namespace profile_editor_view {

// The editor as a layer inside the launcher window, like the other dialogs:
// the scrim needs no see-through top-level window (and so no compositor), and
// the screen below is out of reach while it is up.
class ProfileSettingsLayer final : public LauncherLayer {
public:
    // The overlay is a child of the layer, so it lives as long as the layer and follows its size.
    ProfileSettingsLayer(SessionController &session, bool asBottomSheet, bool dismissible, QWidget *host)
        : LauncherLayer(host)
        , m_overlay(new ProfileSettingsOverlay(session, asBottomSheet, dismissible, this))
    {
        setObjectName(QStringLiteral("profile_settings_window"));
        // The overlay draws its own scrim and handles presses beside the editor.
        setScrimColour(Qt::transparent);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_overlay);
        // All ways of closing inside the overlay, from Cancel to an outside press, meet in this
        // one signal.
        connect(m_overlay, &ProfileSettingsOverlay::closeRequested, this, &LauncherLayer::dismiss);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Opened while the session was busy: only the editor's own buttons close it.
        if (event->key() == Qt::Key_Escape && !m_overlay->dismissible()) {
            // Accepting the key ends its journey here, so Escape does not reach the parent widgets
            // either. Other keys take the layer's usual path.
            event->accept();
            return;
        }
        LauncherLayer::keyPressEvent(event);
    }

private:
    ProfileSettingsOverlay *m_overlay;
};

} // namespace profile_editor_view

QCoro::Task<> showProfileSettingsDialog(QWidget *context, SessionController &session)
{
    // The widget may be destroyed during the wait below, so it is held by a pointer that then
    // turns null.
    const QPointer<QWidget> view(context);
    // The binding is refreshed before the editor is built because the editor fills its e-mail
    // field only once, in its constructor.
    auto refreshing = session.friendsProfile().refreshEmailBinding();
    co_await refreshing;
    // If the page was closed or hidden, or the session ended in the meantime, no dialog opens.
    if (!view || !view->isVisible() || session.isDisposed())
        co_return;
    QWidget *host = LauncherLayer::hostFor(view);
    // Dialog or sheet is decided once from the window's width at opening; a later resize does not
    // switch between them.
    const bool asDialog = profile_editor_rules::opensAsDialog(view->window()->width());
    // Whether the session is busy is also read just once. If it is busy at this moment, Escape,
    // outside presses and dragging stay without effect for as long as this layer is open.
    auto showing =
        layer::openAndWait(new profile_editor_view::ProfileSettingsLayer(session, !asDialog, !session.busy(), host));
    co_await showing;
}

} // namespace velmoro
