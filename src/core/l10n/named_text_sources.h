#pragma once
// The English variants of the named texts and templates, as written in the
// text tables: the source every catalogue language must cover.

#include <QStringList>

#include <span>

#include "core/l10n/launcher_translation_catalog.h"

namespace velmoro {

enum class CatalogueMembership { friendsPage, main, none };

struct NamedTextSource {
    const char *name;
    CatalogueMembership catalogue;
    const char *english;
};

struct TemplateSource {
    const char *id;
    bool inCatalogue;
    const char *english;
};

// Plain texts, then the triples of the choice texts.
std::span<const NamedTextSource> namedTextSources();
std::span<const TemplateSource> templateSources();

// The keys a catalogue section must hold exactly, each once, in table order.
QStringList englishCatalogueKeys(TextCatalogue catalogue);
// The template ids a template section must hold exactly.
QStringList catalogueTemplateIds();

} // namespace velmoro
