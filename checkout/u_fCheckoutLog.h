#pragma once
// The Checkout transaction window: imports Checkout reports, lists the imported transactions with the
// documents generated for them, generates the documents and exports the list.
#include "checkout/CheckoutImport.h"
#include "checkout/CheckoutLogData.h"
#include "checkout/DocumentFollower.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class TfCheckoutLog;
}
namespace brindlo::work {
class CommandRunner;
class Job;
} // namespace brindlo::work
namespace brindlo::ui {
class Anchors;
class WindowCommands;
class DataGrid;
class SpreadsheetView;
} // namespace brindlo::ui
namespace brindlo::grid {
class GridView;
} // namespace brindlo::grid
class QPlainTextEdit;

class TfCheckoutLog : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by `owner` (the main window): it stays in front of it and has no
    // taskbar button of its own. Closing it only hides it. Works on dmCon's company connection.
    explicit TfCheckoutLog(QWidget* owner = nullptr);
    // The same on another company connection (tests).
    TfCheckoutLog(brindlo::pg::Connection& conKiv, QWidget* owner);
    ~TfCheckoutLog() override;

    // The transaction list and its documents, for the window's commands.
    brindlo::checkout::CheckoutLogData& data() { return *m_data; }
    // What brings the focused transaction's documents to the views (on a worker thread).
    brindlo::checkout::DocumentFollower& documents() { return *m_documents; }
    // The transaction grid (the export's source) and the lines grid.
    brindlo::ui::DataGrid* cxGrid1() const;
    brindlo::ui::DataGrid* cxGrid2() const;
    // The bottom panel with the loaded workbook, hidden at start, and its controls.
    QWidget* Panel2() const;
    brindlo::ui::SpreadsheetView* dxSpreadSheet1() const;
    // The log box of the document generation.
    QPlainTextEdit* Memo1() const;
    // Runs the window's long commands ("Cauta", the import, the generation, the export) on a worker
    // thread; while one runs the command buttons are disabled.
    brindlo::work::CommandRunner& runner();
    // The start date shown in cxDateEditDataIncep.
    QDate startDate() const;
    void setStartDate(const QDate& date);

public slots:
    // "Cauta": lists the transactions from the start date shown, with the documents of the current one.
    void ButtonCautaClick();
    // "Preluare fisier Excel cu tranzactii": imports a Checkout report into the company database; a
    // report that fails after loading is shown in the bottom panel.
    void ButtonPreluareFisierExcelClick();
    // "Inchide" of the bottom panel: hides it and empties its spreadsheet.
    void ButtonInchidePanelClick();
    // "Genereaza documente KIV": has the database make the documents, logging in Memo1.
    void ButtonGenereazaDocumenteKIVClick();
    // "Export Excel": the transaction grid as shown, to a workbook that is then opened.
    void ButtonExportExcelClick();

protected:
    // During a command: asks whether to cancel it; if so the command is cancelled and waited for, and
    // the window hides; otherwise it stays open and the command goes on.
    void closeEvent(QCloseEvent* event) override;
    // Notes whether the transaction grid's keys come from a held key's repeats.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding;
    // Starts `body` on the runner with a connection of its own to the company database; errors end in
    // the standard error box, a cancel in a box that says so (`cancelledMessage`), after `onCancel`.
    void runCommand(std::function<void(brindlo::work::Job&, brindlo::pg::Connection&)> body,
                    const char* cancelledMessage, std::function<void()> onCancel = {},
                    std::function<void()> onEnd = {});
    brindlo::checkout::TransactionList transactionList();
    // Shows the list's rows fetched by a worker thread (`job`'s): the grid's view of them (filter,
    // order, groups) is worked out there, then `install` puts the rows in place on the GUI thread,
    // where the grid takes that view in one step.
    void installFetchedList(brindlo::work::Job& job, brindlo::pg::Query::Fetched& rows,
                            const std::function<void()>& install);
    void FormCreate();
    void setUpLayout();
    void setUpGrids();
    void bindEditors(QWidget* group, brindlo::pg::Query& query);
    void listChanged(brindlo::pg::Query::Change change);
    void showCurrentRow(const brindlo::pg::Query& query);

    std::unique_ptr<Ui::TfCheckoutLog> ui;
    std::unique_ptr<brindlo::checkout::CheckoutLogData> m_data;
    brindlo::checkout::DocumentFollower* m_documents = nullptr;
    bool m_documentErrorShown = false; // the error box of a failed document fetch is open
    bool m_keyRepeating = false;       // the grid's last key press is a held key's repeat
    brindlo::ui::Anchors* m_anchors = nullptr;
    std::vector<Binding> m_bindings; // display-only editors and the field each shows
    brindlo::ui::WindowCommands* m_commands = nullptr;
    brindlo::grid::GridView* m_preparedList = nullptr; // the grid's view of the rows being installed
};

extern TfCheckoutLog* fCheckoutLog;
