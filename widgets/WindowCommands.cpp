/*
 * Wraps one window's CommandRunner. The constructor gives the runner a ProgressDialog factory and
 * follows runningChanged to disable the buttons and restore the focus. run starts a body and turns
 * its outcome into callbacks and message boxes over the window. The destructor and
 * finishBeforeClose cancel a running command and wait for it to end.
 */
#include "widgets/WindowCommands.h"

#include "widgets/Dialogs.h"
#include "widgets/ProgressDialog.h"
#include "work/ErrorMessage.h"

#include <QWidget>

namespace brindlo::ui {

namespace {

// Rethrowing is how the exception's type is tested; only work::Cancelled counts as a cancel.
bool isCancel(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const work::Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

WindowCommands::WindowCommands(QWidget* window, QList<QWidget*> buttons)
    : QObject(window), m_window(window), m_buttons(std::move(buttons)) {
    m_runner.setViewFactory(ProgressDialog::factoryFor(window, m_runner));
    connect(&m_runner, &work::CommandRunner::runningChanged, this, [this](bool running) {
        // Disabling the focused button moves the focus on to the next control; it comes back after.
        if (running)
            m_focusBefore = m_window->focusWidget();
        for (QWidget* button : m_buttons)
            button->setEnabled(!running);
        // The focus goes back only to a control that still exists (QPointer), is enabled and is
        // visible.
        if (!running && m_focusBefore && m_focusBefore->isEnabled() && m_focusBefore->isVisible())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
    });
}

WindowCommands::~WindowCommands() {
    if (m_runner.isRunning()) {
        m_runner.cancel();
        // Waited for, so that the runner, a member, is not destroyed while its command still runs.
        m_runner.waitForFinished();
    }
}

void WindowCommands::run(std::function<void(work::Job&)> body, QString cancelledMessage,
                         std::function<void()> onCancel, std::function<void()> onEnd) {
    // A second run while a command is in progress is dropped, not queued.
    if (m_runner.isRunning())
        return;
    m_runner.start(std::move(body), [this, cancelledMessage, onCancel = std::move(onCancel),
                                     onEnd = std::move(onEnd)](std::exception_ptr error) {
        // onEnd runs before any box is shown, whether the command succeeded, failed or was
        // cancelled.
        if (onEnd)
            onEnd();
        if (!error)
            return;
        if (isCancel(error)) {
            if (onCancel)
                onCancel();
            showInformation(m_window, cancelledMessage);
            return;
        }
        // Any other exception is reported with the text that messageOf derives from it.
        showErrorBox(m_window, work::messageOf(error));
    });
}

bool WindowCommands::finishBeforeClose() {
    if (!m_runner.isRunning())
        return true;
    // Once the server commits there is nothing left to ask: the command ends by itself.
    if (m_runner.cancellable() && !askYesNo(m_window, QString::fromUtf8(kCommandRunningQuestion)))
        return false;
    // Returns only after the command has ended, so the close goes ahead with no command running.
    m_runner.cancel();
    m_runner.waitForFinished();
    return true;
}

} // namespace brindlo::ui
