// The bootstrap's portable core: command line, texts, log records, paths,
// payload table, architecture mapping and the readiness wait.
#include "bootstrap/core/architecture.h"
#include "bootstrap/core/command_line.h"
#include "bootstrap/core/log_format.h"
#include "bootstrap/core/messages.h"
#include "bootstrap/core/paths.h"
#include "bootstrap/core/payload.h"
#include "bootstrap/core/readiness_wait.h"

#include <QTest>

#include <set>

using namespace velmoro::bootstrap;

using WideList = std::vector<std::wstring>;
// Needed for these types to be used as columns of the test tables and read back with QFETCH.
Q_DECLARE_METATYPE(std::wstring)
Q_DECLARE_METATYPE(WideList)

namespace {

// Values are compared as QString because Qt Test can print those when a comparison fails.
QString q(const std::wstring &text)
{
    return QString::fromStdWString(text);
}

// How the Microsoft C runtime splits the arguments after the program name.
WideList SplitArguments(std::wstring_view line)
{
    // Takes arguments only: a program name at the start of a line follows other rules and must not
    // be passed in.
    WideList items;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t'))
            ++i;
        // Blanks at the end of the line must not produce one more, empty item.
        if (i >= line.size())
            break;
        std::wstring item;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            // The run of backslashes is counted before it is written out, since its meaning
            // depends on whether a quote follows.
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++slashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                // Before a quote, each pair of backslashes gives one, and an odd one left over
                // makes the quote literal: three backslashes and a quote give one backslash and a
                // quote character.
                item.append(slashes / 2, L'\\');
                if (slashes % 2 == 1) {
                    item.push_back(L'"');
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    // Two quotes in a row inside a quoted part stand for one quote character, and
                    // the part stays open. This step skips the first of them and the shared one
                    // below skips the second.
                    item.push_back(L'"');
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                // Backslashes that no quote follows are taken as they are.
                item.append(slashes, L'\\');
                // The run may have ended at the end of the line or at an unquoted blank, which
                // closes the item and must not be added to it.
                if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t')))
                    item.push_back(line[i++]);
            }
        }
        // Pushed even when empty, so that a bare pair of quotes counts as an argument.
        items.push_back(item);
    }
    return items;
}

