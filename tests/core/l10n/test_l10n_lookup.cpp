/*
 * Exercises the path from a raw language tag to the finished text on screen. A tag is normalised
 * to a supported code, the code selects a written variant, a catalogue entry or the English
 * fallback, and placeholder values are then filled in. Further tests cover texts assembled from
 * several parts, and the QObject that holds the current language, announces changes and is found
 * from other objects through the parent tree. The expected strings are literal, so rewording a
 * text means changing it here as well.
 */
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include "core/l10n/launcher_localizations.h"
#include "core/models/download_status.h"

using namespace velmoro;

// Lets the value list travel through QVariant, which the data table's addColumn and QFETCH rely
// on. The macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(velmoro::TemplateValues)

class L10nLookupTest : public QObject {
    Q_OBJECT
private slots:
    void normalizesLanguageTags_data();
    void normalizesLanguageTags();
    void readsSystemLocale();
    void pickUsesWrittenVariantsThenCatalogues();
    void templatesFallBackToEnglish();
    void interpolatesInInsertionOrder_data();
    void interpolatesInInsertionOrder();
    void failureDetailsWithoutTechnicalLines();
    void failureDetailsWithTechnicalLines();
    void memoryDescriptionAddsDeviceTotal();
    void choiceTexts();
    void composedTextsKeepAddressAndArguments();
    void languageNamesAreNative();
    void localizationsNotifyOnlyOnChange();
    void localizationsAreFoundAboveAContext();
};

void L10nLookupTest::normalizesLanguageTags_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("code");
    // Covers three steps at once: surrounding spaces are dropped, case is ignored and an
    // underscore separates the region just as a hyphen does.
    QTest::newRow("spaces, case, underscore") << "  UK_ua "
                                              << "uk";
    QTest::newRow("ua alias") << "ua"
                              << "uk";
    // The alias has to apply after the region is cut off: "cz-CZ" becomes "cz" and then "cs".
    QTest::newRow("cz alias with region") << "cz-CZ"
                                          << "cs";
    QTest::newRow("region dropped") << "pt-BR"
                                    << "pt";
    // POSIX locale names carry an encoding after a dot, which must not keep the language from
    // being recognised.
    QTest::newRow("posix locale") << "de_DE.UTF-8"
                                  << "de";
    QTest::newRow("kazakh") << "kk_KZ"
                            << "kk";
    QTest::newRow("unsupported script tag") << "zh-Hans"
                                            << "en";
    QTest::newRow("unsupported") << "xx"
                                 << "en";
    QTest::newRow("empty") << ""
                           << "en";
    QTest::newRow("lone hyphen") << "-"
                                 << "en";
    // The part before the first hyphen is empty and counts as unsupported; the "uk" after it is
    // not used.
    QTest::newRow("leading hyphen") << "-uk"
                                    << "en";
    QTest::newRow("C locale") << "C"
                              << "en";
}

void L10nLookupTest::normalizesLanguageTags()
{
    QFETCH(QString, tag);
    QFETCH(QString, code);
    QCOMPARE(normalizeLanguageCode(tag), code);
}

