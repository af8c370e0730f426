#pragma once
// A command as it runs on its worker thread: its progress, its cancellation, and the way back to the
// GUI thread for the steps that touch widgets (panels, log lines, the swap of a grid's rows).
#include "work/Cancellation.h"
#include "work/Progress.h"

#include <functional>
#include <vector>

namespace brindlo::work {

class Job {
public:
    // `onGui` runs a step on the GUI thread and waits for it.
    explicit Job(std::function<void(const std::function<void()>&)> onGui) : m_onGui(std::move(onGui)) {}
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    Progress& progress() { return m_progress; }
    Cancellation& cancellation() { return m_cancellation; }

    void stage(const QString& stage, const QString& amount = {}) { m_progress.setStage(stage, amount); }
    void amount(const QString& amount) { m_progress.setAmount(amount); }
    // Stops the command here (throws Cancelled) when the user cancelled it.
    void check() const { m_cancellation.check(); }

    // Runs `step` on the GUI thread and waits for it; its error is thrown here.
    void gui(const std::function<void()>& step) { m_onGui(step); }
    // Runs `step` on the GUI thread after the command ended without error, once the progress dialog is
    // closed (a confirmation box).
    void afterSuccess(std::function<void()> step) { m_afterSuccess.push_back(std::move(step)); }
    std::vector<std::function<void()>> takeAfterSuccess() { return std::move(m_afterSuccess); }

private:
    std::function<void(const std::function<void()>&)> m_onGui;
    Progress m_progress;
    Cancellation m_cancellation;
    std::vector<std::function<void()>> m_afterSuccess;
};

// Runs a command on the calling thread, GUI steps in place: for the command line and for tests that
// drive a command without threads. Throws what the command throws; the after-success steps run last.
void runHere(const std::function<void(Job&)>& body);
// The same with a job the caller made (to cancel it from a signal, or to read its progress).
void runHere(Job& job, const std::function<void(Job&)>& body);

} // namespace brindlo::work
