/*
 * Routes message boxes and file dialogs either to Qt's modal dialogs or, while a TestAnswers
 * object exists, to that object. A single file-level pointer holds the current TestAnswers. Each
 * function checks it first; if it is set, the function records what would be shown and returns
 * queued answers. Only otherwise does it open the real dialog, captioned with the application
 * title.
 */
#include "widgets/Dialogs.h"

#include "platform/ApplicationTitle.h"

#include <QFileDialog>
#include <QMessageBox>
#include <stdexcept>

namespace brindlo::ui {

namespace {
TestAnswers* g_answers = nullptr;
}

TestAnswers::TestAnswers() {
    g_answers = this;
}
TestAnswers::~TestAnswers() {
    // Only the object still registered clears the pointer, so destroying an older object leaves a
    // newer one in place.
    if (g_answers == this)
        g_answers = nullptr;
}
TestAnswers* TestAnswers::current() {
    return g_answers;
}

QString errorBoxText(const QString& message) {
    // Example: "Disk full" becomes "Disk full.", while "Done." and "Stop!" stay as they are.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showErrorBox(QWidget* parent, const QString& message) {
    const QString title = platform::applicationTitle();
    const QString text = errorBoxText(message);
    if (g_answers) {
        g_answers->shown.append({TestAnswers::Shown::Error, title, text});
        return;
    }
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

void showInformation(QWidget* parent, const QString& text) {
    const QString title = platform::applicationTitle();
    if (g_answers) {
        g_answers->shown.append({TestAnswers::Shown::Information, title, text});
        return;
    }
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

bool askYesNo(QWidget* parent, const QString& question) {
    const QString title = platform::applicationTitle();
    if (g_answers) {
        g_answers->shown.append({TestAnswers::Shown::Question, title, question});
        // An empty queue answers No.
        return !g_answers->answers.isEmpty() && g_answers->answers.takeFirst();
    }
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString chooseOpenFileName(QWidget* parent) {
    if (g_answers)
        return g_answers->openFileNames.isEmpty() ? QString() : g_answers->openFileNames.takeFirst();
    return QFileDialog::getOpenFileName(parent);
}

QString chooseSaveFileName(QWidget* parent, const QString& filter, const QString& proposedName) {
    if (g_answers) {
        // The proposal and the filter are recorded before the answer is taken, so tests can check
        // what the dialog was opened with even when it is cancelled.
        g_answers->saveDialogProposals.append(proposedName);
        g_answers->saveDialogFilters.append(filter);
        return g_answers->saveFileNames.isEmpty() ? QString() : g_answers->saveFileNames.takeFirst();
    }
    return QFileDialog::getSaveFileName(parent, QString(), proposedName, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

} // namespace brindlo::ui