std::string Bytes(const char *text)
{
    return std::string(text);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once for each row, fetching the columns by name
// and type, so the two must agree. Where the tested functions need files, a clock or a process,
// the tests hand them lambdas, so nothing here waits or depends on the machine's folders.
class BootstrapCoreTest : public QObject {
    Q_OBJECT

private slots:
    void quotesByWindowsRules_data();
    void quotesByWindowsRules();
    void quotedArgumentsSplitBackUnchanged();
    void filtersForwardedArguments_data();
    void filtersForwardedArguments();
    void buildsRunnerCommandLine();

    void fixedMessages_data();
    void fixedMessages();
    void listsEveryMissingEntryInTableOrder();
    void processCreationAddsAdviceForKnownErrors();
    void runnerExitMessageCarriesStatusAndHex_data();
    void runnerExitMessageCarriesStatusAndHex();
    void internalErrorTakesEachByteAsOneCharacter();
    void buildsBoxAndLogTexts();

    void formatsPaddedTimestamps();
    void convertsStrictlyToUtf8_data();
    void convertsStrictlyToUtf8();
    void encodesLogRecordsWithCrLf();

    void buildsPaths_data();
    void buildsPaths();

    void selectsPayloadFolder_data();
    void selectsPayloadFolder();
    void findsMissingPayloadEntries();

    void mapsNativeArchitecture_data();
    void mapsNativeArchitecture();

    void waitsForReadiness_data();
    void waitsForReadiness();
};

// The rows pin down two rules: quotes are added only when the argument is empty or holds a blank,
// tab, line feed, vertical tab or quote, and backslashes are doubled only when a quote comes right
// after them, the closing one included.
void BootstrapCoreTest::quotesByWindowsRules_data()
{
    QTest::addColumn<std::wstring>("argument");
    QTest::addColumn<std::wstring>("expected");
    // Without the quotes an empty argument would vanish from the line.
    QTest::newRow("empty") << std::wstring() << std::wstring(LR"("")");
    QTest::newRow("plain") << std::wstring(L"abc") << std::wstring(L"abc");
    QTest::newRow("backslash alone stays") << std::wstring(LR"(a\b)") << std::wstring(LR"(a\b)");
    // No closing quote is added here, so the last backslash has nothing to escape and stays
    // single.
    QTest::newRow("trailing backslash, no blank") << std::wstring(LR"(C:\dir\)") << std::wstring(LR"(C:\dir\)");
    QTest::newRow("blank") << std::wstring(L"a b") << std::wstring(LR"("a b")");
    QTest::newRow("tab") << std::wstring(L"a\tb") << std::wstring(L"\"a\tb\"");
    QTest::newRow("line feed") << std::wstring(L"a\nb") << std::wstring(L"\"a\nb\"");
    QTest::newRow("vertical tab") << std::wstring(L"a\vb") << std::wstring(L"\"a\vb\"");
    // The backslash would otherwise escape the closing quote and run the argument into the next
    // one.
    QTest::newRow("blank then backslash") << std::wstring(LR"( \)") << std::wstring(LR"(" \\")");
    QTest::newRow("quote") << std::wstring(LR"(a"b)") << std::wstring(LR"("a\"b")");
    // One backslash before a quote becomes three: two for the backslash itself and one to escape
    // the quote.
    QTest::newRow("backslash before quote") << std::wstring(LR"(a\"b)") << std::wstring(LR"("a\\\"b")");
    QTest::newRow("backslashes mid-word stay single")
        << std::wstring(LR"(C:\Program Files\x)") << std::wstring(LR"("C:\Program Files\x")");
    // Two backslashes before the closing quote become four.
    QTest::newRow("run before end doubled") << std::wstring(LR"(C:\My Dir\\)") << std::wstring(LR"("C:\My Dir\\\\")");
}

void BootstrapCoreTest::quotesByWindowsRules()
{
    QFETCH(std::wstring, argument);
    QFETCH(std::wstring, expected);
    QCOMPARE(q(QuoteCommandLineArgument(argument)), q(expected));
}

void BootstrapCoreTest::quotedArgumentsSplitBackUnchanged()
{
    // Mixes the cases that are easy to get wrong: an empty item, backslashes at the end with and
    // without a blank, backslashes around a quote, and a lone tab.
    const WideList arguments = {L"",          L"plain",       LR"(a b)",        LR"(tail\)",         LR"(x \)",
                                LR"(\\"\\")", LR"(say "hi")", LR"(\\server\s)", L"velmoro://i?x=\"", L"\t"};
    std::wstring line;
    for (const auto &argument : arguments)
        line += QuoteCommandLineArgument(argument) + L" ";
    const WideList split = SplitArguments(line);
    // Compared first because a failing QCOMPARE leaves the test, which keeps split[i] below within
    // range.
    QCOMPARE(split.size(), arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i)
        QCOMPARE(q(split[i]), q(arguments[i]));
}

void BootstrapCoreTest::filtersForwardedArguments_data()
{
    // The first entry of argv is the program and is never forwarded; an argv without even that
    // must give an empty list.
    QTest::addColumn<WideList>("argv");
    QTest::addColumn<WideList>("expected");
    const std::wstring exe = L"C:\\V\\VelmoroLauncher.exe";
    QTest::newRow("program only") << WideList{exe} << WideList{};
    QTest::newRow("nothing at all") << WideList{} << WideList{};
    QTest::newRow("plain options kept in order")
        << WideList{exe, L"--messenger-window", L"--dialog-id=7"} << WideList{L"--messenger-window", L"--dialog-id=7"};
    // The option is matched by its beginning, so it is dropped wherever it stands and also with an
    // empty value. The runner gets its own one from BuildRunnerCommandLine.
    QTest::newRow("earlier readiness options dropped")
        << WideList{exe, L"--bootstrap-ready-file=a", L"--x", L"--bootstrap-ready-file="} << WideList{L"--x"};
    // Another spelling is another option and is passed on.
    QTest::newRow("option compared case-sensitively")
        << WideList{exe, L"--Bootstrap-Ready-File=a"} << WideList{L"--Bootstrap-Ready-File=a"};
    QTest::newRow("readiness option then link")
        << WideList{exe, L"--bootstrap-ready-file=x", L"velmoro://invite?inviteId=1"}
        << WideList{L"velmoro://invite?inviteId=1"};
    // A raw quote inside a link can end its quoted argument early and turn the rest into arguments
    // of their own. So when a link comes first, nothing after it is forwarded.
    QTest::newRow("link split by a raw quote goes on alone")
        << WideList{exe, L"velmoro://x?a=", L"--notification-window", L"--bootstrap-ready-file=C:\\evil"}
        << WideList{L"velmoro://x?a="};
    // Unlike the option name, the scheme is recognised in any case; the dropped --x shows that the
    // link rule applied.
    QTest::newRow("scheme in any case") << WideList{exe, L"VelMoro://friend?invite=t", L"--x"}
                                        << WideList{L"VelMoro://friend?invite=t"};
    // The link rule looks at the first argument, which is --x here, so both are kept.
    QTest::newRow("link later is an ordinary argument")
        << WideList{exe, L"--x", L"velmoro://a"} << WideList{L"--x", L"velmoro://a"};
    // The kept --x shows that the text was not taken for a link: the scheme must match whole, not
    // just by its first letters.
    QTest::newRow("similar scheme is no link")
        << WideList{exe, L"velmorox://a", L"--x"} << WideList{L"velmorox://a", L"--x"};
}

void BootstrapCoreTest::filtersForwardedArguments()
{
    QFETCH(WideList, argv);
    QFETCH(WideList, expected);
    const WideList actual = FilterForwardedArguments(argv);
    // As string lists, a failure names the first entry that differs.
    QStringList actualText, expectedText;
    for (const auto &a : actual)
        actualText << q(a);
    for (const auto &e : expected)
        expectedText << q(e);
    QCOMPARE(actualText, expectedText);
}

void BootstrapCoreTest::buildsRunnerCommandLine()
{
    const std::wstring line = BuildRunnerCommandLine(L"C:\\Program Files\\V\\app\\x64\\velmoro_launcher.exe",
                                                     {L"velmoro://a b", L"--x"}, L"C:\\Users\\A B\\ready-1-2.json");
    // Each argument is quoted on its own need: --x stays bare, while the readiness option is
    // quoted whole, name included, because its path holds a blank. It comes last, after the
    // forwarded arguments.
    QCOMPARE(q(line), QStringLiteral(R"("C:\Program Files\V\app\x64\velmoro_launcher.exe" "velmoro://a b" --x )"
                                     R"("--bootstrap-ready-file=C:\Users\A B\ready-1-2.json")"));
}

void BootstrapCoreTest::fixedMessages_data()
{
    // The message functions run while the table is filled; the test itself only compares the
    // results.
    QTest::addColumn<std::wstring>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("path") << PathUnresolvedMessage()
                          << QStringLiteral("Не удалось определить путь к Velmoro Launcher.\n"
                                            "Unable to resolve the Velmoro Launcher path.");
    QTest::newRow("architecture") << ArchitectureMessage()
                                  << QStringLiteral("Velmoro требует 64-битную Windows 10 или Windows 11.\n"
                                                    "Velmoro requires 64-bit Windows 10 or Windows 11.");
    // The 25 seconds are fixed words in the text, equal to the 25000 ms that waitsForReadiness
    // uses, so a new limit needs new words too. The address is taken from the constant and may
    // change without touching this row.
    QTest::newRow("time-out") << StartTimeoutMessage()
                              << QStringLiteral("Лаунчер запущен, но не подтвердил первый кадр за 25 секунд. "
                                                "Возможна ошибка Qt, видеодрайвера или нативного плагина.\n"
                                                "The launcher did not confirm its first frame within 25 seconds."
                                                "\n\n")
                                     + q(std::wstring(kSupportPageAddress));
    QTest::newRow("unknown") << UnknownErrorMessage()
                             << QStringLiteral(
                                    "Неизвестная ошибка загрузчика Velmoro.\nUnknown Velmoro bootstrap error.");
}

void BootstrapCoreTest::fixedMessages()
{
    QFETCH(std::wstring, actual);
    QFETCH(QString, expected);
    QCOMPARE(q(actual), expected);
}

void BootstrapCoreTest::listsEveryMissingEntryInTableOrder()
{
    // With a check that finds nothing, the result is the whole table, so this fixes both its
    // entries and their order. Entries are named relative to the payload folder, not with the
    // folder in front.
    const WideList all = FindMissingPayloadFiles(L"C:\\p", [](const std::wstring &) { return false; });
    QCOMPARE(q(MissingFilesMessage(all)),
             QStringLiteral("Установка Velmoro повреждена. Отсутствуют файлы:\n"
                            "Velmoro installation is damaged. Missing files:\n"
                            "  - velmoro_launcher.exe\n  - Qt6Core.dll\n  - msvcp140.dll\n  - vcruntime140.dll\n"
                            "  - vcruntime140_1.dll\n  - data\\app.so\n  - data\\icudtl.dat\n  - data\\assets\n"
                            "\nПовторно запустите скачанный VelmoroLauncher.exe."));
}

void BootstrapCoreTest::processCreationAddsAdviceForKnownErrors()
{
    const QString head = QStringLiteral("Не удалось запустить Velmoro Launcher.\nUnable to start Velmoro Launcher.\n\n"
                                        "Windows: ");
    // Error 2 has no advice of its own, so the text ends with the system's message.
    QCOMPARE(q(ProcessCreationMessage(2, L"The system cannot find the file specified.")),
             head + "The system cannot find the file specified.");
    QCOMPARE(q(ProcessCreationMessage(193, L"Bad image.")), head + "Bad image.\n\nПроверьте архитектуру EXE и DLL.");
    // An empty system message leaves nothing after "Windows: ", but the advice still follows.
    QCOMPARE(q(ProcessCreationMessage(5, L"")),
             head + "\n\nЗапуск заблокирован Windows Defender, антивирусом или политикой безопасности.");
}

void BootstrapCoreTest::runnerExitMessageCarriesStatusAndHex_data()
{
    // Unsigned, so that codes with the top bit set are not turned into negative numbers.
    QTest::addColumn<quint32>("exitCode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("hex");
    const QString generic = QStringLiteral("Процесс лаунчера завершился до отображения интерфейса.");
    // Exit code 0 also gets the text about ending before the interface appeared: ending early is
    // the failure, whatever the code. The hex digits are upper case and not padded.
    QTest::newRow("zero") << 0u << generic << "0";
    QTest::newRow("one") << 1u << generic << "1";
    QTest::newRow("all bits") << 0xFFFFFFFFu << generic << "FFFFFFFF";
    QTest::newRow("dll not found")
        << 0xC0000135u
        << QStringLiteral("Windows не смог загрузить необходимую DLL. Пакет VC++ или файлы лаунчера повреждены.")
        << "C0000135";
    QTest::newRow("bad image") << 0xC000007Bu << QStringLiteral("Обнаружено смешивание 32- и 64-битных DLL.")
                               << "C000007B";
    QTest::newRow("dll init") << 0xC0000142u << QStringLiteral("Одна из нативных DLL не смогла инициализироваться.")
                              << "C0000142";
    QTest::newRow("access violation") << 0xC0000005u
                                      << QStringLiteral("Произошла ошибка доступа к памяти в нативном модуле.")
                                      << "C0000005";
}

void BootstrapCoreTest::runnerExitMessageCarriesStatusAndHex()
{
    QFETCH(quint32, exitCode);
    QFETCH(QString, status);
    QFETCH(QString, hex);
    QCOMPARE(q(RunnerExitedMessage(exitCode)),
             status + "\nExit code: 0x" + hex + QStringLiteral("\n\nПроверьте также журнал launcher-startup.log."));
}

void BootstrapCoreTest::internalErrorTakesEachByteAsOneCharacter()
{
    // The two bytes are the UTF-8 form of one letter, yet two characters are expected, U+00C3 and
    // U+00A9. Taking each byte by itself means that text in an unknown encoding cannot make the
    // conversion fail.
    const std::wstring message = InternalErrorMessage(Bytes("bad \xC3\xA9"));
    QCOMPARE(q(message), QStringLiteral("Внутренняя ошибка загрузчика Velmoro.\nInternal Velmoro bootstrap error.\n\n"
                                        "bad ")
                             + QChar(0xC3) + QChar(0xA9));
}

void BootstrapCoreTest::buildsBoxAndLogTexts()
{
    QCOMPARE(q(FatalBoxText(kCodeStartTimeout, L"msg", L"C:\\L\\bootstrap-latest.log")),
             QStringLiteral("msg\n\nError code / Код ошибки: VLMR-START-002\nDiagnostic log / Журнал:\n"
                            "C:\\L\\bootstrap-latest.log\n\nOpen the log file / Открыть журнал?"));
    // A log never set up leaves the path empty in the box.
    QCOMPARE(q(FatalBoxText(kCodeInternalError, L"m", L"")),
             QStringLiteral("m\n\nError code / Код ошибки: VLMR-BOOT-002\nDiagnostic log / Журнал:\n"
                            "\n\nOpen the log file / Открыть журнал?"));
    // The log gets only the code and the message, with the message's own line break kept.
    QCOMPARE(q(FatalLogText(kCodeMissingFiles, L"a\nb")), QStringLiteral("VLMR-FILE-001: a\nb"));
    // System messages on Windows usually end in a line break, which would leave a gap inside the
    // box text.
    QCOMPARE(q(TrimTrailingBlanks(L"Access is denied. \r\n")), QStringLiteral("Access is denied."));
    // Text made only of blanks must shrink to nothing without the trimming running past its start.
    QCOMPARE(q(TrimTrailingBlanks(L" \r\n")), QString());
}

void BootstrapCoreTest::formatsPaddedTimestamps()
{
    // The fields run from year down to milliseconds. Each is padded to a fixed width, so 9 ms
    // becomes 009 and the year 987 below becomes 0987.
    QCOMPARE(q(FormatTimestamp({2024, 3, 7, 4, 5, 6, 9})), QStringLiteral("2024-03-07T04:05:06.009"));
    QCOMPARE(q(FormatTimestamp({987, 12, 31, 23, 59, 59, 999})), QStringLiteral("0987-12-31T23:59:59.999"));
}

void BootstrapCoreTest::convertsStrictlyToUtf8_data()
{
    // Strict means all or nothing: one surrogate without its partner empties the whole result. An
    // empty result therefore stands for both empty input and failure, and the caller has to tell
    // them apart.
    QTest::addColumn<std::wstring>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << std::wstring() << QByteArray();
    QTest::newRow("ascii and cyrillic") << std::wstring(L"a Журнал") << QString("a Журнал").toUtf8();
    // Two units make one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four
    // bytes in UTF-8.
    QTest::newRow("surrogate pair") << std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)} << QByteArray("\xF0\x9F\x98\x80");
    // The valid letter in front is lost as well; no replacement character is put in.
    QTest::newRow("lone high at end") << std::wstring{L'a', wchar_t(0xD83D)} << QByteArray();
    QTest::newRow("high then letter") << std::wstring{wchar_t(0xD83D), L'a'} << QByteArray();
    QTest::newRow("lone low") << std::wstring{L'a', wchar_t(0xDE00), L'b'} << QByteArray();
    // Both halves are there, but a pair counts only with the high one first.
    QTest::newRow("reversed pair") << std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)} << QByteArray();
}