void L10nLookupTest::readsSystemLocale()
{
#ifdef Q_OS_WIN
    // QSKIP leaves the function at once, so the environment checks below are compiled only where
    // these variables decide the locale.
    QSKIP("The Windows locale comes from the user profile");
#else
    // Environment variables belong to the whole process, so the previous values are kept and put
    // back at the end for the tests that run later.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    // An empty LC_ALL counts as not set, so the lookup moves on to LC_MESSAGES, which takes
    // precedence over LANG: the result is "uk", not "de".
    qputenv("LC_ALL", "");
    qputenv("LC_MESSAGES", "uk_UA.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    QCOMPARE(systemLanguageCode(), QStringLiteral("uk"));
    // LC_ALL now overrides LC_MESSAGES, which still says Ukrainian.
    qputenv("LC_ALL", "fr_FR");
    QCOMPARE(systemLanguageCode(), QStringLiteral("fr"));
    // "C" is a set value, so it ends the search and maps to English instead of falling through to
    // LC_MESSAGES.
    qputenv("LC_ALL", "C");
    QCOMPARE(systemLanguageCode(), QStringLiteral("en"));
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_MESSAGES", saved[1]);
    qputenv("LANG", saved[2]);
#endif
}

// The arguments of pick are the Ukrainian, Russian and English wordings. Any other language uses
// the English one as its catalogue key and, when there is no entry, as the text itself.
void L10nLookupTest::pickUsesWrittenVariantsThenCatalogues()
{
    // "Friends" is a catalogue key, but the three written languages never consult it.
    QCOMPARE(AppStrings("uk").pick("Друзі!", "Друзья!", "Friends"), QStringLiteral("Друзі!"));
    QCOMPARE(AppStrings("ru").pick("Друзі!", "Друзья!", "Friends"), QStringLiteral("Друзья!"));
    QCOMPARE(AppStrings("en").pick("Друзі!", "Друзья!", "Friends"), QStringLiteral("Friends"));
    QCOMPARE(AppStrings("pl").pick("Друзі", "Друзья", "Friends"), QStringLiteral("Znajomi"));
    // The dummy first two arguments show that a missing key falls back to the English wording, not
    // to another written variant.
    QCOMPARE(AppStrings("pl").pick("х", "х", "No such key"), QStringLiteral("No such key"));
    // Keys compare exactly.
    QCOMPARE(AppStrings("pl").pick("х", "х", "friends"), QStringLiteral("friends"));
    // Excluded texts read in English in a catalogue language.
    QCOMPARE(AppStrings("pl").privacyPolicy(), QStringLiteral("Privacy policy"));
    // A raw tag still reaches its language.
    QCOMPARE(AppStrings("PL-pl").navFriends(), QStringLiteral("Znajomi"));

    // Each pair of accessors must agree in all supported languages, so changing the wording of one
    // means changing the other.
    for (const QString &code : supportedLanguageCodes()) {
        const AppStrings s(code);
        QCOMPARE(s.friends(), s.navFriends());
        QCOMPARE(s.screenshots(), s.moderationScreenshots());
    }
}

void L10nLookupTest::templatesFallBackToEnglish()
{
    // The prompt comes from its own per-language table in German and from written variants in
    // English and Ukrainian; all three go through the same filling of the login.
    QCOMPARE(AppStrings("de").friendInvitePrompt("max"), QStringLiteral("Anfrage an @max senden?"));
    QCOMPARE(AppStrings("en").friendInvitePrompt("max"), QStringLiteral("Send a friend request to @max?"));
    QCOMPARE(AppStrings("uk").friendInvitePrompt("max"), QStringLiteral("Надіслати заявку користувачу @max?"));
    // No catalogue entry for this id: the English template, filled in.
    QCOMPARE(AppStrings("pl").replyTo("anna"), QStringLiteral("Reply to anna"));
    QCOMPARE(AppStrings("ru").replyTo("anna"), QStringLiteral("Ответ для anna"));
    // The template decides where the number stands: after the noun in French, before it in German.
    QCOMPARE(AppStrings("fr").moderationChangeCount(5), QStringLiteral("Modifications : 5"));
    QCOMPARE(AppStrings("de").moderationChangeCount(5), QStringLiteral("5 Änderungen"));
    QCOMPARE(AppStrings("ru").moderationChangeCount(5), QStringLiteral("5 изменений"));
    QCOMPARE(AppStrings("es").gameAlreadyRunning("Sky"), QStringLiteral("Sky ya se está ejecutando."));
    // An empty name is still substituted, so the spaces on both sides of the placeholder remain
    // and the result has two in a row.
    QCOMPARE(AppStrings("uk").gameAlreadyRunning(""), QStringLiteral("Гра  вже запущена."));
    QCOMPARE(AppStrings("en").serverOnline(3, 20), QStringLiteral("Online 3 / 20"));
    // An empty login selects a different sentence instead of leaving a gap in the one that names
    // the account.
    QCOMPARE(AppStrings("en").welcomeReturningSubtitle(""), QStringLiteral("Sign in to continue playing."));
    QCOMPARE(AppStrings("en").welcomeReturningSubtitle("neo"), QStringLiteral("We found saved sign-in data for neo."));
}

// The values form an ordered list. Each key in turn replaces its occurrences in the text as it
// stands by then, so the order of the list can change the result.
void L10nLookupTest::interpolatesInInsertionOrder_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<TemplateValues>("values");
    QTest::addColumn<QString>("expected");
    const QString changes = QStringLiteral("{count} changes");
    QTest::newRow("integer") << changes << TemplateValues{{"count", qint64(3)}} << "3 changes";
    // A key with no value is replaced by nothing, which leaves the leading space. In the next row
    // the key is not listed at all, so its placeholder stays visible.
    QTest::newRow("absent value") << changes << TemplateValues{{"count", std::nullopt}} << " changes";
    QTest::newRow("no values") << changes << TemplateValues{} << "{count} changes";
    // Numbers are written as plain digits, without thousands separators, whatever the locale.
    QTest::newRow("no grouping, sign kept")
        << "{a} {b}" << TemplateValues{{"a", qint64(1234567)}, {"b", qint64(-5)}} << "1234567 -5";
    QTest::newRow("every occurrence") << "{n}-{n}" << TemplateValues{{"n", QString("x")}} << "x-x";
    // "{a}" becomes "{b}", and the pass for b, which comes next, turns that into "x".
    QTest::newRow("later key fills an earlier replacement")
        << "{a}" << TemplateValues{{"a", QString("{b}")}, {"b", QString("x")}} << "x";
    // The same values in the other order: the pass for b finds nothing to replace, then "{a}"
    // becomes "{b}" and no later pass touches it.
    QTest::newRow("earlier key does not fill a later replacement")
        << "{a}" << TemplateValues{{"b", QString("x")}, {"a", QString("{b}")}} << "{b}";
    QTest::newRow("unknown placeholder stays") << "{a} {z}" << TemplateValues{{"a", QString("1")}} << "1 {z}";
    // Only a complete "{key}" is replaced, so an empty pair of braces or a missing closing brace
    // is left as it is.
    QTest::newRow("braces without key untouched") << "{} {count" << TemplateValues{{"count", qint64(1)}} << "{} {count";
}

