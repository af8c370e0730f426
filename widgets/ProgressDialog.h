#pragma once
// The progress dialog of a long command: modal to its window, it shows the stage, what is known of the
// amount, the elapsed time and "Anuleaza", which asks the command runner to cancel. Once the command
// can no longer be cancelled (the server commits), the button is disabled.
#include "work/CommandRunner.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace brindlo::ui {

class ProgressDialog : public QDialog, public work::ProgressView {
    Q_OBJECT
public:
    // Shown at once, modal to `window`.
    ProgressDialog(QWidget* window, work::CommandRunner& runner);
    void update(const work::ProgressSnapshot& snapshot) override;

    // The runner's view factory for commands of `window`.
    static work::CommandRunner::ViewFactory factoryFor(QWidget* window, work::CommandRunner& runner);

protected:
    void reject() override; // Escape or the title bar's close button: the same as "Anuleaza"

private:
    void cancelClicked();

    work::CommandRunner& m_runner;
    QLabel* m_stage;
    QLabel* m_amount;
    QLabel* m_elapsed;
    QPushButton* m_cancel;
    bool m_cancelRequested = false;
};

} // namespace brindlo::ui
