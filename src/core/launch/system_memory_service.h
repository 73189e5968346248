#pragma once
// The machine's total memory and the range of Java heap sizes offered for the game.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

namespace velmoro {

class SystemMemoryPlan {
public:
    SystemMemoryPlan(int minMb, int maxMb, int defaultMb, std::optional<int> totalMb)
        : m_minMb(minMb)
        , m_maxMb(maxMb)
        , m_defaultMb(defaultMb)
        , m_totalMb(totalMb)
    {}

    // 1024 MiB floor, 90 % of the total capped at 4096 (4096 when unknown).
    static SystemMemoryPlan fromTotal(std::optional<qint64> totalMb);

    int minMb() const { return m_minMb; }
    int maxMb() const { return m_maxMb; }
    int defaultMb() const { return m_defaultMb; }
    const std::optional<int> &totalMb() const { return m_totalMb; }
    // The default heap within [min, max]: always 1024.
    int clamp() const;

private:
    int m_minMb;
    int m_maxMb;
    int m_defaultMb;
    std::optional<int> m_totalMb;
};

class SystemMemoryService {
public:
    // Gives the total in MiB, or nothing; the default asks the system.
    using TotalQuery = std::function<QCoro::Task<std::optional<qint64>>()>;

    SystemMemoryService() = default;
    explicit SystemMemoryService(TotalQuery query)
        : m_query(std::move(query))
    {}

    QCoro::Task<SystemMemoryPlan> buildPlan() const;
    // Never fails: any failure, the 4-second limit included, gives nothing.
    QCoro::Task<std::optional<qint64>> totalPhysicalMemoryMb() const;

    // Runs a command that prints the total in bytes, within the limit.
    static QCoro::Task<std::optional<qint64>> queryCommandMb(QString program, QStringList arguments,
                                                             std::chrono::milliseconds limit);

private:
    TotalQuery m_query;
};

} // namespace velmoro
