/*
 * Holds the translation tables to the English source, first for shape and then for content. The
 * English texts are counted and matched against the named sources, and each language's sections
 * are then compared with the keys derived from them. After that the translated texts are checked
 * for placeholders, edge whitespace, fixed terms and French spacing. The file-local helpers turn
 * entries into lists that can be compared, and the tests share no state, so they can run alone or
 * in any order.
 */
#include <QRegularExpression>
#include <QTest>

#include "core/l10n/launcher_localizations.h"
#include "core/l10n/named_text_sources.h"
#include "core/l10n/support_page.h"

using namespace velmoro;

namespace {

// The list is sorted so that a translation may reorder placeholders: "{a} of {b}" and "{b}: {a}"
// give equal lists. Repeats are kept, so using a placeholder twice where English has it once still
// counts as a difference.
QStringList placeholdersOf(const QString &text)
{
    // Only ASCII letters between the braces count as a placeholder; a name with a digit or
    // underscore would not be seen by the comparison.
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z]+\\}"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// Keys of one kind as the file lists them, duplicates included.
QStringList keysOf(const QString &code, CatalogueEntryKind kind)
{
    QStringList keys;
    for (const CatalogueEntry &entry : catalogueEntries(code)) {
        if (entry.kind == kind)
            keys << QString::fromUtf8(entry.key);
    }
    return keys;
}

// Reports what a section lacks and what it has too many of, for a readable failure.
QString keyDifference(QStringList actual, const QStringList &expected)
{
    // Each expected key uses up one match in the by-value copy of the actual list, and what is
    // left over is unexpected or repeated. With actual [A, A, C] and expected [A, B], B is missing
    // and [A, C] remains. Order does not matter, and an empty result means the lists agree.
    QStringList missing, extra;
    for (const QString &key : expected) {
        if (!actual.removeOne(key))
            missing << key;
    }
    extra = actual;
    if (missing.isEmpty() && extra.isEmpty())
        return {};
    return QStringLiteral("missing %1: [%2]; unexpected or repeated %3: [%4]")
        .arg(missing.size())
        .arg(missing.join(" | "))
        .arg(extra.size())
        .arg(extra.join(" | "));
}

QString englishTemplate(const QString &id)
{
    // Returns a null string for an unknown id. The key comparison in
    // sectionsHoldExactlyTheEnglishKeys is what reports such an id by name.
    for (const TemplateSource &source : templateSources()) {
        if (id == QLatin1String(source.id))
            return QString::fromUtf8(source.english);
    }
    return {};
}

} // namespace

class L10nCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void englishSourceHasTheCoveredTexts();
    void sectionsHoldExactlyTheEnglishKeys_data();
    void sectionsHoldExactlyTheEnglishKeys();
    void translationsFollowTheRules_data();
    void translationsFollowTheRules();
    void perLanguageTablesAreComplete();
    void givenTranslationsAreUsed();
};

void L10nCatalogueTest::englishSourceHasTheCoveredTexts()
{
    const QStringList friendsKeys = englishCatalogueKeys(TextCatalogue::friendsPage);
    const QStringList mainKeys = englishCatalogueKeys(TextCatalogue::main);
    // The sizes are exact, so adding or removing a covered text means updating these numbers along
    // with the language tables.
    QCOMPARE(friendsKeys.size(), 27);
    QCOMPARE(mainKeys.size(), 292);
    QCOMPARE(catalogueTemplateIds().size(), 17);
    // These three ids are templates kept out of the catalogue sections. The invitation prompt has
    // its own table, checked in perLanguageTablesAreComplete.
    QVERIFY(!catalogueTemplateIds().contains("onlinePlayersCount"));
    QVERIFY(!catalogueTemplateIds().contains("replyTo"));
    QVERIFY(!catalogueTemplateIds().contains("friendInvitePrompt"));

    // English wording is itself the lookup key, so a key must equal a named text character for
    // character. Rewording only one side fails here and prints the key.
    QSet<QString> named;
    for (const NamedTextSource &text : namedTextSources())
        named << QString::fromUtf8(text.english);
    for (const QString &key : friendsKeys + mainKeys)
        QVERIFY2(named.contains(key), qPrintable(key));
    // Only "Friends" is in both catalogues.
    QCOMPARE(QSet<QString>(friendsKeys.begin(), friendsKeys.end())
                 .intersect(QSet<QString>(mainKeys.begin(), mainKeys.end())),
             QSet<QString>{"Friends"});
    QVERIFY(mainKeys.contains("DO NOT SHARE FILES FROM THIS FOLDER.txt"));
    // The support address is part of the key, so changing it changes the key that the language
    // tables must carry.
    QVERIFY(mainKeys.contains(QStringLiteral("We are having technical problems. Please contact support: ")
                              + VELMORO_SUPPORT_PAGE_ADDRESS));
    QVERIFY(!mainKeys.contains("Privacy policy"));
}

void L10nCatalogueTest::sectionsHoldExactlyTheEnglishKeys_data()
{
    // One row per language makes a failure name the language and lets the remaining languages
    // still run.
    QTest::addColumn<QString>("code");
    for (const QString &code : catalogueLanguageCodes())
        QTest::newRow(qPrintable(code)) << code;
}

void L10nCatalogueTest::sectionsHoldExactlyTheEnglishKeys()
{
    QFETCH(QString, code);
    const QString friends =
        keyDifference(keysOf(code, CatalogueEntryKind::friendsText), englishCatalogueKeys(TextCatalogue::friendsPage));
    QVERIFY2(friends.isEmpty(), qPrintable("friends page: " + friends));
    const QString main =
        keyDifference(keysOf(code, CatalogueEntryKind::mainText), englishCatalogueKeys(TextCatalogue::main));
    QVERIFY2(main.isEmpty(), qPrintable("main: " + main));
    const QString templates = keyDifference(keysOf(code, CatalogueEntryKind::templateText), catalogueTemplateIds());
    QVERIFY2(templates.isEmpty(), qPrintable("templates: " + templates));
}

