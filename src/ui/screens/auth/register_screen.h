#pragma once
// The registration form: login, e-mail and password, checked when submitted.
// The registration is awaited: afterwards, when this screen is still shown
// and the session reports the new account, `onRegistered` runs; a screen
// pushed as a page (no `onBackToLogin`) then pops back to the first page.

#include "ui/widgets/root_page.h"

#include <QPointer>

#include <functional>

namespace velmoro {

class AuthFooterLink;
class AuthGradientButton;
class AuthMessageBanner;
class AuthScaffold;
class VelmoroAuthField;

class RegisterScreen final : public RootPage {
    Q_OBJECT
public:
    RegisterScreen(SessionController &session, std::function<void()> onBackToLogin, std::function<void()> onRegistered,
                   QWidget *parent = nullptr);

    void refresh() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();
    void backToLogin();
    void finishRegistration(bool registered);
    static QCoro::Task<> runRegistration(QPointer<RegisterScreen> screen, QCoro::Task<bool> registering);

    std::function<void()> m_onBackToLogin;
    std::function<void()> m_onRegistered;
    AuthScaffold *m_scaffold;
    VelmoroAuthField *m_login;
    VelmoroAuthField *m_email;
    VelmoroAuthField *m_password;
    AuthMessageBanner *m_banner;
    AuthGradientButton *m_submit;
    AuthFooterLink *m_footer;
    bool m_focusedOnce = false;
};

} // namespace velmoro
