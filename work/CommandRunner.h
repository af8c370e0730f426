#pragma once
// Runs a window's long command on a worker thread while the window stays responsive: one command at a
// time, a progress view once it lasts longer than a moment, cancel on request, and the outcome handed
// back on the GUI thread. Plain Qt Core: the progress dialog comes through a small seam.
#include "work/Job.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace brindlo::work {

// What shows a command's progress (the progress dialog, or a test's recorder).
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void update(const ProgressSnapshot& snapshot) = 0;
};

class CommandRunner : public QObject {
    Q_OBJECT
public:
    // Makes the view of a command that has run longer than showAfter(); none when it is empty.
    using ViewFactory = std::function<std::unique_ptr<ProgressView>()>;
    explicit CommandRunner(QObject* parent = nullptr);
    ~CommandRunner() override; // a command still running is cancelled and waited for

    void setViewFactory(ViewFactory factory) { m_viewFactory = std::move(factory); }
    void setShowAfter(std::chrono::milliseconds delay) { m_showAfter = delay; }
    std::chrono::milliseconds showAfter() const { return m_showAfter; }

    bool isRunning() const { return m_job != nullptr; }

    // Starts `body` on a worker thread (only when no command runs). When it has ended, on the GUI
    // thread: the view is closed, the after-success steps run (when it succeeded), then `finished` is
    // called with nothing on success, a Cancelled when it was cancelled, or the error it raised.
    void start(std::function<void(Job&)> body, std::function<void(std::exception_ptr)> finished);
    // The user's cancel: false when no command runs or it can no longer be cancelled.
    bool cancel();
    // Whether the running command may still be cancelled.
    bool cancellable() const;
    // The running command's progress now (empty when none runs).
    ProgressSnapshot snapshot() const;
    // Waits for the running command to end, handling the GUI thread's events meanwhile.
    void waitForFinished();

signals:
    void runningChanged(bool running);

private:
    void tick();
    void workerDone();

    ViewFactory m_viewFactory;
    std::chrono::milliseconds m_showAfter{500};
    std::unique_ptr<Job> m_job;
    std::unique_ptr<ProgressView> m_view;
    std::thread m_thread;
    std::exception_ptr m_error;
    std::function<void(std::exception_ptr)> m_finished;
    QTimer m_timer;
};

} // namespace brindlo::work
