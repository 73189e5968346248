// The failure family: one base with the message, the state error's text form
// and the text screens show for an error.
#include "core/state/state_error.h"

#include "core/backend/auth_exception.h"
#include "core/backend/launcher_api_exception.h"
#include "core/backend/moderation_api.h"
#include "core/backend/payments_api.h"
#include "core/backend/registration_email_api.h"
#include "core/backend/users_api.h"
#include "core/install/runtime_manifest_exception.h"
#include "core/launch/game_process_launch_exception.h"
#include "core/launch/process_start_exception.h"
#include "core/update/launcher_update_info.h"

#include <QTest>

#include <type_traits>

using namespace velmoro;

// Callers may catch the whole family by its base.
static_assert(std::is_base_of_v<VelmoroError, AuthException>);
// A class that loses this base stops the build here, before a handler for the base could miss it
// at run time.
static_assert(std::is_base_of_v<VelmoroError, LauncherApiException>);
static_assert(std::is_base_of_v<VelmoroError, LauncherWorldTypeRequiredException>);
static_assert(std::is_base_of_v<VelmoroError, UsersApiException>);
static_assert(std::is_base_of_v<VelmoroError, PaymentsApiException>);
static_assert(std::is_base_of_v<VelmoroError, ModerationApiException>);
static_assert(std::is_base_of_v<VelmoroError, RegistrationEmailException>);
static_assert(std::is_base_of_v<VelmoroError, RuntimeManifestException>);
static_assert(std::is_base_of_v<VelmoroError, GameProcessLaunchException>);
static_assert(std::is_base_of_v<VelmoroError, ProcessStartException>);
static_assert(std::is_base_of_v<VelmoroError, LauncherUpdateException>);
static_assert(std::is_base_of_v<VelmoroError, TransportError>);
static_assert(std::is_base_of_v<VelmoroError, StateError>);

// Checks the two places where the "Bad state: " prefix is handled: StateError takes it off its
// message and puts it in front of what(), and screenText() removes it from text that has already
// been flattened to a string.
class StateErrorTest : public QObject {
    Q_OBJECT
private slots:
    void textFormHasThePrefixOnce_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << "Session expired. Sign in again."
                               << "Session expired. Sign in again.";
        // The prefix is taken off the message and added again for what(), so the text form equals
        // the given text and does not carry the prefix twice.
        QTest::newRow("already prefixed") << "Bad state: Session expired."
                                          << "Session expired.";
        // Only a prefix at the very start counts. This message stays whole, and what() still gets
        // its own prefix in front.
        QTest::newRow("prefix only later") << "Not a Bad state: x"
                                           << "Not a Bad state: x";
        QTest::newRow("non-ASCII") << "Сесія застаріла."
                                   << "Сесія застаріла.";
    }
    // Throws and catches by the base class, so the message and the text form are read the way a
    // general handler reads them.
    void textFormHasThePrefixOnce()
    {
        QFETCH(QString, given);
        QFETCH(QString, message);
        try {
            throw StateError(given);
        } catch (const VelmoroError &error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(QString::fromUtf8(error.what()), "Bad state: " + message);
            QCOMPARE(state_error::screenText(error), message);
        }
    }

    // The text is trimmed, then loses one "Bad state:" and after it one "StateError:", each with
    // the blanks that follow. Anything else is shown as it is.
    void screenText_data()
    {
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("state error") << "Bad state: Session expired."
                                     << "Session expired.";
        QTest::newRow("blanks after the prefix") << "Bad state:   x"
                                                 << "x";
        QTest::newRow("no blank after the prefix") << "Bad state:x"
                                                   << "x";
        QTest::newRow("type name prefix") << "StateError: no rights"
                                          << "no rights";
        // Two steps: "Bad state: StateError: y" becomes "StateError: y" and then "y".
        QTest::newRow("both, in that order") << "Bad state: StateError: y"
                                             << "y";
        // Each prefix is removed once and not in a loop, so the second "Bad state:" stays visible.
        QTest::newRow("only once") << "Bad state: Bad state: z"
                                   << "Bad state: z";
        // Trimming has to come first, or the leading blanks would hide the prefix.
        QTest::newRow("trimmed first") << "  Bad state: w \n"
                                       << "w";
        QTest::newRow("prefix only later") << "Failed: Bad state: v"
                                           << "Failed: Bad state: v";
        QTest::newRow("case matters") << "bad state: u"
                                      << "bad state: u";
        // Text of blanks alone becomes empty, so a caller can get an empty string from a text that
        // was not empty.
        QTest::newRow("white space only") << " \t "
                                          << "";
        QTest::newRow("other failure") << "Users service returned HTTP 500."
                                       << "Users service returned HTTP 500.";
    }
    void screenText()
    {
        QFETCH(QString, errorText);
        QFETCH(QString, shown);
        QCOMPARE(state_error::screenText(errorText), shown);
    }

    // For a class other than StateError, what() is the plain message in UTF-8 with no prefix.
    // Decoding it with fromUtf8 must give back the Cyrillic letters and the quotation marks
    // unchanged.
    void baseKeepsUnicodeInBothForms()
    {
        const UsersApiException error(QStringLiteral("Профіль «Ann» недоступний"));
        QCOMPARE(error.message(), QStringLiteral("Профіль «Ann» недоступний"));
        QCOMPARE(QString::fromUtf8(error.what()), error.message());
    }
};

QTEST_GUILESS_MAIN(StateErrorTest)
#include "test_state_error.moc"