void L10nLookupTest::interpolatesInInsertionOrder()
{
    QFETCH(QString, templateText);
    QFETCH(TemplateValues, values);
    QFETCH(QString, expected);
    QCOMPARE(interpolateLauncherTemplate(templateText, values), expected);
}

void L10nLookupTest::failureDetailsWithoutTechnicalLines()
{
    const AppStrings en("en");
    // The argument order is advice, exit code, log path, reason, video adapters, while the text
    // puts the reason first. Absent, empty and whitespace-only details all count as not given, and
    // with none left the technical heading is dropped too.
    QCOMPARE(en.gameFailureDetails("Do this.", std::nullopt, "  ", "It broke.", QString("   ")),
             QStringLiteral("Cause\nIt broke.\n\nWhat to do\nDo this."));
    QCOMPARE(AppStrings("ru").gameFailureDetails("A", QString(""), "", "R", std::nullopt),
             QStringLiteral("Причина\nR\n\nЧто сделать\nA"));
}

void L10nLookupTest::failureDetailsWithTechnicalLines()
{
    // Splitting into lines makes the comparison strict about blank lines and order. The log comes
    // last in the text although its argument precedes the reason and the adapters.
    const QStringList lines = AppStrings("en")
                                  .gameFailureDetails("Act.", QString("0xC0000005"), "C:\\game\\launcher-latest.log",
                                                      "Why.", QString("GPU A, GPU B"))
                                  .split('\n');
    const QStringList expected = {"Cause",
                                  "Why.",
                                  "",
                                  "What to do",
                                  "Act.",
                                  "",
                                  "Technical details",
                                  "Exit code: 0xC0000005",
                                  "Video adapter: GPU A, GPU B",
                                  "Log: C:\\game\\launcher-latest.log"};
    QCOMPARE(lines, expected);

    // One usable detail is enough to bring in the technical section, and only that detail gets a
    // line.
    QCOMPARE(AppStrings("uk").gameFailureDetails("Д", std::nullopt, "/l.log", "П", std::nullopt),
             QStringLiteral("Причина\nП\n\nЩо зробити\nД\n\nТехнічні деталі\nЖурнал: /l.log"));
    // Composed, so a catalogue language reads it in English.
    QVERIFY(AppStrings("de")
                .gameFailureDetails("a", QString("1"), "", "r", std::nullopt)
                .endsWith("Technical details\nExit code: 1"));
}

