#pragma once
// The user's interrupt of a console program: Ctrl+C, and a request to end it (SIGTERM; on Windows the
// console's Ctrl+C, Ctrl+Break and close events). While an InterruptWatch lives, such a signal no longer
// ends the program: `onInterrupt` is called instead, on a thread of its own, once per signal.
#include <atomic>
#include <functional>
#include <memory>

namespace brindlo::platform {

class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch(); // the signals' default handling comes back
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Whether a signal came while the watch lived.
    bool interrupted() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace brindlo::platform
