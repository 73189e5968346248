/*
 * Builds the registration form, checks its three fields and sends them to the session, then
 * reports the new account. Progress and errors reach the form through the session's changed signal
 * and refresh(), while the final result comes back through runRegistration() to
 * finishRegistration(). Whether m_onBackToLogin is set decides how the screen is left: with it,
 * the owner is asked to switch; without it, the screen acts as a page and pops itself from the
 * enclosing PageRouteStack.
 */
#include "ui/screens/auth/register_screen.h"

#include "core/startup/root_zone.h"
#include "ui/screens/auth/auth_footer_link.h"
#include "ui/screens/auth/auth_form_parts.h"
#include "ui/screens/auth/auth_form_rules.h"
#include "ui/widgets/auth_form_widgets.h"
#include "ui/widgets/auth_scaffold.h"
#include "ui/widgets/page_route_stack.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace velmoro {

// Both callbacks may be empty, and are tested before use. LoginScreen passes none when it pushes
// this screen as a page.
RegisterScreen::RegisterScreen(SessionController &session, std::function<void()> onBackToLogin,
                               std::function<void()> onRegistered, QWidget *parent)
    : RootPage(session, QStringLiteral("register_screen"), parent)
    , m_onBackToLogin(std::move(onBackToLogin))
    , m_onRegistered(std::move(onRegistered))
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("register_form"));
    m_login = new VelmoroAuthField(
        {
            .key = QStringLiteral("register_username_field"),
            .action = VelmoroAuthField::Action::next,
            .validator = [this](const QString &text) { return auth_form_rules::registrationLogin(text, strings()); },
        },
        form);
    m_email = new VelmoroAuthField(
        {
            .key = QStringLiteral("register_email_field"),
            .keyboard = VelmoroAuthField::Keyboard::email,
            .action = VelmoroAuthField::Action::next,
            .validator = [this](const QString &text) { return auth_form_rules::registrationEmail(text, strings()); },
        },
        form);
    // Submitting from this last field runs submit(), the same handler that refresh() gives the
    // button.
    m_password = new VelmoroAuthField(
        {
            .key = QStringLiteral("register_password_field"),
            .action = VelmoroAuthField::Action::done,
            .obscure = true,
            .validator = [this](const QString &text) { return auth_form_rules::registrationPassword(text, strings()); },
            .onSubmitted = [this] { submit(); },
        },
        form);
    m_banner = new AuthMessageBanner(AuthMessageType::error, form);
    m_banner->setObjectName(QStringLiteral("register_error_banner"));
    m_submit = new AuthGradientButton(QStringLiteral("register_submit_button"), form);
    m_footer = new AuthFooterLink(
        QStringLiteral("register_back_to_login_link"), [this] { backToLogin(); }, form);
    auth_form_parts::layOutColumn(form, {m_login, m_email, m_password}, m_banner, m_submit, m_footer);

    m_scaffold = new AuthScaffold(form, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    // Session changes and language texts both arrive through refresh(), so it is also called once
    // here to fill the form before the first signal.
    connect(&session, &SessionController::changed, this, &RegisterScreen::refresh);
    refresh();
}

void RegisterScreen::refresh()
{
    const AppStrings texts = strings();
    const SessionController &state = session();
    m_scaffold->setTitle(texts.register_());
    m_scaffold->setSubtitle(texts.registerSubtitle());
    m_login->setHint(texts.login());
    m_email->setHint(texts.email());
    m_password->setHint(texts.password());
    auth_form_parts::showSessionState(state, m_banner, m_submit, texts.register_(), [this] { submit(); });
    m_footer->setTexts(texts.alreadyHaveAccount(), texts.logInShort());
}

void RegisterScreen::showEvent(QShowEvent *event)
{
    RootPage::showEvent(event);
    // The first show that does not come from the window system gives the focus; later ones leave
    // it where the player put it.
    if (m_focusedOnce || event->spontaneous())
        return;
    m_focusedOnce = true;
    auth_form_parts::focusFirstEmpty({m_login, m_email, m_password});
}

// Nothing is sent while a field fails its check. Mind the order of registerAccount(): e-mail,
// password, login, unlike the form's order; all three are QStrings, so a mix-up would still
// compile.
void RegisterScreen::submit()
{
    if (!validateAuthFields({m_login, m_email, m_password}))
        return;
    auth_form_parts::releaseFocus(this);
    // The session trims the login and trims and lower-cases the address.
    startGuarded(runRegistration(QPointer<RegisterScreen>(this),
                                 session().registerAccount(m_email->text(), m_password->text(), m_login->text())),
                 QStringLiteral("registration"));
}

// Static, so that after the wait the screen is reached only through the QPointer, which is null
// once the screen has been deleted.
QCoro::Task<> RegisterScreen::runRegistration(QPointer<RegisterScreen> screen, QCoro::Task<bool> registering)
{
    const bool registered = co_await registering;
    // Freed meanwhile: nothing more to do. A screen the root has only just
    // taken out (in the turn that showed home) still reports the new account.
    if (screen)
        screen->finishRegistration(registered);
}

// A refusal changes nothing here: the form keeps its texts, and the banner shows the error through
// refresh().
void RegisterScreen::finishRegistration(bool registered)
{
    if (!registered)
        return;
    if (m_onRegistered)
        m_onRegistered();
    // As a page, the screen goes back to the first page of its stack. With m_onBackToLogin set,
    // leaving is up to the owner. Outside any stack, of() gives null and nothing is popped.
    if (!m_onBackToLogin)
        if (PageRouteStack *routes = PageRouteStack::of(this))
            routes->popToFirst();
}

// Does nothing while the session is busy, so a running registration is not left by this link.
// Without the callback it goes back one page, where finishRegistration() goes back to the first;
// canPop() is asked before popping.
void RegisterScreen::backToLogin()
{
    if (session().busy())
        return;
    if (m_onBackToLogin) {
        m_onBackToLogin();
        return;
    }
    if (PageRouteStack *routes = PageRouteStack::of(this); routes && routes->canPop())
        routes->pop();
}

} // namespace velmoro
