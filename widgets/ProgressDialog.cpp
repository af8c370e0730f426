/*
 * A modal dialog that serves as the runner's progress view for one window's command. The runner
 * creates it through the factory and feeds it snapshots through update. The dialog asks the runner
 * to cancel when the user presses Cancel or Escape. m_cancelRequested, set once a cancel is
 * accepted, keeps the stage line on the cancelling text through later updates.
 */
#include "widgets/ProgressDialog.h"

#include "platform/ApplicationTitle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlo::ui {

ProgressDialog::ProgressDialog(QWidget* window, work::CommandRunner& runner)
    : QDialog(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_runner(runner) {
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(platform::applicationTitle());
    setWindowModality(Qt::WindowModal);
    // The factory hands the dialog out in a unique_ptr, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    m_stage = new QLabel(this);
    m_stage->setObjectName(QStringLiteral("LabelStage"));
    QFont bold = m_stage->font();
    bold.setBold(true);
    m_stage->setFont(bold);
    m_amount = new QLabel(this);
    m_amount->setObjectName(QStringLiteral("LabelAmount"));
    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName(QStringLiteral("LabelElapsed"));
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // the end is not known: a busy bar
    bar->setTextVisible(false);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonAnuleaza"));
    // Not auto-default, so Enter in the dialog does not press Cancel.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressDialog::cancelClicked);

    layout->addWidget(m_stage);
    layout->addWidget(m_amount);
    layout->addWidget(bar);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_elapsed, 1);
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);
    setMinimumWidth(420);
    show();
}

work::CommandRunner::ViewFactory ProgressDialog::factoryFor(QWidget* window, work::CommandRunner& runner) {
    // The runner is captured by reference, so it must outlive every view the factory makes.
    return [window, &runner]() -> std::unique_ptr<work::ProgressView> {
        return std::make_unique<ProgressDialog>(window, runner);
    };
}

void ProgressDialog::update(const work::ProgressSnapshot& snapshot) {
    // After a cancel is accepted, the snapshot's stage is ignored so it cannot overwrite the
    // cancelling message.
    m_stage->setText(m_cancelRequested ? tr("Cancelling the command ...") : snapshot.stage);
    m_amount->setText(snapshot.amount);
    m_elapsed->setText(tr("Elapsed time: %1").arg(work::elapsedText(snapshot.elapsed)));
    // The button follows the snapshot: once the command can no longer be cancelled, it is
    // disabled.
    m_cancel->setEnabled(snapshot.cancellable);
}

void ProgressDialog::cancelClicked() {
    // The flag is set only when the runner accepts the cancel. Either way, the dialog is refreshed
    // at once from the runner's current snapshot rather than at its next update.
    if (m_runner.cancel())
        m_cancelRequested = true;
    update(m_runner.snapshot());
}

void ProgressDialog::reject() {
    // QDialog::reject is never called, so the dialog stays open; for a command that cannot be
    // cancelled, Escape does nothing.
    if (m_runner.cancellable())
        cancelClicked();
    // The dialog closes with the command, never before it.
}

} // namespace brindlo::ui
