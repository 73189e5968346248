/*
 * Builds the command line that starts the runner out of the bootstrap's own arguments.
 * FilterForwardedArguments picks what is passed on; BuildRunnerCommandLine then quotes the runner
 * path, those arguments and a new ready-file option and joins them with spaces. The quoting
 * follows the usual Windows splitting rules, so that each argument arrives unchanged.
 */
#include "bootstrap/core/command_line.h"

namespace velmoro::bootstrap {

namespace {

bool NeedsQuotes(std::wstring_view argument)
{
    return argument.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
}

wchar_t AsciiLower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
}

} // namespace

std::wstring QuoteCommandLineArgument(std::wstring_view argument)
{
    // Without the pair of quotes an empty argument would vanish from the line and the ones after
    // it would move up.
    if (argument.empty())
        return L"\"\"";
    if (!NeedsQuotes(argument))
        return std::wstring(argument);

    std::wstring quoted;
    quoted.reserve(argument.size() + 2);
    quoted.push_back(L'"');
    // A run of backslashes is held back until the next character shows its meaning: one before a
    // quote becomes three, one before a letter stays one, and one at the end becomes two.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are escapes: double them, then escape the quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(c);
        backslashes = 0;
    }
    // The closing quote must not be escaped by a trailing run.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

bool IsVelmoroLink(std::wstring_view argument)
{
    if (argument.size() < kLinkScheme.size())
        return false;
    for (std::size_t i = 0; i < kLinkScheme.size(); ++i) {
        if (AsciiLower(argument[i]) != kLinkScheme[i])
            return false;
    }
    return true;
}

std::vector<std::wstring> FilterForwardedArguments(const std::vector<std::wstring> &argv)
{
    std::vector<std::wstring> forwarded;
    if (argv.size() < 2)
        return forwarded;
    // A link in first place is forwarded alone and everything after it is dropped.
    if (IsVelmoroLink(argv[1])) {
        forwarded.push_back(argv[1]);
        return forwarded;
    }
    for (std::size_t i = 1; i < argv.size(); ++i) {
        // An incoming ready-file option is left out because BuildRunnerCommandLine appends its
        // own.
        if (std::wstring_view(argv[i]).substr(0, kReadyFileOption.size()) == kReadyFileOption)
            continue;
        forwarded.push_back(argv[i]);
    }
    return forwarded;
}

std::wstring ReadyFileArgument(std::wstring_view readyFilePath)
{
    std::wstring argument(kReadyFileOption);
    argument.append(readyFilePath);
    return argument;
}

std::wstring BuildRunnerCommandLine(std::wstring_view runnerPath, const std::vector<std::wstring> &forwarded,
                                    std::wstring_view readyFilePath)
{
    std::wstring commandLine = QuoteCommandLineArgument(runnerPath);
    for (const auto &argument : forwarded) {
        commandLine.push_back(L' ');
        commandLine += QuoteCommandLineArgument(argument);
    }
    commandLine.push_back(L' ');
    commandLine += QuoteCommandLineArgument(ReadyFileArgument(readyFilePath));
    return commandLine;
}

} // namespace velmoro::bootstrap
