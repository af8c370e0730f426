#pragma once
// The wall time of one piece of work, in milliseconds, for the grid benchmarks.
#include <QElapsedTimer>
#include <functional>

namespace brindlo::bench {

inline double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace brindlo::bench