void L10nLookupTest::memoryDescriptionAddsDeviceTotal()
{
    const AppStrings en("en");
    // The first two arguments are the memory in use and the maximum; the 1024 MB minimum is not
    // passed in. Without a device total the last sentence is left out entirely.
    QCOMPARE(en.memoryAutoDescription(2048, 8192, std::nullopt),
             QStringLiteral("The game uses 2048 MB. Minimum is 1024 MB, maximum is 8192 MB."));
    QCOMPARE(en.memoryAutoDescription(2048, 8192, 16384),
             QStringLiteral("The game uses 2048 MB. Minimum is 1024 MB, maximum is 8192 MB. Device total: 16384 MB."));
    QCOMPARE(
        AppStrings("ru").memoryAutoDescription(1024, 4096, 8000),
        QStringLiteral("Игра использует 1024 МБ. Минимум 1024 МБ, максимум 4096 МБ. Всего на устройстве: 8000 МБ."));
}

void L10nLookupTest::choiceTexts()
{
    QCOMPARE(AppStrings("ru").worldTypeName("flat"), QStringLiteral("Плоский"));
    // World type ids compare by exact case, so "Flat" is not "flat" and gets the default name.
    QCOMPARE(AppStrings("en").worldTypeName("Flat"), QStringLiteral("Default"));
    QCOMPARE(AppStrings("en").worldTypeDescription("amplified"),
             QStringLiteral("Extreme mountains and dramatic elevation."));
    // The value 10 gives its own label, while 4 and an absent value fall back to the generic word.
    QCOMPARE(AppStrings("en").gameVersionStatus(10), QStringLiteral("Main"));
    QCOMPARE(AppStrings("en").gameVersionStatus(4), QStringLiteral("Version"));
    QCOMPARE(AppStrings("uk").gameVersionStatus(std::nullopt), QStringLiteral("Версія"));
    QCOMPARE(AppStrings("uk").downloadStatus(DownloadStatus::paused), QStringLiteral("Пауза"));
    QCOMPARE(AppStrings("ru").downloadStatus(DownloadStatus::downloading), QStringLiteral("Загрузка"));
    // Compared with the accessor rather than a literal, so the status and the separate queued text
    // cannot drift apart.
    QCOMPARE(AppStrings("ru").downloadStatus(DownloadStatus::queued), AppStrings("ru").queued());
    QCOMPARE(AppStrings("ru").gameStatus(GameStatus::updateRequired), QStringLiteral("Обновить"));
    QCOMPARE(AppStrings("en").gameStatus(GameStatus::unavailable), QStringLiteral("Unavailable"));
}

