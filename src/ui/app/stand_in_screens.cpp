/*
 * Builds a plain signed-in page with a caption, the user's name, an optional onboarding strip, a
 * session message and a sign-out button. The constructor creates and wires the widgets without
 * their texts; refresh() then fills them from the session, the current strings and m_options, and
 * can run again at any time. Clicks leave the widgets alone: they call the owner's callback or
 * start a session task, and the page follows at the next refresh().
 */
#include "ui/app/stand_in_screens.h"

#include "core/startup/root_zone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoro {

// ---- home ---------------------------------------------------------------------

HomeStandIn::HomeStandIn(SessionController &session, Options options, QWidget *parent)
    : RootPage(session, QStringLiteral("home_shell"), parent)
    , m_options(std::move(options))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(12);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("home_caption"));
    m_caption->setTextFormat(Qt::PlainText);
    QFont large = m_caption->font();
    large.setPointSize(20);
    large.setWeight(QFont::ExtraBold);
    m_caption->setFont(large);
    m_user = new QLabel(this);
    m_user->setObjectName(QStringLiteral("home_user_label"));
    m_user->setTextFormat(Qt::PlainText);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("home_message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);

    m_onboarding = new QWidget(this);
    m_onboarding->setObjectName(QStringLiteral("home_onboarding"));
    auto *onboardingRow = new QHBoxLayout(m_onboarding);
    onboardingRow->setContentsMargins(0, 0, 0, 0);
    m_onboardingText = new QLabel(m_onboarding);
    m_onboardingText->setTextFormat(Qt::PlainText);
    m_onboardingText->setWordWrap(true);
    m_closeOnboarding = new QPushButton(m_onboarding);
    m_closeOnboarding->setObjectName(QStringLiteral("home_onboarding_close_button"));
    onboardingRow->addWidget(m_onboardingText, 1);
    onboardingRow->addWidget(m_closeOnboarding);

    m_signOut = new QPushButton(this);
    m_signOut->setObjectName(QStringLiteral("home_sign_out_button"));
    m_signOut->setMinimumSize(120, 48);

    column->addWidget(m_caption);
    column->addWidget(m_user);
    column->addWidget(m_onboarding);
    column->addWidget(m_message);
    column->addStretch();
    column->addWidget(m_signOut, 0, Qt::AlignLeft);

    connect(m_closeOnboarding, &QPushButton::clicked, this, [this] {
        // The callback is optional, and calling an empty std::function would throw.
        if (m_options.onOnboardingClosed)
            m_options.onOnboardingClosed();
    });
    connect(m_signOut, &QPushButton::clicked, this, [this] {
        // Asked again at the click, because the button's enabled state is only as recent as the
        // last refresh().
        if (!this->session().busy())
            startGuarded(this->session().signOut(), QStringLiteral("sign-out"));
    });
    refresh();
}

void HomeStandIn::setShowOnboarding(bool show)
{
    // Kept in m_options, so that later refreshes show the same state.
    m_options.showOnboarding = show;
    refresh();
}

void HomeStandIn::refresh()
{
    const AppStrings texts = strings();
    m_caption->setText(m_options.messengerWindowMode ? texts.navMessenger() : texts.navHome());
    const std::optional<LauncherUser> &user = session().user();
    // A display name of blanks only counts as missing and gives way to the login; with no user the
    // label is emptied.
    m_user->setText(user ? (user->displayName().trimmed().isEmpty() ? user->login() : user->displayName()) : QString());
    // An error wins when both messages are set.
    const std::optional<QString> &message =
        session().errorMessage() ? session().errorMessage() : session().successMessage();
    m_message->setText(message.value_or(QString()));
    // Visibility follows whether a message is set, not whether it has text.
    m_message->setVisible(message.has_value());
    m_onboarding->setVisible(m_options.showOnboarding);
    m_onboardingText->setText(texts.characterSubtitle());
    m_closeOnboarding->setText(texts.skipCharacterSetup());
    m_signOut->setText(texts.logOut());
    m_signOut->setEnabled(!session().busy());
}

} // namespace velmoro
