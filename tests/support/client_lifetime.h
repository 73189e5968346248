#pragma once
// In the app the backend clients live as long as the process, so a request
// that a disposed controller left in flight always resumes into a live
// client. A test that frees its client at the end would let such a request
// resume into freed memory during a later test. Tests retire their clients
// here instead: kept (never freed) until the process ends.

#include <memory>
#include <vector>

namespace velmoro::testing {

template <typename T> void retireClient(std::unique_ptr<T> client)
{
    if (!client)
        return;
    // Never destroyed: static destructors would run after the application object is gone.
    static auto *retired = new std::vector<std::shared_ptr<void>>;
    retired->push_back(std::shared_ptr<void>(client.release(), [](void *) {}));
}

} // namespace velmoro::testing