void BootstrapCoreTest::convertsStrictlyToUtf8()
{
    QFETCH(std::wstring, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(WideToUtf8(text)), expected);
}

void BootstrapCoreTest::encodesLogRecordsWithCrLf()
{
    // Only the end of the record gets CR LF; a line feed inside the message stays as it is.
    QCOMPARE(QByteArray::fromStdString(EncodeLogRecord(L"2024-01-02T03:04:05.006", L"line\nnext")),
             QByteArray("[2024-01-02T03:04:05.006] line\nnext\r\n"));
    // A record that cannot be converted is dropped whole, time stamp included.
    QVERIFY(EncodeLogRecord(L"2024-01-02T03:04:05.006", std::wstring{L'x', wchar_t(0xD800)}).empty());
}

void BootstrapCoreTest::buildsPaths_data()
{
    QTest::addColumn<std::wstring>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("parent") << ParentFolder(L"C:\\Games\\Velmoro\\VelmoroLauncher.exe") << "C:\\Games\\Velmoro";
    // The whole run of separators before the name goes, of either kind, not just the last one.
    QTest::newRow("parent, doubled separators") << ParentFolder(L"C:\\Games\\/\\VelmoroLauncher.exe") << "C:\\Games";
    QTest::newRow("parent, forward slashes") << ParentFolder(L"C:/Games/VelmoroLauncher.exe") << "C:/Games";
    // The drive comes back without a separator; the "join drive" row shows that JoinPath puts it
    // back, so the two work together for a program in a drive's root.
    QTest::newRow("parent of drive root file") << ParentFolder(L"C:\\VelmoroLauncher.exe") << "C:";
    // Without a separator there is no parent, and the result is empty.
    QTest::newRow("parent of bare name") << ParentFolder(L"VelmoroLauncher.exe") << "";
    // A separator already at the end is not doubled.
    QTest::newRow("join after separator") << JoinPath(L"C:\\Temp\\", L"Velmoro") << "C:\\Temp\\Velmoro";
    QTest::newRow("join drive") << JoinPath(L"C:", L"app\\x64") << "C:\\app\\x64";
    QTest::newRow("log folder") << LogFolder(L"C:\\U\\AppData\\Local") << "C:\\U\\AppData\\Local\\Velmoro\\logs";
    QTest::newRow("ready folder") << ReadyFileFolder(L"C:\\T\\") << "C:\\T\\Velmoro\\bootstrap";
    // The second number is above 4294967295, so the row fails if it is cut to 32 bits.
    QTest::newRow("ready name") << ReadyFileName(4242, 123456789012ull) << "ready-4242-123456789012.json";
    // The placeholder has quotes of its own, so a link with a blank in it still arrives as one
    // argument.
    QTest::newRow("open command") << UrlOpenCommand(L"C:\\Program Files\\V\\VelmoroLauncher.exe")
                                  << R"("C:\Program Files\V\VelmoroLauncher.exe" "%1")";
}

