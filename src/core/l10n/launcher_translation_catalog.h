#pragma once
// Compiled-in translation catalogues of the eleven languages that are not
// written into the texts themselves, and the placeholder rule of templates.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace velmoro {

// A placeholder value: absent, a text, or an integer.
using TemplateValue = std::optional<std::variant<QString, qint64>>;
// Placeholder values in the order they are applied.
using TemplateValues = std::vector<std::pair<QString, TemplateValue>>;

// Replaces "{key}" by each value in turn, on the text built so far; an absent
// value becomes the empty text, placeholders without a value stay as written.
QString interpolateLauncherTemplate(const QString &templateText, const TemplateValues &values);

// The catalogue languages: pl fr de es tr pt sl sk cs et kk.
const QStringList &catalogueLanguageCodes();

enum class TextCatalogue { friendsPage, main };

// language code -> (English text -> translation); no section for uk, ru, en.
using CatalogueSections = QHash<QString, QHash<QString, QString>>;

const CatalogueSections &textTranslations(TextCatalogue catalogue);
// language code -> (template id -> translated template); every id but "friendInvitePrompt".
const CatalogueSections &templateTranslations();
// language code -> the translated template of "friendInvitePrompt".
const QHash<QString, QString> &friendInvitePromptTranslations();
// language code -> the language's own name.
const QHash<QString, QString> &languageNativeNames();

// The entry for one language and key, or nothing.
std::optional<QString> lookupText(TextCatalogue catalogue, const QString &languageCode, const QString &englishText);
std::optional<QString> lookupTemplate(const QString &languageCode, const QString &templateId);

// One line of a language's translation file, as written (for the integrity check:
// the maps above would hide duplicates).
enum class CatalogueEntryKind { friendsText, mainText, templateText };
struct CatalogueEntry {
    CatalogueEntryKind kind;
    const char *key;
    const char *text;
};
std::span<const CatalogueEntry> catalogueEntries(const QString &languageCode);

} // namespace velmoro
