/*
 * Carries the content counts of a submission, set once through Fields and then read through const
 * accessors.
 */
#pragma once

namespace velmoro {

// Counts of the submitted content.
class ModerationContentSummary {
public:
    // The defaults describe an empty submission, so a caller can name just the parts it has.
    struct Fields {
        int categoryCount = 0;
        int screenCount = 0;
        int localizationCount = 0;
        int documentCount = 0;
        bool hasIcon = false;
    };

    explicit ModerationContentSummary(Fields fields)
        : m_fields(fields)
    {}

    int categoryCount() const { return m_fields.categoryCount; }
    int screenCount() const { return m_fields.screenCount; }
    int localizationCount() const { return m_fields.localizationCount; }
    int documentCount() const { return m_fields.documentCount; }
    bool hasIcon() const { return m_fields.hasIcon; }

private:
    Fields m_fields;
};

} // namespace velmoro