void BootstrapCoreTest::buildsPaths()
{
    QFETCH(std::wstring, actual);
    QFETCH(QString, expected);
    QCOMPARE(q(actual), expected);
}

void BootstrapCoreTest::selectsPayloadFolder_data()
{
    // Passed as int, so the enum needs no metatype declaration.
    QTest::addColumn<int>("architecture");
    QTest::addColumn<bool>("arm64RunnerPresent");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("log");
    const QString x64Line = q(std::wstring(kLogX64Payload));
    // The arm64 runner is reported as present here, yet an x64 machine must not choose it.
    QTest::newRow("x64") << int(NativeArchitecture::x64) << true << "D:\\V\\app\\x64" << QStringList{x64Line};
    QTest::newRow("arm64 native") << int(NativeArchitecture::arm64) << true << "D:\\V\\app\\arm64"
                                  << QStringList{q(std::wstring(kLogArm64Payload))};
    // Two lines are expected in this order: first that the arm64 payload is not used, then the
    // ordinary x64 line.
    QTest::newRow("arm64 falls back to x64") << int(NativeArchitecture::arm64) << false << "D:\\V\\app\\x64"
                                             << QStringList{q(std::wstring(kLogArm64Fallback)), x64Line};
    // An architecture without a payload gives an empty folder and logs nothing, even though the
    // check says the file exists.
    QTest::newRow("x86") << int(NativeArchitecture::x86) << true << "" << QStringList{};
    QTest::newRow("other") << int(NativeArchitecture::other) << true << "" << QStringList{};
}

