#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace velmoro {

// Translations keyed by upper-case language tags such as EN or PT-BR.
using TranslationMap = QMap<QString, QString>;

// The translation for a language code: the whole code upper-cased, else its
// primary subtag (before "-" or "_"); none when neither is there. A present
// but empty translation is returned as it is.
std::optional<QString> localizedValue(const TranslationMap &translations, const QString &languageCode);

} // namespace velmoro
