#pragma once
// The profile settings editor: a dialog on wide windows, a bottom sheet on narrow ones.

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_privacy_settings.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace velmoro {

class AppStrings;
class SessionController;
class NetworkImageCache;
class ProfileDialogHeader;
class ProfileDialogFooter;
class ProfileDialogSection;
class ProfileTextField;
class ProfileDropdown;
class ProfilePrimaryButton;
class ProfileSecondaryButton;
class FieldError;

// Completes when the editor has closed.
QCoro::Task<> showProfileSettingsDialog(QWidget *context, SessionController &session);

// The editor's panel: header, the scrolling sections, footer. It takes its
// working values from the session once, when it is built; later changes of
// the session redraw it (busy state, e-mail binding, images) but never
// overwrite what the player is editing.
class ProfileSettingsEditor : public QWidget {
    Q_OBJECT
public:
    ProfileSettingsEditor(SessionController &session, bool asBottomSheet, QWidget *parent = nullptr);
    ~ProfileSettingsEditor() override;

    bool asBottomSheet() const { return m_asBottomSheet; }
    bool twoColumns() const { return m_twoColumns; }
    // The width the sections are laid out in (the body less its margin).
    int bodyWidth() const;
    ProfileDialogHeader *header() const { return m_header; }

    int gender() const { return m_gender; }
    int day() const { return m_day; }
    int month() const { return m_month; }
    int year() const { return m_year; }
    const LauncherPrivacySettings &privacy() const { return m_privacy; }

    // The actions of Save, Change password and the e-mail button.
    QCoro::Task<> saveProfile();
    QCoro::Task<> changePassword();
    QCoro::Task<> sendEmail();

signals:
    void closeRequested();

public slots:
    void updateFromSession();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildMediaSection();
    QWidget *buildInfoSection();
    QHBoxLayout *buildBirthDateRow(const AppStrings &texts, QWidget *section);
    QWidget *buildPrivacySection();
    QWidget *buildSecuritySection();
    void layOutSections();
    void buildBody();
    void updateImages(bool busy);
    void updatePrivacy(bool busy);
    void updateSecurity(const AppStrings &texts, bool busy);
    void clearInfoErrors();
    bool validateProfile();
    void showInfoErrors();
    void chooseDay(int day);
    void chooseMonth(int month);
    void chooseYear(int year);
    void refreshDateFields();
    void setGender(int gender);
    void setPrivacy(LauncherPrivacySettings privacy);
    void requestClose();

    SessionController &m_session;
    const bool m_asBottomSheet;
    const QDate m_today;
    NetworkImageCache *m_images;

    ProfileDialogHeader *m_header = nullptr;
    ProfileDialogFooter *m_footer = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_media = nullptr;
    QWidget *m_info = nullptr;
    QWidget *m_privacySection = nullptr;
    QWidget *m_security = nullptr;
    std::optional<bool> m_laidOutTwoColumns;
    bool m_twoColumns = false;

    // media
    QWidget *m_cover = nullptr;
    QWidget *m_avatar = nullptr;
    ProfileSecondaryButton *m_changeAvatar = nullptr;
    ProfileSecondaryButton *m_changeHeader = nullptr;
    // info
    ProfileTextField *m_login = nullptr;
    ProfileTextField *m_realName = nullptr;
    ProfileTextField *m_status = nullptr;
    ProfileDropdown *m_dayField = nullptr;
    ProfileDropdown *m_monthField = nullptr;
    ProfileDropdown *m_yearField = nullptr;
    FieldError *m_birthError = nullptr;
    QList<QAbstractButton *> m_genderButtons;
    // privacy
    QAbstractButton *m_privateProfile = nullptr;
    QList<ProfileDropdown *> m_privacyFields;
    // How each of those dropdowns changes the working copy.
    QList<LauncherPrivacySettings::Changes (*)(const QString &)> m_privacyChanges;
    // security
    ProfileTextField *m_oldPassword = nullptr;
    ProfileTextField *m_newPassword = nullptr;
    ProfilePrimaryButton *m_changePassword = nullptr;
    ProfileTextField *m_email = nullptr;
    QLabel *m_emailState = nullptr;
    ProfilePrimaryButton *m_emailButton = nullptr;

    int m_gender = 0;
    int m_day = 0;
    int m_month = 0;
    int m_year = 0;
    LauncherPrivacySettings m_privacy;
    std::optional<QString> m_loginError;
    std::optional<QString> m_realNameError;
    std::optional<QString> m_statusError;
    std::optional<QString> m_birthDateError;
};

// What sits over the window while the editor is open: the dimmed barrier
// with the panel centred inside a 24-pixel inset (dialog), or the panel at
// the window's bottom at 92 % of its height (sheet). A tap on the barrier, or
// dragging the sheet down by its header, asks to close when `dismissible`.
class ProfileSettingsOverlay : public QWidget {
    Q_OBJECT
public:
    ProfileSettingsOverlay(SessionController &session, bool asBottomSheet, bool dismissible, QWidget *parent = nullptr);

    ProfileSettingsEditor *editor() const { return m_editor; }
    bool dismissible() const { return m_dismissible; }
    // The panel's place for the overlay's current size.
    QRect panelGeometry() const;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ProfileSettingsEditor *m_editor;
    const bool m_dismissible;
    std::optional<int> m_dragStartY;
    int m_dragOffset = 0;
};

} // namespace velmoro