void BootstrapCoreTest::selectsPayloadFolder()
{
    QFETCH(int, architecture);
    QFETCH(bool, arm64RunnerPresent);
    QFETCH(QString, folder);
    QFETCH(QStringList, log);
    QStringList probed, logged;
    // Gives the same answer for any path and records what was asked, so the test can check the
    // probing as well as the choice.
    const auto exists = [&](const std::wstring &path) {
        probed << q(path);
        return arm64RunnerPresent;
    };
    const std::wstring chosen =
        SelectPayloadDirectory(L"D:\\V", NativeArchitecture(architecture), exists,
                               [&](std::wstring_view line) { logged << q(std::wstring(line)); });
    QCOMPARE(q(chosen), folder);
    QCOMPARE(logged, log);
    // Exactly one path is probed on arm64, the arm64 runner. On the fallback the x64 folder is
    // chosen without a check that its runner exists.
    if (architecture == int(NativeArchitecture::arm64))
        QCOMPARE(probed, QStringList{"D:\\V\\app\\arm64\\velmoro_launcher.exe"});
}

void BootstrapCoreTest::findsMissingPayloadEntries()
{
    // The keys have single separators while the folder passed below ends in one, so a doubled
    // separator would make all the entries look missing.
    const std::set<std::wstring> present = {L"P:\\x\\velmoro_launcher.exe", L"P:\\x\\msvcp140.dll",
                                            L"P:\\x\\data\\assets", L"P:\\x\\vcruntime140_1.dll"};
    const WideList missing =
        FindMissingPayloadFiles(L"P:\\x\\", [&](const std::wstring &path) { return present.count(path) > 0; });
    // The four absent entries come in the order of the table, not of the set.
    QCOMPARE(missing, (WideList{L"Qt6Core.dll", L"vcruntime140.dll", L"data\\app.so", L"data\\icudtl.dat"}));
    QVERIFY(FindMissingPayloadFiles(L"P:\\x", [](const std::wstring &) { return true; }).empty());
}

