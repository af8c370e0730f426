#pragma once
// The long commands of one work window: they run on a worker thread (work::CommandRunner) under the
// window's progress dialog, its command buttons disabled meanwhile (the focus returns to where it was); the
// outcome is reported over the window: an error in the standard error box, a cancel in a box that says what
// was kept.
#include "work/CommandRunner.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace brindlo::ui {

class WindowCommands : public QObject {
    Q_OBJECT
public:
    // `buttons` are disabled while a command runs.
    WindowCommands(QWidget* window, QList<QWidget*> buttons);
    ~WindowCommands() override; // a command still running is cancelled and waited for

    work::CommandRunner& runner() { return m_runner; }
    bool isRunning() const { return m_runner.isRunning(); }

    // Starts `body` (when no command runs). Afterwards, on the GUI thread: `onEnd` in every case, then
    // on a cancel `onCancel` and the information box `cancelledMessage`, on an error the error box.
    void run(std::function<void(work::Job&)> body, QString cancelledMessage,
             std::function<void()> onCancel = {}, std::function<void()> onEnd = {});

    // For the window's closeEvent: while a command runs that can still be cancelled, asks whether to
    // cancel it (false: the user keeps it, the window stays); then cancels it and waits for its end.
    bool finishBeforeClose();

private:
    QWidget* m_window;
    QList<QWidget*> m_buttons;
    QPointer<QWidget> m_focusBefore; // the window's focused control when the command started
    work::CommandRunner m_runner;
};

// What the user is asked when closing a window whose command runs.
inline constexpr const char* kCommandRunningQuestion =
    "O comanda este in lucru. Doriti sa o anulati? Nu se va salva nimic din ea.";

} // namespace brindlo::ui
