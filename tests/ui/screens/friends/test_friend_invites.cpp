// Friend invitations: the QR code reads back as the link's symbol at level L,
// the dialog copies the link, and the shell's chain for a link another player
// opened: preview, question, redeem or drop, with the shell checked after
// every wait.
#include "friends_test_rig.h"

#include "ui/app/home_composition.h"
#include "ui/screens/friends/friend_invite_dialog.h"
#include "ui/screens/friends/friends_page.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/home/shell_frame.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

using namespace velmoro;
using namespace friends_test;

namespace {

// Reads the module grid back from a rendered code: the colour at each module's centre.
FriendQrMatrix sampleModules(const QImage &image, int modules, int side, int quiet)
{
    // Callers pass both a rendered QImage and a widget grab. Converting to one opaque format first
    // means the brightness test below works the same on either.
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    // The side is given in logical units and the picture may be denser: a grab 460 pixels wide for
    // a side of 230 gives a scale of 2.
    const double scale = picture.width() / double(side);
    // The module width stays fractional, since rounding it would add up across a row. With a quiet
    // zone of 15, say, 25 modules in a side of 230 are (230 - 30) / 25 = 8 wide, and the first
    // centre lies at 15 + 4 = 19.
    const double module = (side - 2.0 * quiet) / modules;
    FriendQrMatrix read;
    read.size = modules;
    read.dark.resize(modules * modules);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x) {
            const QPoint at(int((quiet + (x + 0.5) * module) * scale), int((quiet + (y + 0.5) * module) * scale));
            // The grid is filled row by row, the order the tests rely on when they compare it
            // directly with the encoder's own `dark`. The mid-grey threshold tolerates softened
            // module edges.
            read.dark[y * modules + x] = qGray(picture.pixel(at)) < 128;
        }
    return read;
}

// The error-correction level from the format bits beside the top-left finder,
// after checking their BCH code: 1 = L, 0 = M, 3 = Q, 2 = H; -1 when invalid.
int formatLevel(const FriendQrMatrix &m)
{
    // Fifteen bits are collected, most significant first: six along row 8, three around the
    // corner, then six up column 8. The order matters, because the level is taken from the top
    // bits.
    int bits = 0;
    const auto take = [&](int x, int y) { bits = (bits << 1) | (m.at(x, y) ? 1 : 0); };
    for (int x = 0; x <= 5; ++x)
        take(x, 8);
    // Index 6 is skipped here and in the next two reads because row 6 and column 6 hold the timing
    // pattern, not format bits.
    take(7, 8);
    take(8, 8);
    take(8, 7);
    for (int y = 5; y >= 0; --y)
        take(8, y);
    // The QR standard stores the format bits XORed with this mask, so the same XOR restores them
    // before the check.
    const int format = bits ^ 0x5412;
    // Only the five data bits are kept and divided by the generator 0x537; the ten bits left over
    // must equal the stored check bits. Data 01000 starts as 0x2000, becomes 0x09B8 after the step
    // at bit 13 and 0x3D6 after bit 11, so the valid word is 0x23D6.
    int remainder = (format >> 10) << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (remainder & (1 << bit))
            remainder ^= 0x537 << (bit - 10);
    if ((format & 0x3FF) != remainder)
        return -1;
    // The level is the top two of the fifteen bits, with the three mask-pattern bits below it:
    // 0x23D6 >> 13 is 1, level L.
    return (format >> 13) & 3;
}

bool quietZoneIsWhite(const QImage &image, int quiet)
{
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    // The quiet zone is scaled to the picture's real width and rounded down, so the checked border
    // cannot reach into the modules.
    const int edge = int(quiet * picture.width() / double(friend_qr::sideLength));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const bool border = x < edge || y < edge || x >= picture.width() - edge || y >= picture.height() - edge;
            if (border && qGray(picture.pixel(x, y)) < 250)
                return false;
        }
    return true;
}

// A visible home shell over a signed-in session. The shell works on the rig's session, so `rig` is
// declared first: members are destroyed in reverse order and the shell goes before the session.
struct ShellRig {
    FriendsRig rig;
    std::unique_ptr<HomeShell> shell;
    ShellRig()
    {
        shell = std::make_unique<HomeShell>(*rig.session, composeHomePages(), HomeShell::Options{});
        // Session changes reach the shell through this connection, which is how a queued
        // invitation gets noticed. With the shell as context object, the connection ends when a
        // test destroys the shell.
        QObject::connect(rig.session, &SessionController::changed, shell.get(), &HomeShell::refresh);
        shell->resize(1200, 800);
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    }
    // Status 200 answers with the profile of `mira`; another status answers with an error body
    // under that status. Calling it again replaces the earlier answer, which the retry test needs.
    void servePreview(int status = 200, int delayMs = 0)
    {
        FakeReply reply =
            status == 200 ? FakeReply::json({{"type", "success"}, {"profile", {{"userId", "55"}, {"login", "mira"}}}})
                          : FakeReply::json({{"type", "error"}, {"message", "expired"}}, status);
        rig.f.backend.route("GET", "/friends/invite/preview", delayed(reply, delayMs));
    }
    // Only visible dialogs count, because an answered one may remain a child of the shell until it
    // is deleted.
    QList<QDialog *> requestDialogs() const
    {
        QList<QDialog *> shown;
        for (QDialog *dialog : shell->findChildren<QDialog *>("friend_request_dialog"))
            if (dialog->isVisible())
                shown << dialog;
        return shown;
    }
    // Waits for exactly one open question before clicking. If none appears, the macro returns from
    // this helper, so `first()` is not called on an empty list.
    void answer(const char *button)
    {
        QTRY_COMPARE(requestDialogs().size(), 1);
        requestDialogs().first()->findChild<QAbstractButton *>(button)->click();
    }
};

} // namespace

