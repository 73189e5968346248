/*
 * Builds the sign-in form, fills in saved data and hands the entered login and password to the
 * session. The session's changed signal drives refresh(), which sets the texts, banner and button
 * again and tries to apply the saved data. Two coroutines wait for the session, one for the stored
 * data and one for the sign-in result; both hold the screen through a QPointer, since it may be
 * deleted during the wait. Registration opens through the callback or, without one, as a page on
 * m_routes.
 */
#include "ui/screens/auth/login_screen.h"

#include "core/startup/root_zone.h"
#include "ui/screens/auth/auth_footer_link.h"
#include "ui/screens/auth/auth_form_parts.h"
#include "ui/screens/auth/auth_form_rules.h"
#include "ui/screens/auth/register_screen.h"
#include "ui/theme/focus_moves.h"
#include "ui/widgets/auth_form_widgets.h"
#include "ui/widgets/auth_scaffold.h"
#include "ui/widgets/page_route_stack.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace velmoro {

LoginScreen::LoginScreen(SessionController &session, std::function<void()> onRegister, QWidget *parent)
    : RootPage(session, QStringLiteral("login_screen"), parent)
    , m_onRegister(std::move(onRegister))
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("login_form"));
    m_login = new VelmoroAuthField(
        {
            .key = QStringLiteral("login_email_field"),
            .action = VelmoroAuthField::Action::next,
            .validator = [this](const QString &text) { return auth_form_rules::signInLogin(text, strings()); },
        },
        form);
    // Submitting from this last field goes through submit(), as a press of the button does.
    m_password = new VelmoroAuthField(
        {
            .key = QStringLiteral("login_password_field"),
            .action = VelmoroAuthField::Action::done,
            .obscure = true,
            .validator = [this](const QString &text) { return auth_form_rules::signInPassword(text, strings()); },
            .onSubmitted = [this] { submit(); },
        },
        form);
    m_banner = new AuthMessageBanner(AuthMessageType::error, form);
    m_banner->setObjectName(QStringLiteral("login_error_banner"));
    m_submit = new AuthGradientButton(QStringLiteral("login_submit_button"), form);
    m_footer = new AuthFooterLink(
        QStringLiteral("login_register_link"), [this] { openRegistration(); }, form);
    auth_form_parts::layOutColumn(form, {m_login, m_password}, m_banner, m_submit, m_footer);

    m_scaffold = new AuthScaffold(form);
    m_routes = new PageRouteStack(m_scaffold, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_routes);

    connect(&session, &SessionController::changed, this, &LoginScreen::refresh);
    // Must come after the widgets above are made, as refresh() uses their pointers without a
    // check.
    refresh();
    // Reads the saved data without signing in; the session reads its store only once.
    startGuarded(readSavedCredentials(QPointer<LoginScreen>(this), session.restoreSavedCredentials(false)),
                 QStringLiteral("saved sign-in data"));
}

// Static, with the screen as a QPointer: the coroutine can outlive the screen, and a member
// coroutine would then resume on a deleted object.
QCoro::Task<> LoginScreen::readSavedCredentials(QPointer<LoginScreen> screen, QCoro::Task<> reading)
{
    co_await reading;
    if (screen)
        screen->applySavedCredentials();
}

void LoginScreen::refresh()
{
    const AppStrings texts = strings();
    const SessionController &state = session();
    m_scaffold->setTitle(texts.loginTitle());
    m_scaffold->setSubtitle({});
    m_login->setHint(texts.loginOrEmail());
    m_password->setHint(texts.password());
    auth_form_parts::showSessionState(state, m_banner, m_submit, texts.logIn(), [this] { submit(); });
    m_footer->setTexts(texts.noAccountYet(), texts.register_());
    applySavedCredentials();
}

// Called from refresh() and after the store has been read, whichever finds the data first. The
// flag is set only when the fields are filled, so missing or invalid data leaves the next call
// free to try again. Once it is set, a later refresh() cannot overwrite what the player has typed.
void LoginScreen::applySavedCredentials()
{
    if (m_savedCredentialsApplied)
        return;
    const std::optional<SavedCredentials> &saved = session().savedCredentials();
    if (!saved || !saved->isValid())
        return;
    m_login->setText(saved->login());
    m_password->setText(saved->password());
    m_savedCredentialsApplied = true;
}

void LoginScreen::showEvent(QShowEvent *event)
{
    RootPage::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; they
    // neither move the focus nor use up the one time it is given.
    if (m_focusedOnce || event->spontaneous())
        return;
    m_focusedOnce = true;
    auth_form_parts::focusFirstEmpty({m_login, m_password});
}

void LoginScreen::submit()
{
    if (!validateAuthFields({m_login, m_password}))
        return;
    auth_form_parts::releaseFocus(this);
    // Not awaited: busy, then the banner or the switch to home arrive as notifications.
    startGuarded(awaitSignIn(QPointer<LoginScreen>(this), session().signIn(m_login->text(), m_password->text())),
                 QStringLiteral("sign-in"));
}

// The outcome arrives as notifications; a refusal also hands the focus back to the form.
QCoro::Task<> LoginScreen::awaitSignIn(QPointer<LoginScreen> screen, QCoro::Task<bool> signingIn)
{
    const bool signedIn = co_await signingIn;
    if (!signedIn && screen)
        screen->focusFieldToCorrect();
}

// A hidden screen is left alone, as setting the focus there would serve no visible form.
void LoginScreen::focusFieldToCorrect()
{
    // The player may have gone on meanwhile: a focus already on the form stays.
    if (!isVisible() || theme::holdsFocus(this))
        return;
    (m_login->text().isEmpty() ? m_login : m_password)->setFocus(Qt::OtherFocusReason);
}

// Pressing the button instead of calling submit() keeps to the handler that showSessionState()
// gave the button.
void LoginScreen::fillAndSubmit(const QString &login, const QString &password)
{
    m_login->setText(login);
    m_password->setText(password);
    m_submit->click();
}

void LoginScreen::openRegistration()
{
    if (session().busy())
        return;
    // The callback wins over the page stack. The pushed screen gets two empty callbacks, which
    // makes it go back by popping pages.
    if (m_onRegister) {
        m_onRegister();
        return;
    }
    m_routes->push(new RegisterScreen(session(), {}, {}));
}

} // namespace velmoro
