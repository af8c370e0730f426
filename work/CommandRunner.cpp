#include "work/CommandRunner.h"

#include <QEventLoop>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace brindlo::work {

namespace {

// A blocking queued call orders what the worker did before it, the step on the GUI thread and what the
// worker does after it; Qt does that with locks of its own, which ThreadSanitizer cannot see in a Qt
// not built with it. In a build with ThreadSanitizer (BRINDLO_TSAN) the hand-over is told to it, so
// that it checks the two threads' own accesses rather than report all that crosses in a step.
void handOver([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(token);
#endif
}
void takeOver([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(token);
#endif
}

} // namespace

void runHere(const std::function<void(Job&)>& body) {
    Job job([](const std::function<void()>& step) { step(); });
    runHere(job, body);
}

void runHere(Job& job, const std::function<void(Job&)>& body) {
    body(job);
    for (const auto& step : job.takeAfterSuccess())
        step();
}

CommandRunner::CommandRunner(QObject* parent) : QObject(parent) {
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &CommandRunner::tick);
}

CommandRunner::~CommandRunner() {
    if (isRunning()) {
        m_finished = nullptr;
        cancel();
        waitForFinished();
    }
}

void CommandRunner::start(std::function<void(Job&)> body, std::function<void(std::exception_ptr)> finished) {
    if (isRunning())
        return;
    m_finished = std::move(finished);
    m_error = nullptr;
    m_job = std::make_unique<Job>([this](const std::function<void()>& step) {
        std::exception_ptr error;
        handOver(&error);
        QMetaObject::invokeMethod(
            this,
            [&] {
                takeOver(&error);
                try {
                    step();
                } catch (...) {
                    error = std::current_exception();
                }
                handOver(&error);
            },
            Qt::BlockingQueuedConnection);
        takeOver(&error);
        if (error)
            std::rethrow_exception(error);
    });
    emit runningChanged(true);
    m_timer.start();
    m_thread = std::thread([this, body = std::move(body)] {
        try {
            body(*m_job);
        } catch (...) {
            m_error = std::current_exception();
        }
        QMetaObject::invokeMethod(this, &CommandRunner::workerDone, Qt::QueuedConnection);
    });
}

bool CommandRunner::cancel() {
    if (!m_job || !m_job->cancellation().request())
        return false;
    tick(); // the view shows at once that cancel is under way
    return true;
}

bool CommandRunner::cancellable() const {
    return m_job && m_job->cancellation().cancellable();
}

ProgressSnapshot CommandRunner::snapshot() const {
    if (!m_job)
        return {};
    ProgressSnapshot s = m_job->progress().snapshot();
    s.cancellable = m_job->cancellation().cancellable();
    return s;
}

void CommandRunner::tick() {
    if (!m_job)
        return;
    const ProgressSnapshot s = snapshot();
    if (!m_view && m_viewFactory && s.elapsed >= m_showAfter)
        m_view = m_viewFactory();
    if (m_view)
        m_view->update(s);
}

void CommandRunner::workerDone() {
    if (m_thread.joinable())
        m_thread.join();
    m_timer.stop();
    m_view.reset();
    std::exception_ptr error = m_error;
    std::unique_ptr<Job> job = std::move(m_job);
    if (!error) {
        try {
            for (const auto& step : job->takeAfterSuccess())
                step();
        } catch (...) {
            error = std::current_exception();
        }
    }
    job.reset();
    emit runningChanged(false);
    if (auto finished = std::move(m_finished))
        finished(error);
}

void CommandRunner::waitForFinished() {
    if (!isRunning())
        return;
    QEventLoop loop;
    const auto connection = connect(this, &CommandRunner::runningChanged, &loop, [&](bool running) {
        if (!running)
            loop.quit();
    });
    if (isRunning())
        loop.exec();
    disconnect(connection);
}

} // namespace brindlo::work
