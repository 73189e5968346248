// The executable the player starts: checks the machine and the installation,
// registers the link scheme, starts the runner and waits for its first frame.
#include "bootstrap/core/command_line.h"
#include "bootstrap/core/messages.h"
#include "bootstrap/core/paths.h"
#include "bootstrap/core/payload.h"
#include "bootstrap/core/readiness_wait.h"
#include "bootstrap/win32/bootstrap_log.h"
#include "bootstrap/win32/system.h"

#include <windows.h>

#include <exception>

namespace velmoro::bootstrap {
namespace {

// Owns the two handles CreateProcessW fills in. They start as null, so when no process was created
// the destructor closes nothing.
struct ProcessHandles {
    PROCESS_INFORMATION info = {};
    ~ProcessHandles()
    {
        // Closing our handles never stops the runner.
        if (info.hThread)
            CloseHandle(info.hThread);
        if (info.hProcess)
            CloseHandle(info.hProcess);
    }
};

// Starts the runner with the payload folder as its working directory and returns the bootstrap's
// exit code: 0 once the readiness file appears, otherwise the 1 from ShowFatalError. The file's
// path travels to the runner on its command line, and its existence is the only sign of success.
int StartRunnerAndWait(const std::wstring &runnerPath, const std::wstring &payloadFolder)
{
    const std::wstring readyFile = MakeReadyFilePath();
    // A leftover file of the same name would count as readiness at the first look. If there is
    // none, the call fails and nothing changes.
    DeleteFileW(readyFile.c_str());

    const std::vector<std::wstring> forwarded = CollectForwardedArguments();
    // Not const, because CreateProcessW takes a writable buffer and may change it.
    std::wstring commandLine = BuildRunnerCommandLine(runnerPath, forwarded, readyFile);
    // The argument values may carry invitation tokens, so only their number is logged.
    AppendLogLine(L"Starting launcher process: " + runnerPath + L" (" + std::to_wstring(forwarded.size())
                  + L" forwarded arguments)");

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    ProcessHandles process;
    if (!CreateProcessW(runnerPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        payloadFolder.c_str(), &startup, &process.info)) {
        // Read at once, before another Windows call can replace the error code.
        const DWORD error = GetLastError();
        return ShowFatalError(kCodeProcessCreation, ProcessCreationMessage(error, DescribeWin32Error(error)));
    }

    // The callbacks hold readyFile and process by reference; both outlive the probe's use, which
    // ends with WaitForReadiness.
    ReadinessProbe probe;
    probe.nowMs = [] { return std::uint64_t(GetTickCount64()); };
    probe.readyFileExists = [&readyFile] { return PathExists(readyFile); };
    probe.waitForExit = [&process](std::uint32_t timeoutMs) -> std::optional<std::uint32_t> {
        // This wait is also the pause between two looks at the file, and it ends early if the
        // runner exits. A failed wait counts as still running.
        if (WaitForSingleObject(process.info.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD exitCode = 1;
        // If the code can't be read, the runner is still reported as ended, with 1 as its exit
        // code.
        if (!GetExitCodeProcess(process.info.hProcess, &exitCode))
            exitCode = 1;
        return std::uint32_t(exitCode);
    };

    const WaitOutcome outcome = WaitForReadiness(probe);
    switch (outcome.result) {
    case WaitResult::ready:
        AppendLogLine(L"Launcher confirmed its first frame");
        DeleteFileW(readyFile.c_str());
        return 0;
    case WaitResult::exited:
        return ShowFatalError(kCodeRunnerExited, RunnerExitedMessage(outcome.exitCode));
    // The runner is not stopped here; it may go on after the box is shown.
    case WaitResult::timedOut:
        break;
    }
    return ShowFatalError(kCodeStartTimeout, StartTimeoutMessage());
}

// Runs the start in order: log, own path, link scheme, architecture, payload, runner. Each failed
// check returns straight from ShowFatalError, so later steps can rely on the earlier ones. The log
// is opened first so that those failures can be recorded.
int RunBootstrap()
{
    InitBootstrapLog();
    const std::wstring executable = ExecutablePath();
    if (executable.empty())
        return ShowFatalError(kCodePathUnresolved, PathUnresolvedMessage());
    AppendLogLine(L"Bootstrap executable: " + executable);

    // Nothing is returned, so a failed registration does not keep the launcher from starting.
    RegisterUrlProtocol(executable);

    const NativeArchitecture architecture = DetectNativeArchitecture();
    if (architecture != NativeArchitecture::x64 && architecture != NativeArchitecture::arm64)
        return ShowFatalError(kCodeArchitecture, ArchitectureMessage());

    const std::wstring installFolder = ParentFolder(executable);
    const std::wstring payloadFolder = SelectPayloadDirectory(installFolder, DetectNativeArchitecture(), PathExists,
                                                              [](std::wstring_view line) { AppendLogLine(line); });
    if (payloadFolder.empty())
        return ShowFatalError(kCodeArchitecture, ArchitectureMessage());

    // Checked before the start so that the player gets a list of files instead of a loader error
    // from Windows.
    const std::vector<std::wstring> missing = FindMissingPayloadFiles(payloadFolder, PathExists);
    if (!missing.empty())
        return ShowFatalError(kCodeMissingFiles, MissingFilesMessage(missing));
    AppendLogLine(L"Required launcher files verified");

    return StartRunnerAndWait(JoinPath(payloadFolder, kRunnerFileName), payloadFolder);
}

} // namespace
} // namespace velmoro::bootstrap

// Last stop for exceptions, such as the one PathExists throws when Windows can't answer. They
// become a coded box and exit code 1 instead of ending the process without a message.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    using namespace velmoro::bootstrap;
    try {
        return RunBootstrap();
    } catch (const std::exception &error) {
        return ShowFatalError(kCodeInternalError, InternalErrorMessage(error.what()));
    } catch (...) {
        return ShowFatalError(kCodeUnknownError, UnknownErrorMessage());
    }
}
