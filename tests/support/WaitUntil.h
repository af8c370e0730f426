#pragma once
// Handles the GUI thread's events until `done` holds; false when `limit` passed first.
#include <QTest>

#include <chrono>

namespace brindlo::test {

template <class Predicate> bool waitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace brindlo::test