void BootstrapCoreTest::mapsNativeArchitecture_data()
{
    // The rows show which source wins: a native answer is final, even an unknown one, and the
    // processor value counts only when the query is missing or fails.
    QTest::addColumn<int>("nativeQuery"); // -1 missing, -2 failing, else the machine
    QTest::addColumn<int>("processor");
    QTest::addColumn<int>("expected");
    const int missing = -1, failing = -2;
    QTest::newRow("amd64") << int(kMachineAmd64) << 0 << int(NativeArchitecture::x64);
    // The processor value alone would give x86 here, as in the "fallback intel" row.
    QTest::newRow("arm64 seen from a 32-bit process")
        << int(kMachineArm64) << int(kProcessorIntel) << int(NativeArchitecture::arm64);
    QTest::newRow("i386") << int(kMachineI386) << 9 << int(NativeArchitecture::x86);
    QTest::newRow("arm32 machine") << 0x01C4 << 9 << int(NativeArchitecture::other);
    // Processor 9 would give x64 in the fallback, so expecting "other" proves that an unknown
    // machine does not fall back.
    QTest::newRow("unknown machine") << 0 << 9 << int(NativeArchitecture::other);
    QTest::newRow("fallback amd64") << missing << 9 << int(NativeArchitecture::x64);
    QTest::newRow("fallback arm64") << missing << 12 << int(NativeArchitecture::arm64);
    QTest::newRow("fallback intel") << missing << 0 << int(NativeArchitecture::x86);
    QTest::newRow("fallback ia64") << missing << 6 << int(NativeArchitecture::other);
    // A query that exists but gives no value is treated like a missing one.
    QTest::newRow("failing query falls back") << failing << 9 << int(NativeArchitecture::x64);
}

