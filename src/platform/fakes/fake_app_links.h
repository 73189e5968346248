#pragma once
// Test stand-in for the deep-link source: a settable first link (or a failure)
// and links delivered on demand.

#include "platform/app_links.h"

#include <stdexcept>

namespace velmoro::testing {

class FakeAppLinks final : public platform::AppLinks {
public:
    std::optional<QUrl> initial;
    bool failInitial = false;
    int initialRequests = 0;

    QCoro::Task<std::optional<QUrl>> initialLink() override
    {
        ++initialRequests;
        if (failInitial)
            throw std::runtime_error("fake initial link failure");
        co_return initial;
    }

    // As if the operating system handed over a link now.
    void deliver(const QUrl &link) { emit linkReceived(link); }
};

} // namespace velmoro::testing
