#pragma once
// The delay before another try: the first delay after one failure, doubled
// after each further failure in a row up to the longest, and the first again
// once a try succeeds (reset).
//
//   RetryBackoff backoff(1s, 30s);
//   timer.start(backoff.next()); // 1 s, then 2, 4, 8 ... 30, 30
//   backoff.reset();             // after a success

#include <algorithm>
#include <chrono>

namespace velmoro {

class RetryBackoff {
public:
    RetryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
        : m_first(std::max(first, std::chrono::milliseconds(0)))
        , m_longest(std::max(longest, m_first))
    {}

    // The delay after one more failure.
    std::chrono::milliseconds next()
    {
        std::chrono::milliseconds delay = m_first;
        for (int i = 0; i < m_failures && delay < m_longest; ++i)
            delay *= 2;
        ++m_failures;
        return std::min(delay, m_longest);
    }
    void reset() { m_failures = 0; }
    int failures() const { return m_failures; }

private:
    std::chrono::milliseconds m_first;
    std::chrono::milliseconds m_longest;
    int m_failures = 0;
};

} // namespace velmoro
