/*
 * Turns the per-language include files into constant arrays at compile time and serves them as
 * lookup hashes built on first use. One table, sections(), ties each language code to its array,
 * and the hashes, the code list and the raw view are all derived from it. Each derived container
 * is a function-local static, filled once and only read afterwards. A lookup checks the code
 * against the table before it touches a hash, and returns nothing on a miss so that the caller can
 * choose a fallback. Filling placeholders is independent of the tables and works on any text.
 */
#include "core/l10n/launcher_translation_catalog.h"

#include <array>
#include <iterator>

namespace velmoro {
namespace {

// The language files hold only these macro lines; each becomes one tagged
// entry, and the trailing sentinel keeps an array valid for an empty file.
#define VELMORO_FRIENDS_TEXT(key, text) {CatalogueEntryKind::friendsText, key, text},
#define VELMORO_MAIN_TEXT(key, text) {CatalogueEntryKind::mainText, key, text},
#define VELMORO_TEMPLATE(key, text) {CatalogueEntryKind::templateText, key, text},

// These arrays need static storage, because the language table keeps spans into them rather than
// copies.
constexpr CatalogueEntry plEntries[] = {
#include "core/l10n/translations/pl.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry frEntries[] = {
#include "core/l10n/translations/fr.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry deEntries[] = {
#include "core/l10n/translations/de.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry esEntries[] = {
#include "core/l10n/translations/es.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry trEntries[] = {
#include "core/l10n/translations/tr.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry ptEntries[] = {
#include "core/l10n/translations/pt.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry slEntries[] = {
#include "core/l10n/translations/sl.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry skEntries[] = {
#include "core/l10n/translations/sk.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry csEntries[] = {
#include "core/l10n/translations/cs.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry etEntries[] = {
#include "core/l10n/translations/et.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};
constexpr CatalogueEntry kkEntries[] = {
#include "core/l10n/translations/kk.inc"
    {CatalogueEntryKind::mainText, nullptr, nullptr}};

#undef VELMORO_FRIENDS_TEXT
#undef VELMORO_MAIN_TEXT
#undef VELMORO_TEMPLATE

struct LanguageSection {
    const char *code;
    // Were the sentinel left in, its null key would become an empty key among the main texts.
    std::span<const CatalogueEntry> entries; // without the sentinel
    const char *nativeName;
    const char *friendInvitePrompt;
};

// N is deduced from the array itself, so the length cannot drift from the file: three macro lines
// give N = 4 and a span of three, an empty file gives N = 1 and an empty span.
template <std::size_t N> constexpr std::span<const CatalogueEntry> withoutSentinel(const CatalogueEntry (&entries)[N])
{
    return std::span<const CatalogueEntry>(entries, N - 1);
}

const std::array<LanguageSection, 11> &sections()
{
    // The row order is the order in which catalogueLanguageCodes() reports the languages. The
    // count must change together with the rows: a larger count without a new row would leave a
    // last section with null pointers.
    static const std::array<LanguageSection, 11> table = {{
        {"pl", withoutSentinel(plEntries), "Polski", "Wysłać zaproszenie do użytkownika @{login}?"},
        {"fr", withoutSentinel(frEntries), "Français", "Envoyer une demande à @{login} ?"},
        {"de", withoutSentinel(deEntries), "Deutsch", "Anfrage an @{login} senden?"},
        {"es", withoutSentinel(esEntries), "Español", "¿Enviar una solicitud a @{login}?"},
        {"tr", withoutSentinel(trEntries), "Türkçe", "@{login} kullanıcısına arkadaşlık isteği gönderilsin mi?"},
        {"pt", withoutSentinel(ptEntries), "Português", "Enviar pedido para @{login}?"},
        {"sl", withoutSentinel(slEntries), "Slovenščina", "Pošljem zahtevo uporabniku @{login}?"},
        {"sk", withoutSentinel(skEntries), "Slovenčina", "Poslať žiadosť používateľovi @{login}?"},
        {"cs", withoutSentinel(csEntries), "Čeština", "Poslat žádost uživateli @{login}?"},
        {"et", withoutSentinel(etEntries), "Eesti", "Saata taotlus kasutajale @{login}?"},
        {"kk", withoutSentinel(kkEntries), "Қазақша", "@{login} мекенжайына достық сұрау жіберу керек пе?"},
    }};
    return table;
}

// Scans all rows of every language and keeps those of one kind, so the same key may exist in
// several kinds without clashing.
CatalogueSections buildSections(CatalogueEntryKind kind)
{
    CatalogueSections result;
    for (const LanguageSection &section : sections()) {
        // operator[] creates the inner map at once, so a language has a section even when it has
        // no entry of this kind. The reference stays valid because nothing else is inserted into
        // result while it is in use.
        QHash<QString, QString> &map = result[QString::fromLatin1(section.code)];
        for (const CatalogueEntry &entry : section.entries) {
            // insert() overwrites, so for a key repeated within one language and kind the later
            // row wins.
            if (entry.kind == kind)
                map.insert(QString::fromUtf8(entry.key), QString::fromUtf8(entry.text));
        }
    }
    return result;
}

// The member pointer picks the column to read, which lets native names and invite prompts share
// one loop. Values need UTF-8 decoding, while the codes are plain ASCII.
QHash<QString, QString> buildPerLanguage(const char *LanguageSection::*field)
{
    QHash<QString, QString> result;
    for (const LanguageSection &section : sections())
        result.insert(QString::fromLatin1(section.code), QString::fromUtf8(section.*field));
    return result;
}

// English, Ukrainian and Russian are written in the code: asking for them
// never builds the catalogue's tables (a cost at every start otherwise).
bool isCatalogueLanguage(const QString &languageCode)
{
    for (const LanguageSection &section : sections())
        if (languageCode == QLatin1String(section.code))
            return true;
    return false;
}

// The parameter hides the function sections() here. constFind adds no entry on a miss, and a
// translation that is present but empty still counts as found.
std::optional<QString> find(const CatalogueSections &sections, const QString &languageCode, const QString &key)
{
    const auto section = sections.constFind(languageCode);
    if (section == sections.constEnd())
        return std::nullopt;
    const auto entry = section->constFind(key);
    if (entry == section->constEnd())
        return std::nullopt;
    return *entry;
}

QString textForm(const std::variant<QString, qint64> &value)
{
    if (const QString *text = std::get_if<QString>(&value))
        return *text;
    // Only the integer alternative is left at this point. The digits come out without grouping, so
    // 1500 becomes "1500".
    return QString::number(std::get<qint64>(value));
}

} // namespace

QString interpolateLauncherTemplate(const QString &templateText, const TemplateValues &values)
{
    QString result = templateText;
    // Order matters, because a later key also matches inside text inserted earlier. With
    // "{a}-{b}", a = "{b}" then b = 7 gives "7-7", whereas b first gives "{b}-7".
    for (const auto &[key, value] : values) {
        const QString placeholder = QLatin1Char('{') + key + QLatin1Char('}');
        result.replace(placeholder, value ? textForm(*value) : QString());
    }
    return result;
}

const QStringList &catalogueLanguageCodes()
{
    // Built from the table rather than from a hash's keys, since QHash has no stable order.
    static const QStringList codes = [] {
        QStringList list;
        for (const LanguageSection &section : sections())
            list << QString::fromLatin1(section.code);
        return list;
    }();
    return codes;
}

const CatalogueSections &textTranslations(TextCatalogue catalogue)
{
    // The first call builds both maps, whichever one is asked for. The returned reference stays
    // valid for the rest of the run.
    static const CatalogueSections friendsPage = buildSections(CatalogueEntryKind::friendsText);
    static const CatalogueSections main = buildSections(CatalogueEntryKind::mainText);
    return catalogue == TextCatalogue::friendsPage ? friendsPage : main;
}

const CatalogueSections &templateTranslations()
{
    static const CatalogueSections templates = buildSections(CatalogueEntryKind::templateText);
    return templates;
}

const QHash<QString, QString> &friendInvitePromptTranslations()
{
    // The prompts are stored with {login} unfilled; for "de" and the login "ann", interpolation
    // yields "Anfrage an @ann senden?".
    static const QHash<QString, QString> prompts = buildPerLanguage(&LanguageSection::friendInvitePrompt);
    return prompts;
}

const QHash<QString, QString> &languageNativeNames()
{
    static const QHash<QString, QString> names = buildPerLanguage(&LanguageSection::nativeName);
    return names;
}

std::optional<QString> lookupText(TextCatalogue catalogue, const QString &languageCode, const QString &englishText)
{
    // Returning here keeps textTranslations() from being called at all. The comparison is exact,
    // so "PL" finds nothing and codes must arrive already normalised.
    if (!isCatalogueLanguage(languageCode))
        return std::nullopt;
    return find(textTranslations(catalogue), languageCode, englishText);
}

std::optional<QString> lookupTemplate(const QString &languageCode, const QString &templateId)
{
    if (!isCatalogueLanguage(languageCode))
        return std::nullopt;
    return find(templateTranslations(), languageCode, templateId);
}

std::span<const CatalogueEntry> catalogueEntries(const QString &languageCode)
{
    for (const LanguageSection &section : sections()) {
        if (languageCode == QLatin1String(section.code))
            return section.entries;
    }
    // An unknown code and a language with an empty file look the same to the caller: both give an
    // empty span.
    return {};
}

} // namespace velmoro
