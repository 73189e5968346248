/*
 * Holds a submitted game's content, filled once through Fields and then only read. The accessors
 * return references into the object, so a caller that outlives it must copy the value.
 */
#pragma once

#include "core/models/moderation_developer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmoro {

// A game's content as submitted for review.
class ModerationGame {
public:
    struct Fields {
        QString name;
        QString smallDescription;
        QString fullDescription;
        // No value means there is no icon address, which callers must tell apart from a text.
        std::optional<QString> iconUrl;
        QStringList screens; // screenshot addresses
        // ModerationDeveloper::fromSources() returns no value when it reads neither an id nor a
        // login, so test this before use.
        std::optional<ModerationDeveloper> developer;
    };

    explicit ModerationGame(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &name() const { return m_fields.name; }
    const QString &smallDescription() const { return m_fields.smallDescription; }
    const QString &fullDescription() const { return m_fields.fullDescription; }
    const std::optional<QString> &iconUrl() const { return m_fields.iconUrl; }
    const QStringList &screens() const { return m_fields.screens; }
    const std::optional<ModerationDeveloper> &developer() const { return m_fields.developer; }

private:
    Fields m_fields;
};

} // namespace velmoro
