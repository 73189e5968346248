#pragma once

#include <QString>

namespace velmoro {

// One changed field of a submission; "" stands for no value.
class ModerationDiffEntry {
public:
    ModerationDiffEntry(QString field, QString before, QString after)
        : m_field(std::move(field))
        , m_before(std::move(before))
        , m_after(std::move(after))
    {}

    const QString &field() const { return m_field; }
    const QString &before() const { return m_before; }
    const QString &after() const { return m_after; }

private:
    QString m_field;
    QString m_before;
    QString m_after;
};

} // namespace velmoro
