#pragma once

// Lets every test class of this folder run from one executable.

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace velmoro::testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

inline std::vector<TestFactory> &registeredTests()
{
    static std::vector<TestFactory> tests;
    return tests;
}

template <typename T> struct RegisterTest {
    RegisterTest()
    {
        registeredTests().push_back([] { return std::make_unique<T>(); });
    }
};

} // namespace velmoro::testing

#define VELMORO_REGISTER_TEST(Class) static const velmoro::testing::RegisterTest<Class> velmoroRegister##Class