class FriendInvitesTest : public QObject {
    Q_OBJECT
private slots:
    void qrCodeReadsBackAsTheLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("short") << "https://velmoro.test/friends?invite=Ab12";
        // 36 characters of address plus 4 * 70 of token make 316, so this is the row that enters
        // the size check for links over 200.
        QTest::newRow("long") << "https://velmoro.test/friends?invite=" + QString("x7Yq").repeated(70);
    }
    void qrCodeReadsBackAsTheLink()
    {
        QFETCH(QString, link);
        const std::optional<FriendQrMatrix> symbol = friend_qr::encode(link);
        QVERIFY(symbol);
        // A QR symbol has 17 + 4 * version modules a side, so 25 modules is version 2. Version 7
        // has 45, which makes the check below ask for version 8 or higher.
        QCOMPARE((symbol->size - 17) % 4, 0);
        if (link.size() > 200)
            QVERIFY(symbol->size > 45); // the version grows with the link
        const QImage rendered = friend_qr::render(*symbol, friend_qr::sideLength, friend_qr::quietZone);
        QCOMPARE(rendered.size(), QSize(230, 230));
        QVERIFY(quietZoneIsWhite(rendered, friend_qr::quietZone));
        const FriendQrMatrix read = sampleModules(rendered, symbol->size, 230, friend_qr::quietZone);
        // This shows that drawing kept every module; the format check after it shows which level
        // the encoder chose, which equality alone would not reveal.
        QCOMPARE(read.dark, symbol->dark);
        QCOMPARE(formatLevel(read), 1); // level L

        // What the dialog's view paints is the same symbol.
        QWidget host;
        host.resize(800, 700);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto &dialog = *new FriendInviteDialog(AppStrings("en"), link, &host);
        dialog.present();
        const QImage painted = dialog.qrView()->grab().toImage();
        QCOMPARE(sampleModules(painted, symbol->size, 230, friend_qr::quietZone).dark, symbol->dark);
        QCOMPARE(dialog.findChild<QLabel *>("friend_invite_link")->text(), link);
        QCOMPARE(dialog.qrView()->accessibleName(), QString("Add with QR"));
    }

    void copyingTheLink()
    {
        const QString link = "https://velmoro.test/friends?invite=Zz9";
        // The clipboard is shared state. Clearing it first means the link found later was put
        // there by this click.
        QGuiApplication::clipboard()->clear();
        QWidget host;
        host.resize(800, 700);
        host.show();
        QPointer<FriendInviteDialog> dialog = new FriendInviteDialog(AppStrings("en"), link, &host);
        dialog->present();
        dialog->findChild<QAbstractButton *>("friend_invite_copy_button")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QCOMPARE(dialog->snackText(), QString("Link copied."));
        QVERIFY(dialog->isVisible()); // copying does not close

        // While closing: copied, no notice.
        QPointer<FriendInviteDialog> closing = new FriendInviteDialog(AppStrings("en"), link + "2", &host);
        closing->present();
        // Hiding the dialog before copying sets up the closing case. The link differs by its last
        // character, so the text from the first copy cannot satisfy the check.
        closing->hide();
        closing->copyLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), link + "2");
        QCOMPARE(closing->snackText(), QString());
    }

    void invitationButtonAsksForANewLinkEachTime()
    {
        FriendsRig rig;
        int created = 0;
        // The handler numbers its tokens, T1 then T2, so a page that reused its first link would
        // fail the second comparison.
        rig.f.backend.route("POST", "/friends/invite/create", [&created](const FakeRequest &) {
            ++created;
            const std::string token = "T" + std::to_string(created);
            return FakeReply::json(
                {{"type", "success"}, {"token", token}, {"url", "https://velmoro.test/friends?invite=" + token}});
        });
        FriendsPage page(*rig.session, true, {});
        page.show();
        velmoro::testing::awaitTask(page.showInviteDialog());
        QVERIFY(page.inviteDialog() && page.inviteDialog()->isVisible());
        QCOMPARE(page.inviteDialog()->link(), QString("https://velmoro.test/friends?invite=T1"));
        velmoro::testing::awaitTask(page.showInviteDialog());
        QCOMPARE(page.inviteDialog()->link(), QString("https://velmoro.test/friends?invite=T2"));
        // Only a lower bound is checked, because the replaced dialog may or may not have been
        // deleted by now.
        QCOMPARE(page.findChildren<FriendInviteDialog *>().size() >= 1, true);

        // A refused invitation opens nothing; the error line carries the session's text.
        rig.f.backend.route("POST", "/friends/invite/create", FakeReply::json({{"type", "error"}}, 500));
        // The earlier dialog has to be gone before the refused attempt, or the check that nothing
        // opened would find the old one.
        page.inviteDialog()->close();
        QTRY_VERIFY(!page.inviteDialog());
        velmoro::testing::awaitTask(page.showInviteDialog());
        QVERIFY(!page.inviteDialog());
        QTRY_VERIFY(page.findChild<QWidget *>("friends_error_line")->isVisible());
        QCOMPARE(page.findChild<QLabel *>("friends_error_text")->text(),
                 QString("Unable to complete the friend action."));
    }

    void acceptedInvitationRedeemsAndOpensFriends()
    {
        ShellRig s;
        s.servePreview();
        s.rig.f.backend.route("POST", "/friends/invite/redeem",
                              FakeReply::json({{"type", "success"}, {"status", "created"}}));
        // Queueing the token is all the test does; the shell asks for the preview and opens the
        // question by itself. The routes are therefore set up first.
        s.rig.session->friendsProfile().queueFriendInvite("tok-1");
        QTRY_COMPARE(s.requestDialogs().size(), 1);
        QDialog *dialog = s.requestDialogs().first();
        QCOMPARE(dialog->findChild<QLabel *>("friend_request_prompt")->text(),
                 QString("Send a friend request to @mira?"));
        // Redraws while the question is open offer nothing more.
        s.shell->refresh();
        s.shell->refresh();
        // A fixed wait is needed to prove that nothing more happens: a retrying check would pass
        // at once, before a second dialog could appear.
        QTest::qWait(100);
        QCOMPARE(s.requestDialogs().size(), 1);
        QCOMPARE(s.rig.requests("/friends/invite/preview"), 1);
        s.answer("friend_request_add_button");
        QTRY_COMPARE(s.rig.requests("/friends/invite/redeem"), 1);
        QTRY_VERIFY(s.shell->section() == LauncherSection::friends);
        // Checked without waiting, so the token must already be cleared when the shell switches to
        // the friends section.
        QVERIFY(!s.rig.session->friendsProfile().pendingFriendInviteToken());
    }

    void cancelledInvitationIsDroppedAndNotOfferedAgain()
    {
        ShellRig s;
        s.servePreview();
        s.rig.session->friendsProfile().queueFriendInvite("tok-2");
        s.answer("friend_request_cancel_button");
        // The cleared token marks the end of the cancelled chain, so the redeem count is read only
        // after it.
        QTRY_VERIFY(!s.rig.session->friendsProfile().pendingFriendInviteToken());
        QCOMPARE(s.rig.requests("/friends/invite/redeem"), 0);
        // The same link again in this shell: no second question.
        s.rig.session->friendsProfile().queueFriendInvite("tok-2");
        QTest::qWait(150);
        QVERIFY(s.requestDialogs().isEmpty());
        // Still one preview: the shell recognises the refused token before it asks the service
        // again.
        QCOMPARE(s.rig.requests("/friends/invite/preview"), 1);
    }

    void failedPreviewReportsAndCanBeOfferedAgain()
    {
        ShellRig s;
        s.servePreview(404);
        s.rig.session->friendsProfile().queueFriendInvite("tok-3");
        auto *bars = s.shell->findChild<ShellSnackBars *>();
        // The notice may be on screen or still queued behind another one, so both places are
        // searched.
        QTRY_VERIFY(bars->shownText() == "The QR link is invalid or expired."
                    || bars->queuedTexts().contains("The QR link is invalid or expired."));
        QVERIFY(!s.rig.session->friendsProfile().pendingFriendInviteToken());
        QVERIFY(s.requestDialogs().isEmpty());
        s.servePreview();
        s.rig.session->friendsProfile().queueFriendInvite("tok-3");
        // Unlike a cancelled invitation, a failed preview is not remembered, so the same token
        // leads to a second preview and a question.
        QTRY_COMPARE(s.requestDialogs().size(), 1);
        QCOMPARE(s.rig.requests("/friends/invite/preview"), 2);
    }

    void shellGoneDuringThePreviewStopsQuietly()
    {
        ShellRig s;
        s.servePreview(200, 300);
        s.rig.session->friendsProfile().queueFriendInvite("tok-4");
        // The shell may be destroyed only once the request is under way. The reply is held for 300
        // ms, and the 500 ms wait afterwards lets it arrive with no shell left.
        QTRY_COMPARE(s.rig.requests("/friends/invite/preview"), 1);
        s.shell.reset();
        QTest::qWait(500);
        // Nothing was asked and the invitation waits for the next shell.
        QCOMPARE(s.rig.session->friendsProfile().pendingFriendInviteToken(), std::optional<QString>("tok-4"));
        // No redeem was sent either: the token stays pending, whereas a cancelled question or a
        // failed preview drops it.
        QCOMPARE(s.rig.requests("/friends/invite/redeem"), 0);
    }
};

QTEST_MAIN(FriendInvitesTest)
#include "test_friend_invites.moc"
