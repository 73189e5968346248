#pragma once
// Test environment: a fixed list of variables, matched like Windows (no case) by default.

#include "platform/environment.h"

#include <QStringList>

namespace velmoro::testing {

class FakeEnvironment final : public Environment {
public:
    explicit FakeEnvironment(QStringList entries = {}, Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive)
        : m_entries(std::move(entries))
        , m_sensitivity(sensitivity)
    {}

    FakeEnvironment &set(const QString &name, const QString &value)
    {
        m_entries.prepend(name + QLatin1Char('=') + value);
        return *this;
    }

    std::optional<QString> value(const QString &name) const override
    {
        return findEnvironmentEntry(m_entries, name, m_sensitivity);
    }

private:
    QStringList m_entries;
    Qt::CaseSensitivity m_sensitivity;
};

} // namespace velmoro::testing