void L10nCatalogueTest::translationsFollowTheRules_data()
{
    // Reuses the rows of the section test, so both tests cover the same languages.
    sectionsHoldExactlyTheEnglishKeys_data();
}

void L10nCatalogueTest::translationsFollowTheRules()
{
    QFETCH(QString, code);
    // Terms that stay as written (the product name may take an ending).
    const QStringList kept = {"Velmoro", "Windows", "VPN", "auth_session.json", VELMORO_SUPPORT_PAGE_ADDRESS};
    // In French every colon, question and exclamation mark has a space before it
    // (an address's "://" aside).
    static const QRegularExpression unspacedPunctuation(QStringLiteral("[^\\s\\x{00A0}\\x{202F}][:?!](?!//)"));

    for (const CatalogueEntry &entry : catalogueEntries(code)) {
        const QString key = QString::fromUtf8(entry.key);
        const QString text = QString::fromUtf8(entry.text);
        const bool isTemplate = entry.kind == CatalogueEntryKind::templateText;
        // For plain texts the key is the English wording; for templates it is an id, so the
        // wording has to be looked up.
        const QString english = isTemplate ? englishTemplate(key) : key;
        const QByteArray where = (code + " / " + key).toUtf8();

        QVERIFY2(!text.trimmed().isEmpty(), where.constData());
        QVERIFY2(placeholdersOf(text) == placeholdersOf(english), where.constData());
        // Some texts are joined to whatever follows them, such as an address after "support: ", so
        // a lost or added edge space would show in the joined result.
        QVERIFY2(english.startsWith(' ') == text.startsWith(' '), where.constData());
        QVERIFY2(english.endsWith(' ') == text.endsWith(' '), where.constData());
        QVERIFY2(english.endsWith('\n') == text.endsWith('\n'), where.constData());
        for (const QString &term : kept) {
            if (english.contains(term))
                QVERIFY2(text.contains(term), QByteArray(where + " keeps " + term.toUtf8()).constData());
        }
        if (english.endsWith(".txt"))
            QVERIFY2(text.endsWith(".txt"), where.constData());
        if (code == QLatin1String("fr"))
            QVERIFY2(!unspacedPunctuation.match(text).hasMatch(), where.constData());
    }
    // Both catalogues carry the same word for "Friends".
    QCOMPARE(lookupText(TextCatalogue::friendsPage, code, "Friends"), lookupText(TextCatalogue::main, code, "Friends"));
}

void L10nCatalogueTest::perLanguageTablesAreComplete()
{
    const QStringList codes = catalogueLanguageCodes();
    // List comparison is ordered, so this fixes the sequence of the codes as well as their
    // presence.
    QCOMPARE(codes, QStringList({"pl", "fr", "de", "es", "tr", "pt", "sl", "sk", "cs", "et", "kk"}));
    QCOMPARE(supportedLanguageCodes(), QStringList({"uk", "ru", "en"}) + codes);
    for (const QString &code : codes) {
        QVERIFY(!languageNativeNames().value(code).isEmpty());
        // A missing prompt yields an empty list and fails too; the login must appear exactly once.
        QCOMPARE(placeholdersOf(friendInvitePromptTranslations().value(code)), QStringList{"{login}"});
    }
    // The texts of these three languages are passed in code as written variants, so a table for
    // them would never be consulted by pick.
    for (const char *written : {"uk", "ru", "en"}) {
        QVERIFY(!textTranslations(TextCatalogue::friendsPage).contains(written));
        QVERIFY(!textTranslations(TextCatalogue::main).contains(written));
        QVERIFY(!templateTranslations().contains(written));
        QVERIFY(!friendInvitePromptTranslations().contains(written));
    }
}

void L10nCatalogueTest::givenTranslationsAreUsed()
{
    // Spot checks through the public accessors, compared exactly, down to the curly apostrophe in
    // the French text. The last one is a written variant rather than a catalogue entry.
    QCOMPARE(AppStrings("pl").navFriends(), QStringLiteral("Znajomi"));
    QCOMPARE(AppStrings("kk").warningFileName(), QStringLiteral("БҰЛ ҚАЛТАДАҒЫ ФАЙЛДАРДЫ ЕШКІМГЕ БЕРМЕҢІЗ.txt"));
    QCOMPARE(AppStrings("et").velmoroSupport(), QStringLiteral("Velmoroi tugi"));
    QCOMPARE(AppStrings("de").velmoroSupport(), QStringLiteral("Velmoro-Support"));
    QCOMPARE(AppStrings("cs").moderationChangeCount(2), QStringLiteral("Počet změn: 2"));
    QCOMPARE(AppStrings("fr").gameAlreadyRunning("Sky"), QStringLiteral("Le jeu Sky est déjà en cours d’exécution."));
    QCOMPARE(AppStrings("tr").friendInvitePrompt("ali"),
             QStringLiteral("@ali kullanıcısına arkadaşlık isteği gönderilsin mi?"));
    QCOMPARE(AppStrings("uk").warningFileName(), QStringLiteral("НІКОМУ НЕ ПЕРЕДАВАЙТЕ ФАЙЛИ З ПАПКИ.txt"));
}

// The class with Q_OBJECT is defined in a .cpp, so its generated .moc has to be included after it.
QTEST_GUILESS_MAIN(L10nCatalogueTest)
#include "test_l10n_catalogue.moc"
