/*
 * Resolves language tags and chooses the wording of each launcher text. LauncherLocalizations
 * holds the current tag and announces changes, and strings() hands out an AppStrings value fixed
 * to one language. There pick serves plain texts and _template those with values; both prefer a
 * translation and fall back to the Ukrainian, Russian or English text passed in.
 */
#include "core/l10n/launcher_localizations.h"

#include "core/l10n/support_page.h"
#include "platform/system_locale.h"

namespace velmoro {

const QStringList &supportedLanguageCodes()
{
    static const QStringList codes =
        QStringList{QStringLiteral("uk"), QStringLiteral("ru"), QStringLiteral("en")} + catalogueLanguageCodes();
    return codes;
}

QString normalizeLanguageCode(const QString &tag)
{
    // " PT_br " becomes "pt-br" and then "pt", which is kept only if it is supported. Everything
    // unknown or empty ends as "en".
    QString code = tag.trimmed().toLower();
    code.replace(QLatin1Char('_'), QLatin1Char('-'));
    code = code.section(QLatin1Char('-'), 0, 0);
    // "ua" and "cz" are country codes often used in place of the language codes.
    if (code == QLatin1String("ua"))
        return QStringLiteral("uk");
    if (code == QLatin1String("cz"))
        return QStringLiteral("cs");
    if (!code.isEmpty() && supportedLanguageCodes().contains(code))
        return code;
    return QStringLiteral("en");
}

QString systemLanguageCode()
{
    return normalizeLanguageCode(platform::systemLocaleName());
}

QString supportPageAddress()
{
    return QStringLiteral(VELMORO_SUPPORT_PAGE_ADDRESS);
}

// Normalising again is idempotent and keeps a raw tag from silently reading in English.
AppStrings::AppStrings(const QString &languageCode)
    : m_languageCode(normalizeLanguageCode(languageCode))
{}

// Returns a reference to one of its arguments, so the result must be copied before they go out of
// scope.
const QString &AppStrings::_written(const QString &uk, const QString &ru, const QString &en) const
{
    if (m_languageCode == QLatin1String("uk"))
        return uk;
    if (m_languageCode == QLatin1String("ru"))
        return ru;
    return en;
}

// Both lookups use the English text as the key and run for every language, so a catalogue entry
// can override even the written texts.
QString AppStrings::pick(const QString &uk, const QString &ru, const QString &en) const
{
    // The friends page's own wording wins over the main catalogue's.
    if (auto text = lookupText(TextCatalogue::friendsPage, m_languageCode, en))
        return *text;
    if (auto text = lookupText(TextCatalogue::main, m_languageCode, en))
        return *text;
    return _written(uk, ru, en);
}

QString AppStrings::_template(const QString &templateId, const QString &uk, const QString &ru, const QString &en,
                              const TemplateValues &values) const
{
    QString chosen = _written(uk, ru, en);
    // This template has its own translation table and skips the general lookup; a language missing
    // there keeps the written text.
    if (templateId == QLatin1String("friendInvitePrompt")) {
        chosen = friendInvitePromptTranslations().value(m_languageCode, chosen);
    } else if (auto translated = lookupTemplate(m_languageCode, templateId)) {
        chosen = *translated;
    }
    // Values are filled in last, so they reach whichever wording was chosen.
    return interpolateLauncherTemplate(chosen, values);
}

QString AppStrings::languageName(const QString &code) const
{
    const QString normalized = normalizeLanguageCode(code);
    if (normalized == QLatin1String("uk"))
        return QStringLiteral("Українська");
    if (normalized == QLatin1String("ru"))
        return QStringLiteral("Русский");
    return languageNativeNames().value(normalized, QStringLiteral("English"));
}

LauncherLocalizations::LauncherLocalizations(const QString &languageCode, QObject *parent)
    : QObject(parent)
    , m_languageCode(languageCode)
{}

void LauncherLocalizations::setLanguageCode(const QString &languageCode)
{
    if (languageCode == m_languageCode)
        return;
    // Stored before the signal, so a slot that calls strings() gets the new language.
    m_languageCode = languageCode;
    emit languageChanged(m_languageCode);
}

AppStrings LauncherLocalizations::strings() const
{
    // The stored tag is kept as given, hence the normalising here. The result is a snapshot:
    // callers must ask again after languageChanged.
    return AppStrings(normalizeLanguageCode(m_languageCode));
}

// Checks the object itself, then its direct children, then repeats with the parent, so the nearest
// one wins. The result is null when no level has one or context is null.
LauncherLocalizations *LauncherLocalizations::of(const QObject *context)
{
    for (const QObject *node = context; node; node = node->parent()) {
        if (auto *self = qobject_cast<LauncherLocalizations *>(const_cast<QObject *>(node)))
            return self;
        if (auto *child = node->findChild<LauncherLocalizations *>(QString(), Qt::FindDirectChildrenOnly))
            return child;
    }
    return nullptr;
}

} // namespace velmoro
