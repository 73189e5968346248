/*
 * Builds and runs each registered test object in turn, and exits with 1 if any of them failed.
 */
#include "test_registry.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    for (const auto &factory : velmoro::testing::registeredTests()) {
        auto test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    // The sum itself is not returned: where exit codes keep eight bits, 256 failures would read as
    // success.
    return failures == 0 ? 0 : 1;
}
