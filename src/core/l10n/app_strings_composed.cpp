// Choice, template and composed texts of AppStrings.
#include "core/l10n/launcher_localizations.h"

#include "core/models/download_status.h"

namespace velmoro {
namespace {

// One text in the three languages written in the tables. The field order is the order in which
// pick and _template take their arguments.
struct Triple {
    QString uk, ru, en;
};

// Turns each row of the included table into a function named after its id that returns the row's
// texts. The rows must hold string literals, as QStringLiteral accepts nothing else.
#define VELMORO_CHOICE_TEXT(id, uk, ru, en)                                                                            \
    Triple id()                                                                                                        \
    {                                                                                                                  \
        return {QStringLiteral(uk), QStringLiteral(ru), QStringLiteral(en)};                                           \
    }
#include "core/l10n/choice_texts.inc"
#undef VELMORO_CHOICE_TEXT

namespace templates {
// The same for the template rows; inCatalogue is not used here. The functions need their own
// namespace because ids such as serverNumber are also AppStrings methods, and inside the class the
// plain name would find the method.
#define VELMORO_TEMPLATE_TEXT(id, inCatalogue, uk, ru, en)                                                             \
    Triple id()                                                                                                        \
    {                                                                                                                  \
        return {QStringLiteral(uk), QStringLiteral(ru), QStringLiteral(en)};                                           \
    }
#include "core/l10n/template_texts.inc"
#undef VELMORO_TEMPLATE_TEXT
} // namespace templates

// Goes through pick, so a catalogue translation found for the English text comes before the
// table's own three.
QString picked(const AppStrings &strings, const Triple &triple)
{
    return strings.pick(triple.uk, triple.ru, triple.en);
}

// Absent, empty and whitespace-only all count as blank.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

// Returns from the calling method, so nothing after it runs. The one id names both the table
// function and, as a string, the key for translated templates, so renaming a row must be matched
// in the translations. The values arrive through __VA_ARGS__ because the preprocessor splits a
// braced list at its commas. The do/while makes the macro one statement, usable under an if
// without braces.
#define VELMORO_FILL(id, ...)                                                                                          \
    do {                                                                                                               \
        const Triple variants = templates::id();                                                                       \
        return _template(QStringLiteral(#id), variants.uk, variants.ru, variants.en, __VA_ARGS__);                     \
    } while (false)

QString AppStrings::connectionUnavailableMessage() const
{
    // Three paragraphs parted by blank lines. The address comes last and is the same in every
    // language.
    return connectionUnavailableBody() + QStringLiteral("\n\n") + connectionUnavailableAdvice() + QStringLiteral("\n\n")
           + supportPageAddress();
}

QString AppStrings::welcomeReturningSubtitle(const QString &login) const
{
    // An empty login has its own template with no values, so no sentence is left with a gap where
    // the name belongs. The macro returns, so the second fill is reached only with a login.
    if (login.isEmpty())
        VELMORO_FILL(welcomeReturningSubtitleEmpty, {});
    VELMORO_FILL(welcomeReturningSubtitleSaved, {{QStringLiteral("login"), login}});
}

QString AppStrings::validationPasswordShort(qint64 chars) const
{
    // The value is passed under a name, which must agree with the placeholder in the template and
    // in its translations.
    VELMORO_FILL(validationPasswordShort, {{QStringLiteral("chars"), chars}});
}

QString AppStrings::onlinePlayersCount(qint64 count) const
{
    VELMORO_FILL(onlinePlayersCount, {{QStringLiteral("count"), count}});
}

// The switch has no default, so a compiler can warn about a status added to the enum but not here.
// Unavailable leaves the switch and shares the last return with any value outside the enum.
QString AppStrings::gameStatus(GameStatus status) const
{
    switch (status) {
    case GameStatus::ready:
        return picked(*this, gameStatusReady());
    case GameStatus::updateRequired:
        return picked(*this, gameStatusUpdateRequired());
    case GameStatus::installing:
        return picked(*this, gameStatusInstalling());
    case GameStatus::unavailable:
        break;
    }
    return picked(*this, gameStatusUnavailable());
}

QString AppStrings::serverNumber(const QString &id) const
{
    VELMORO_FILL(serverNumber, {{QStringLiteral("id"), id}});
}

QString AppStrings::serverOnline(qint64 online, qint64 slotCount) const
{
    // The placeholder name is "slots" while the parameter is slotCount: Qt normally defines slots
    // as a macro, so it does not work as a variable name.
    VELMORO_FILL(serverOnline, {{QStringLiteral("online"), online}, {QStringLiteral("slots"), slotCount}});
}

QString AppStrings::latestVersion(const QString &version) const
{
    VELMORO_FILL(latestVersion, {{QStringLiteral("version"), version}});
}

QString AppStrings::statusLine(const QString &status) const
{
    VELMORO_FILL(statusLine, {{QStringLiteral("status"), status}});
}

QString AppStrings::outdatedGameCoreMessage(const QString &current, const QString &latest) const
{
    // Both versions are plain text here; neither is compared, so the caller decides when the
    // message applies.
    VELMORO_FILL(outdatedGameCoreMessage, {{QStringLiteral("current"), current}, {QStringLiteral("latest"), latest}});
}

QString AppStrings::gameVersionStatus(std::optional<qint64> status) const
{
    // A missing status becomes -1, which matches no case and so reads the same as an unknown
    // number such as 4.
    switch (status.value_or(-1)) {
    case 0:
        return picked(*this, versionStatusDraft());
    case 1:
        return picked(*this, versionStatusInReview());
    case 2:
        return picked(*this, versionStatusAccepted());
    case 3:
        return picked(*this, versionStatusRejected());
    case 10:
        return picked(*this, versionStatusMain());
    default:
        return picked(*this, versionStatusOther());
    }
}

// Ids match exactly, including case: "largebiomes" is not "largeBiomes". An empty or unknown id
// gets the default type's name.
QString AppStrings::worldTypeName(const QString &worldTypeId) const
{
    if (worldTypeId == QLatin1String("flat"))
        return picked(*this, worldTypeFlat());
    if (worldTypeId == QLatin1String("largeBiomes"))
        return picked(*this, worldTypeLargeBiomes());
    if (worldTypeId == QLatin1String("amplified"))
        return picked(*this, worldTypeAmplified());
    return picked(*this, worldTypeDefault());
}

// Tests the same ids as worldTypeName. A type added to only one of the two would show its own name
// beside the default description, or the reverse.
QString AppStrings::worldTypeDescription(const QString &worldTypeId) const
{
    if (worldTypeId == QLatin1String("flat"))
        return picked(*this, worldTypeFlatDescription());
    if (worldTypeId == QLatin1String("largeBiomes"))
        return picked(*this, worldTypeLargeBiomesDescription());
    if (worldTypeId == QLatin1String("amplified"))
        return picked(*this, worldTypeAmplifiedDescription());
    return picked(*this, worldTypeDefaultDescription());
}

QString AppStrings::gameAlreadyRunning(const QString &title) const
{
    VELMORO_FILL(gameAlreadyRunning, {{QStringLiteral("title"), title}});
}

QString AppStrings::runningGameBannerTitle(const QString &title) const
{
    VELMORO_FILL(runningGameBannerTitle, {{QStringLiteral("title"), title}});
}

// Composes the failure text from the inside out: first the optional technical lines, then their
// block, then the whole report. The reason and action texts are inserted as the caller gives them.
QString AppStrings::gameFailureDetails(const QString &action, const std::optional<QString> &exitCode,
                                       const QString &logPath, const QString &reason,
                                       const std::optional<QString> &videoAdapters) const
{
    QStringList lines;
    // The blank test also guards the dereference below it. Blank values leave out their whole
    // line, label included.
    if (!isBlank(exitCode))
        lines << pick(QStringLiteral("Код завершення: ") + *exitCode, QStringLiteral("Код завершения: ") + *exitCode,
                      QStringLiteral("Exit code: ") + *exitCode);
    if (!isBlank(videoAdapters))
        lines << pick(QStringLiteral("Відеоадаптер: ") + *videoAdapters,
                      QStringLiteral("Видеоадаптер: ") + *videoAdapters,
                      QStringLiteral("Video adapter: ") + *videoAdapters);
    if (!logPath.trimmed().isEmpty())
        lines << pick(QStringLiteral("Журнал: ") + logPath, QStringLiteral("Лог: ") + logPath,
                      QStringLiteral("Log: ") + logPath);

    QString details;
    if (!lines.isEmpty()) {
        // The block brings its own leading blank line, so report can append it without a test;
        // with no lines it stays empty and the message ends at the action.
        details = QStringLiteral("\n\n")
                  + pick(QStringLiteral("Технічні деталі"), QStringLiteral("Технические детали"),
                         QStringLiteral("Technical details"))
                  + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    }
    // In English, with reason "R", action "A" and exit code "1", the lines are: Cause, R, blank,
    // What to do, A, blank, Technical details, Exit code: 1.
    const auto report = [&](const QString &cause, const QString &whatToDo) -> QString {
        return cause + QLatin1Char('\n') + reason + QStringLiteral("\n\n") + whatToDo + QLatin1Char('\n') + action
               + details;
    };
    // All three reports are built before pick chooses one. They differ only in their headings, as
    // details is already in the current language.
    return pick(report(QStringLiteral("Причина"), QStringLiteral("Що зробити")),
                report(QStringLiteral("Причина"), QStringLiteral("Что сделать")),
                report(QStringLiteral("Cause"), QStringLiteral("What to do")));
}

QString AppStrings::downloadStatus(DownloadStatus status) const
{
    // As in gameStatus there is no default; cancelled leaves the switch and shares the final
    // return with values outside the enum.
    switch (status) {
    case DownloadStatus::queued:
        return queued();
    case DownloadStatus::downloading:
        return downloading();
    case DownloadStatus::paused:
        return picked(*this, downloadStatusPaused());
    case DownloadStatus::verifying:
        return verifying();
    case DownloadStatus::complete:
        return complete();
    case DownloadStatus::failed:
        return failed();
    case DownloadStatus::cancelled:
        break;
    }
    return cancelled();
}

QString AppStrings::memoryAutoDescription(qint64 selectedMb, qint64 maxMb, std::optional<qint64> totalMb) const
{
    QString total;
    // The device total is a sentence part with its own template, filled first and then inserted
    // into the main text as "total". Without a known total an empty string goes in. _template is
    // called directly because the macro would return from the method here.
    if (totalMb) {
        const Triple device = templates::memoryDeviceTotal();
        total = _template(QStringLiteral("memoryDeviceTotal"), device.uk, device.ru, device.en,
                          {{QStringLiteral("totalMb"), *totalMb}});
    }
    VELMORO_FILL(memoryAutoDescription, {{QStringLiteral("selectedMb"), selectedMb},
                                         {QStringLiteral("maxMb"), maxMb},
                                         {QStringLiteral("total"), total}});
}

QString AppStrings::playingGame(const QString &title) const
{
    return pick(QStringLiteral("Грає в ") + title, QStringLiteral("Играет в ") + title,
                QStringLiteral("Playing ") + title);
}

QString AppStrings::friendInvitePrompt(const QString &login) const
{
    // _template recognises this id by its text and looks it up in a separate translation table, so
    // the id cannot be renamed here alone.
    VELMORO_FILL(friendInvitePrompt, {{QStringLiteral("login"), login}});
}

QString AppStrings::selectedFriends(qint64 count) const
{
    // The number goes to the template as it is; this method has no special case for 0 or 1.
    VELMORO_FILL(selectedFriends, {{QStringLiteral("count"), count}});
}

QString AppStrings::memberCount(qint64 count) const
{
    VELMORO_FILL(memberCount, {{QStringLiteral("count"), count}});
}

QString AppStrings::newMessagesCount(qint64 count) const
{
    VELMORO_FILL(newMessagesCount, {{QStringLiteral("count"), count}});
}

QString AppStrings::replyTo(const QString &login) const
{
    VELMORO_FILL(replyTo, {{QStringLiteral("login"), login}});
}

QString AppStrings::moderationPendingCount(qint64 count) const
{
    VELMORO_FILL(moderationPendingCount, {{QStringLiteral("count"), count}});
}

QString AppStrings::moderationChangeCount(qint64 count) const
{
    VELMORO_FILL(moderationChangeCount, {{QStringLiteral("count"), count}});
}

#undef VELMORO_FILL

} // namespace velmoro
