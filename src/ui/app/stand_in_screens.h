#pragma once
// A plain stand-in for the home screen, so that a signed-in player can see who
// is signed in and sign out before the real home exists. It carries the
// identity key and callbacks the root relies on.

#include "ui/widgets/root_page.h"

#include <functional>

class QLabel;
class QPushButton;

namespace velmoro {

class ScreenshotGalleryService;

class HomeStandIn final : public RootPage {
    Q_OBJECT
public:
    struct Options {
        bool startInMessenger = false;
        bool showOnboarding = false;
        bool messengerWindowMode = false;
        ScreenshotGalleryService *screenshotService = nullptr;
        std::function<void()> onOnboardingClosed;
    };
    HomeStandIn(SessionController &session, Options options, QWidget *parent = nullptr);
    void refresh() override;
    void setShowOnboarding(bool show);
    bool showsOnboarding() const { return m_options.showOnboarding; }

private:
    Options m_options;
    QLabel *m_caption;
    QLabel *m_user;
    QLabel *m_message;
    QWidget *m_onboarding;
    QLabel *m_onboardingText;
    QPushButton *m_closeOnboarding;
    QPushButton *m_signOut;
};

} // namespace velmoro
