// The moderation page over the demo services program: the demo reviewer opens
// the new submission from the demo queue, sees its pictures and changes,
// chooses a world type and the stand-in game client starts in review mode.
#include "await_task.h"
#include "demo_services_process.h"
#include "session_fixture.h"

#include "core/backend/messenger_api.h"
#include "core/state/service_endpoints.h"
#include "ui/screens/moderation/moderation_page.h"
#include "ui/screens/moderation/moderation_review_page.h"
#include "ui/screens/moderation/moderation_widgets.h"
#include "ui/screens/moderation/moderation_world_type_dialog.h"
#include "ui/widgets/network_image_cache.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// Whether exactly `count` pictures are on the page and all of them arrived.
bool shownPicturesLoaded(QWidget &page, int count)
{
    // Both numbers must match. Counting loaded pictures alone could hide extra ones that never
    // arrive, and comparing shown with loaded alone would pass on a page that has no pictures yet.
    int shown = 0;
    int loaded = 0;
    for (ModerationNetworkImage *picture : page.findChildren<ModerationNetworkImage *>()) {
        // isVisibleTo() asks whether the picture would show with the page, so pictures in hidden
        // parts do not count.
        if (!picture->isVisibleTo(&page))
            continue;
        ++shown;
        loaded += picture->showsPicture() ? 1 : 0;
    }
    return shown == count && loaded == count;
}

} // namespace

class ModerationDemoTest : public QObject {
    Q_OBJECT
private slots:
    void demoQueueLaunchesTheStandInClient()
    {
        // Declared first, so the process outlives the session and the page that talk to it.
        DemoServicesProcess services(QStringLiteral(VELMORO_DEMO_SERVICES_PROGRAM));
        QVERIFY2(services.baseUrl().isValid() && !services.baseUrl().isEmpty(), "the demo services did not start");
        SessionFixture f;
        const QUrl base = services.baseUrl();
        // The endpoints are redirected before start(), so that the session works against the demo
        // services.
        f.adjustEndpoints = [base](ServiceEndpoints &endpoints) {
            endpoints = ServiceEndpoints::loopback(base, MessengerApi::webSocketUriFor(base));
        };
        SessionController &session = f.start(false);
        // The success message is compared with its English text further down, so the language is
        // fixed first.
        awaitTask(session.updateLanguage("en"));
        QVERIFY(awaitTask(session.signIn("demo", "velmoro-demo")));
        // The queue loads after the sign-in. Waiting for the end of loading as well avoids opening
        // the page on a list that is still changing.
        QTRY_VERIFY(!session.walletModeration().moderationItems().isEmpty()
                    && !session.walletModeration().moderationLoading());

        // Made before the page, which holds a pointer to it, and so destroyed after it.
        NetworkImageCache images;
        ModerationPage page(session, true, &images);
        page.resize(1200, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *card = page.findChild<QAbstractButton *>("moderation_review_mod-v-201");
        QVERIFY(card);
        card->click();
        // The click starts loading the review; only when that has ended do the error and the list
        // of changes mean anything.
        QTRY_VERIFY(!page.reviewPending());
        QVERIFY2(!page.reviewError(), qPrintable(page.reviewError().value_or(QString())));
        QVERIFY(page.findChild<QWidget *>("moderation_diff_list"));
        // The icon and the screens come from the demo over the shared cache.
        QTRY_VERIFY_WITH_TIMEOUT(shownPicturesLoaded(page, 4), 8000);

        page.findChild<ModerationLaunchButton *>("moderation_launch_button")->click();
        // The world type dialog appears some time after the click, so it is awaited. A timeout
        // reports the session's error text.
        QTRY_VERIFY2_WITH_TIMEOUT(page.findChild<ModerationWorldTypeDialog *>(),
                                  qPrintable(session.errorMessage().value_or("no error")), 60000);
        auto *dialog = page.findChild<ModerationWorldTypeDialog *>();
        // Compares the order of the types as well as their names.
        QCOMPARE(dialog->offeredTypes(), (QStringList{"default", "flat", "void"}));
        // The choice lets the launch go on; the running game is then awaited on the session, not
        // on the page.
        dialog->findChild<QPushButton *>("moderation_world_type_default")->click();
        QTRY_VERIFY2_WITH_TIMEOUT(session.gameLaunch().runningGame(),
                                  qPrintable(session.errorMessage().value_or("no error")), 60000);
        QCOMPARE(session.gameLaunch().runningGame()->id(), QStringLiteral("moss-garden"));
        QCOMPARE(session.successMessage().value_or(QString()),
                 QStringLiteral("The version was launched in review mode."));
        QTRY_VERIFY(!page.launching());
        // The launch is over, yet the button stays disabled while the game is running.
        QVERIFY(!page.findChild<ModerationLaunchButton *>("moderation_launch_button")->isEnabled());
    }
};

QTEST_MAIN(ModerationDemoTest)
#include "test_moderation_demo.moc"
