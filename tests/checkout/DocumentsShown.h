#pragma once
// The Checkout window's document views are filled by a worker thread: tests wait for them.
#include "checkout/u_fCheckoutLog.h"

#include <QTest>
#include <chrono>

namespace brindlo::test {

// Handles the GUI thread's events until the document views show the focused row's documents (false
// after `limit`).
inline bool documentsShown(TfCheckoutLog& window, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    QTest::qWait(1); // a fetch waiting for the focus to rest starts
    while (window.documents().loading()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace brindlo::test
