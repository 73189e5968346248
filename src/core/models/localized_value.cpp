/*
 * Looks up a translation by language code, from the most specific key to the general one.
 */
#include "core/models/localized_value.h"

namespace velmoro {

std::optional<QString> localizedValue(const TranslationMap &translations, const QString &languageCode)
{
    if (translations.isEmpty()) {
        return std::nullopt;
    }
    // The map's keys are upper-case, so "pt-br" has to become "PT-BR" to match.
    const QString key = languageCode.toUpper();
    qsizetype cut = -1;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (key[i] == u'-' || key[i] == u'_') {
            cut = i;
            break;
        }
    }
    // "PT-BR" is cut at 2 and gives "PT"; without a separator the primary is the whole key.
    const QString primary = cut < 0 ? key : key.left(cut);
    if (const auto it = translations.constFind(key); it != translations.constEnd()) {
        return *it;
    }
    if (const auto it = translations.constFind(primary); it != translations.constEnd()) {
        return *it;
    }
    return std::nullopt;
}

} // namespace velmoro