void L10nLookupTest::composedTextsKeepAddressAndArguments()
{
    const AppStrings en("en");
    // The blank lines are part of the contract: body, advice and address are separate paragraphs,
    // with the address last.
    QCOMPARE(en.connectionUnavailableMessage(), en.connectionUnavailableBody() + "\n\n"
                                                    + en.connectionUnavailableAdvice() + "\n\n" + supportPageAddress());
    QCOMPARE(en.technicalProblems(),
             "We are having technical problems. Please contact support: " + supportPageAddress());
    QVERIFY(AppStrings("ru").technicalProblems().startsWith("У нас технические проблемы."));
    QCOMPARE(AppStrings("uk").playingGame("Sky"), QStringLiteral("Грає в Sky"));
    // This sentence is composed from written variants, so French reads the English wording with
    // the name still inserted.
    QCOMPARE(AppStrings("fr").playingGame("Sky"), QStringLiteral("Playing Sky"));
    // The trailing space is deliberate content and must survive editing.
    QCOMPARE(en.noAccountYet(), QStringLiteral("Don't have an account yet? "));
    QCOMPARE(en.noDialogsHint(), QStringLiteral("Tap \"+\" to message a friend."));
    QVERIFY(en.warningFileBody().endsWith("explicitly ask for it.\n"));
    // QString::count includes overlapping matches, so two means exactly two paragraph breaks; a
    // third newline in one of them would raise the count to 3.
    QCOMPARE(en.warningFileBody().count("\n\n"), 2);
}

void L10nLookupTest::languageNamesAreNative()
{
    // The interface language must not affect the result. The argument is normalised like any other
    // tag, so "KK", "ua" and "ru-RU" work, and an unsupported code gives the name of the English
    // fallback.
    for (const QString &code : {QStringLiteral("uk"), QStringLiteral("cs"), QStringLiteral("en")}) {
        const AppStrings s(code);
        QCOMPARE(s.languageName("KK"), QStringLiteral("Қазақша"));
        QCOMPARE(s.languageName("et"), QStringLiteral("Eesti"));
        QCOMPARE(s.languageName("ua"), QStringLiteral("Українська"));
        QCOMPARE(s.languageName("ru-RU"), QStringLiteral("Русский"));
        QCOMPARE(s.languageName("xx"), QStringLiteral("English"));
    }
}

void L10nLookupTest::localizationsNotifyOnlyOnChange()
{
    LauncherLocalizations scope("uk");
    // The spy records emissions from here on, so it has to be attached before the first
    // setLanguageCode call.
    QSignalSpy spy(&scope, &LauncherLocalizations::languageChanged);
    // Setting the code already in use must stay silent, which spares listeners a needless refresh.
    scope.setLanguageCode("uk");
    QCOMPARE(spy.count(), 0);
    scope.setLanguageCode("de-DE");
    QCOMPARE(spy.count(), 1);
    // The signal carries the tag as it was passed in, while strings() holds the normalised code.
    // Listeners that need "de" should read it from there.
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("de-DE"));
    QCOMPARE(scope.strings().languageCode(), QStringLiteral("de"));
    QCOMPARE(scope.strings().navFriends(), QStringLiteral("Freunde"));
}

void L10nLookupTest::localizationsAreFoundAboveAContext()
{
    // The scope is a sibling of the page, not an ancestor of the button. The search has to climb
    // from button to page to window and look among the window's children. The window owns the
    // other three objects and deletes them when it goes out of scope.
    QObject window;
    auto *scope = new LauncherLocalizations("ru", &window);
    auto *page = new QObject(&window);
    auto *button = new QObject(page);
    QCOMPARE(LauncherLocalizations::of(button), scope);
    // A scope passed as its own context is returned directly.
    QCOMPARE(LauncherLocalizations::of(scope), scope);
    // An object with no parent and no scope yields null, so callers have to be ready for that.
    QObject elsewhere;
    QCOMPARE(LauncherLocalizations::of(&elsewhere), nullptr);
}

QTEST_GUILESS_MAIN(L10nLookupTest)
#include "test_l10n_lookup.moc"