void BootstrapCoreTest::mapsNativeArchitecture()
{
    QFETCH(int, nativeQuery);
    QFETCH(int, processor);
    QFETCH(int, expected);
    ArchitectureProbe probe;
    // For -1 the member is left unset, as on a system without the query; for -2 it is set but
    // returns nothing.
    if (nativeQuery != -1) {
        probe.nativeMachine = [nativeQuery]() -> std::optional<std::uint16_t> {
            if (nativeQuery == -2)
                return std::nullopt;
            return std::uint16_t(nativeQuery);
        };
    }
    probe.processorArchitecture = [processor] { return std::uint16_t(processor); };
    QCOMPARE(int(DetectNativeArchitecture(probe)), expected);
}

void BootstrapCoreTest::waitsForReadiness_data()
{
    // Times are in milliseconds from the start of the wait; finishedBy is where the fake clock
    // must stand when the function returns.
    QTest::addColumn<int>("readyAt"); // -1 never
    QTest::addColumn<int>("exitAt");  // -1 never
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("finishedBy");
    // The file is looked for between waits of 100 ms, so one that appears at 350 is noticed at
    // 400.
    QTest::newRow("ready file first") << 350 << -1 << int(WaitResult::ready) << 400;
    // The file is checked before the first wait, so no time passes.
    QTest::newRow("ready at once") << 0 << -1 << int(WaitResult::ready) << 0;
    // The wait begun at 500 is cut short by the exit, so the result comes at 520 and not at 600.
    QTest::newRow("runner ends first") << -1 << 520 << int(WaitResult::exited) << 520;
    // The check at 500 finds no file, and the next wait ends with the exit at 530. The file must
    // be looked for once more then, or a start that was confirmed at 510 would be reported as a
    // failure.
    QTest::newRow("ends right after confirming") << 510 << 530 << int(WaitResult::ready) << 530;
    QTest::newRow("never answers") << -1 << -1 << int(WaitResult::timedOut) << 25000;
    // The file appears within the last wait, from 24900 to 25000, so it must be checked again
    // before giving up.
    QTest::newRow("confirms during the last poll") << 24950 << -1 << int(WaitResult::ready) << 25000;
    QTest::newRow("confirms too late") << 25001 << -1 << int(WaitResult::timedOut) << 25000;
}

