#pragma once
// Every modal dialog, message box and file dialog of the program is reached through these functions,
// so that tests can answer them in advance instead of blocking on a modal loop.
#include "work/ErrorMessage.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

class QWidget;

namespace brindlo::ui {

// The text of the standard error box for an error message: a full stop is appended when the message is
// not empty and its last character has a code above that of the full stop (46).
QString errorBoxText(const QString& message);

// The standard error box: a message box with an OK button and the stop icon, captioned with the
// application title, over `parent`.
void showErrorBox(QWidget* parent, const QString& message);

// A plain information message box with an OK button, captioned with the application title.
void showInformation(QWidget* parent, const QString& text);

// A question with the buttons Yes and No (No is the default); true for Yes.
bool askYesNo(QWidget* parent, const QString& question);

// The file-open dialog: no filter, no default extension, no initial folder. Empty when cancelled.
QString chooseOpenFileName(QWidget* parent);

// The file-save dialog with a filter and a proposed name; no question before overwriting.
// Empty when cancelled.
QString chooseSaveFileName(QWidget* parent, const QString& filter, const QString& proposedName);

// Runs an event handler. An error that escapes it is shown in the standard error box instead of
// propagating through the event loop; the window stays in the state the handler left.
template <class Handler> void runHandler(QWidget* parent, Handler&& handler) {
    try {
        handler();
    } catch (...) {
        showErrorBox(parent, work::messageOf(std::current_exception()));
    }
}

// Test seam. While a TestAnswers object lives, no dialog or box is shown: message boxes are recorded
// and file dialogs return the queued answers (an empty answer means "cancelled").
class TestAnswers {
public:
    TestAnswers();
    ~TestAnswers();
    TestAnswers(const TestAnswers&) = delete;
    TestAnswers& operator=(const TestAnswers&) = delete;

    void queueOpenFileName(const QString& path) { openFileNames.append(path); }
    void queueSaveFileName(const QString& path) { saveFileNames.append(path); }
    void queueAnswer(bool yes) { answers.append(yes); }

    struct Shown {
        enum Kind { Error, Information, Question } kind;
        QString caption;
        QString text;
    };
    QList<Shown> shown;        // every box, in order
    QStringList openFileNames; // answers still queued
    QStringList saveFileNames;
    QList<bool> answers;             // answers to questions still queued; No when none is left
    QStringList saveDialogProposals; // the proposed names the save dialog was opened with
    QStringList saveDialogFilters;

    static TestAnswers* current();
};

} // namespace brindlo::ui
