/*
 * Finds the machine's physical memory and turns it into a heap range. buildPlan awaits
 * totalPhysicalMemoryMb, which uses the injected query or else the platform's own source, and
 * hands the answer to fromTotal. A failed query becomes an empty total, and the plan then uses its
 * fixed limits.
 */
#include "core/launch/system_memory_service.h"

#include "core/launch/process_runner.h"
#include "platform/memory_probe.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmoro {

namespace {

constexpr int kMinMb = 1024;
constexpr int kCapMb = 4096;
constexpr auto kQueryLimit = std::chrono::seconds(4);

QCoro::Task<std::optional<qint64>> systemTotalMb()
{
    // A platform that names a command has it run; otherwise the system is asked directly. Both
    // paths turn bytes into MiB.
    if (const auto command = platform::totalMemoryQueryCommand())
        co_return co_await SystemMemoryService::queryCommandMb(command->program, command->arguments, kQueryLimit);
    const auto bytes = platform::totalMemoryBytesFromSystem();
    co_return bytes ? std::optional<qint64>(*bytes / 1048576) : std::nullopt;
}

} // namespace

SystemMemoryPlan SystemMemoryPlan::fromTotal(std::optional<qint64> totalMb)
{
    qint64 cap = kCapMb;
    // 3000 MiB gives a cap of 2700; for 8192 MiB the 90 % is 7372, so 4096 wins.
    if (totalMb && *totalMb >= 1)
        cap = std::min<qint64>(qint64(std::floor(double(*totalMb) * 0.9)), kCapMb);
    std::optional<int> total;
    if (totalMb)
        total = int(std::clamp<qint64>(*totalMb, 0, std::numeric_limits<int>::max()));
    // The maximum never drops below the minimum: 1000 MiB gives 900, raised to 1024.
    return SystemMemoryPlan(kMinMb, int(std::max<qint64>(cap, kMinMb)), kMinMb, total);
}

int SystemMemoryPlan::clamp() const
{
    // std::clamp requires low <= high, which the public constructor does not enforce; the inner
    // max ensures it.
    return std::clamp(m_defaultMb, m_minMb, std::max(m_minMb, m_maxMb));
}

QCoro::Task<SystemMemoryPlan> SystemMemoryService::buildPlan() const
{
    co_return SystemMemoryPlan::fromTotal(co_await totalPhysicalMemoryMb());
}

QCoro::Task<std::optional<qint64>> SystemMemoryService::totalPhysicalMemoryMb() const
{
    try {
        auto query = m_query ? m_query() : systemTotalMb();
        // Awaited inside the try, so that an exception thrown while the query runs is caught here
        // as well.
        co_return co_await query;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<qint64>> SystemMemoryService::queryCommandMb(QString program, QStringList arguments,
                                                                       std::chrono::milliseconds limit)
{
    const ProcessResult result = co_await runProcess(program, arguments, QString(), limit);
    if (result.exitCode != 0)
        co_return std::nullopt;
    bool ok = false;
    // Trimming removes the line end that commands usually print. "8589934592" becomes 8192 MiB;
    // text that is not a whole number gives nothing.
    const qint64 bytes = result.standardOutput.trimmed().toLongLong(&ok, 10);
    if (!ok || bytes < 0)
        co_return std::nullopt;
    co_return bytes / 1048576;
}

} // namespace velmoro
