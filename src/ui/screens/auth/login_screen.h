#pragma once
// The sign-in form: login or e-mail and password, checked when submitted,
// then handed to the session without waiting; the session's notifications
// show the outcome (busy, the error banner, or the root's switch to home).
// Saved sign-in data is filled in once, whenever it first becomes known.
//
// Without `onRegister` (the messenger window) the registration link pushes
// the registration screen on this screen's own page stack.

#include "ui/widgets/root_page.h"

#include <QPointer>

#include <functional>

namespace velmoro {

class AuthFooterLink;
class AuthGradientButton;
class AuthMessageBanner;
class AuthScaffold;
class PageRouteStack;
class VelmoroAuthField;

class LoginScreen final : public RootPage {
    Q_OBJECT
public:
    LoginScreen(SessionController &session, std::function<void()> onRegister, QWidget *parent = nullptr);

    void refresh() override;
    // As a player would: fills both fields and presses the button.
    void fillAndSubmit(const QString &login, const QString &password);
    bool savedCredentialsApplied() const { return m_savedCredentialsApplied; }
    PageRouteStack *routes() const { return m_routes; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();
    // After a refused sign-in: the password, or the login when it is empty.
    void focusFieldToCorrect();
    void applySavedCredentials();
    void openRegistration();
    static QCoro::Task<> awaitSignIn(QPointer<LoginScreen> screen, QCoro::Task<bool> signingIn);
    static QCoro::Task<> readSavedCredentials(QPointer<LoginScreen> screen, QCoro::Task<> reading);

    std::function<void()> m_onRegister;
    PageRouteStack *m_routes;
    AuthScaffold *m_scaffold;
    VelmoroAuthField *m_login;
    VelmoroAuthField *m_password;
    AuthMessageBanner *m_banner;
    AuthGradientButton *m_submit;
    AuthFooterLink *m_footer;
    bool m_savedCredentialsApplied = false;
    bool m_focusedOnce = false;
};

} // namespace velmoro
