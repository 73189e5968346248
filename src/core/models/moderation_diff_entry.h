#pragma once

#include <QString>

namespace velmoro {

// One changed field of a submission; "" stands for no value.
class ModerationDiffEntry {
public:
    ModerationDiffEntry(QString field, QString before, QString after)
        : field_(std::move(field))
        , before_(std::move(before))
        , after_(std::move(after))
    {}

    const QString &field() const { return field_; }
    const QString &before() const { return before_; }
    const QString &after() const { return after_; }

private:
    QString field_;
    QString before_;
    QString after_;
};

} // namespace velmoro