void BootstrapCoreTest::waitsForReadiness()
{
    QFETCH(int, readyAt);
    QFETCH(int, exitAt);
    QFETCH(int, result);
    QFETCH(int, finishedBy);
    // Starting away from zero catches code that takes the clock's value for the time passed.
    const std::uint64_t start = 1'000'000;
    std::uint64_t now = start;
    int longestWait = 0;
    ReadinessProbe probe;
    probe.nowMs = [&] { return now; };
    probe.readyFileExists = [&] { return readyAt >= 0 && now >= start + std::uint64_t(readyAt); };
    // Stands in for waiting on the process: it moves the clock forward instead of sleeping, so a
    // 25 second time-out takes no real time.
    probe.waitForExit = [&](std::uint32_t ms) -> std::optional<std::uint32_t> {
        longestWait = std::max(longestWait, int(ms));
        const std::uint64_t until = now + ms;
        if (exitAt >= 0 && start + std::uint64_t(exitAt) <= until) {
            // With the clock at 500, a wait of 100 and an exit at 520, the clock stops at 520. The
            // maximum keeps it from going back if the exit lies in the past.
            now = std::max(now, start + std::uint64_t(exitAt));
            return 0xC0000135u;
        }
        now = until;
        return std::nullopt;
    };
    const WaitOutcome outcome = WaitForReadiness(probe, 25000);
    QCOMPARE(int(outcome.result), result);
    QCOMPARE(int(now - start), finishedBy);
    // The exit code is compared only for this result.
    if (outcome.result == WaitResult::exited)
        QCOMPARE(outcome.exitCode, 0xC0000135u);
    // A longer wait would notice the file later, as a file alone does not end the wait.
    QVERIFY(longestWait <= 100);
}

// The tests need no application object, so none is made. The .moc file included below holds the
// meta-object code for the test class, which is declared in a source file and not in a header.
QTEST_APPLESS_MAIN(BootstrapCoreTest)
#include "test_bootstrap_core.moc"
