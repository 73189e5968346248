// The named texts of AppStrings, generated from the text tables.
#include "core/l10n/launcher_localizations.h"

#include "core/l10n/support_page.h"

namespace velmoro {

// Defines one AppStrings method for each row of the included table. The English text also serves
// as the lookup key in pick, so rewording it can lose its catalogue translations. The catalogue
// column is not used here.
#define VELMORO_NAMED_TEXT(name, catalogue, uk, ru, en)                                                                \
    QString AppStrings::name() const                                                                                   \
    {                                                                                                                  \
        return pick(QStringLiteral(uk), QStringLiteral(ru), QStringLiteral(en));                                       \
    }
#include "core/l10n/named_texts.inc"
#undef VELMORO_NAMED_TEXT

} // namespace velmoro
