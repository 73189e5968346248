/*
 * Keeps the id and English text of each interface text in constant tables, made by including the
 * text lists under macros that drop the Ukrainian and Russian variants. The key and id lists of
 * the catalogues are computed from these tables on each call.
 */
#include "core/l10n/named_text_sources.h"

#include "core/l10n/support_page.h"

namespace velmoro {
namespace {

// Rows paste their catalogue argument in unqualified, so these short names must be in scope before
// the tables.
constexpr CatalogueMembership friendsPage = CatalogueMembership::friendsPage;
constexpr CatalogueMembership main = CatalogueMembership::main;
constexpr CatalogueMembership none = CatalogueMembership::none;

constexpr NamedTextSource namedTexts[] = {
#define VELMORO_NAMED_TEXT(name, catalogue, uk, ru, en) {#name, catalogue, en},
#include "core/l10n/named_texts.inc"
#undef VELMORO_NAMED_TEXT
#define VELMORO_CHOICE_TEXT(id, uk, ru, en) {#id, main, en},
#include "core/l10n/choice_texts.inc"
#undef VELMORO_CHOICE_TEXT
};

constexpr TemplateSource kTemplateSources[] = {
#define VELMORO_TEMPLATE_TEXT(id, inCatalogue, uk, ru, en) {#id, inCatalogue, en},
#include "core/l10n/template_texts.inc"
#undef VELMORO_TEMPLATE_TEXT
};

} // namespace

std::span<const NamedTextSource> namedTextSources()
{
    return namedTexts;
}

std::span<const TemplateSource> templateSources()
{
    return kTemplateSources;
}

QStringList englishCatalogueKeys(TextCatalogue catalogue)
{
    // Rows marked none match neither choice and are therefore left out.
    const CatalogueMembership wanted = catalogue == TextCatalogue::friendsPage ? friendsPage : main;
    QStringList keys;
    for (const NamedTextSource &text : namedTexts) {
        const QString english = QString::fromUtf8(text.english);
        // Different names may share one English text, which must yield a single key; the first
        // occurrence sets its position.
        if (text.catalogue == wanted && !keys.contains(english))
            keys << english;
    }
    // The main catalogue repeats the navigation entry of the friends page.
    if (catalogue == TextCatalogue::main && !keys.contains(QStringLiteral("Friends")))
        keys << QStringLiteral("Friends");
    return keys;
}

QStringList catalogueTemplateIds()
{
    QStringList ids;
    for (const TemplateSource &source : kTemplateSources) {
        // Ids keep their declaration order and, unlike the English keys, are not checked for
        // repeats.
        if (source.inCatalogue)
            ids << QString::fromLatin1(source.id);
    }
    return ids;
}

} // namespace velmoro
