/*
 * Lists checkout transactions in the top grid, shows the focused transaction's documents in
 * display-only editors and a lines grid, and runs the search, report import, KIV generation and
 * Excel export as commands on a worker thread through WindowCommands. Rows live in
 * CheckoutLogData; each dataset's change handler pushes its changes into the widgets. A new list
 * is built in three steps: the grid prepares an empty view on the GUI thread, the worker builds it
 * over the fetched rows, and the GUI thread installs it, handing it to listChanged through
 * m_preparedList. The search, import, generation and export buttons do nothing while a command
 * runs.
 */
#include "checkout/u_fCheckoutLog.h"

#include "checkout/ImportCommands.h"
#include "checkout/TransactionExport.h"
#include "checkout/TransactionGrid.h"
#include "gridengine/GridView.h"
#include "gridengine/ViewSnapshot.h"
#include "pg/ConnectionPool.h"
#include "platform/RegionalSettings.h"
#include "session/Config.h"
#include "session/u_dmCon.h"
#include "ui_u_fCheckoutLog.h"
#include "widgets/Anchors.h"
#include "widgets/Dialogs.h"
#include "widgets/FitText.h"
#include "widgets/WaitCursor.h"
#include "widgets/WindowCommands.h"
#include "widgets/grid/DataGrid.h"
#include "work/CommandRunner.h"
#include "work/ServerCall.h"
#include "widgets/Help.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>

using brindlo::grid::DisplayFormat;
using brindlo::grid::GridColumn;
using brindlo::pg::Query;
using brindlo::ui::Anchor;
using brindlo::ui::DataGrid;

TfCheckoutLog* fCheckoutLog = nullptr;

// A display-only editor and the field of the current row it shows.
struct TfCheckoutLog::Binding {
    // The dataset whose current row feeds the editor; showCurrentRow compares this pointer to pick
    // one dataset's bindings.
    const Query* query;
    // Column index in that dataset's table, found from the editor's object name in bindEditors.
    int field;
    QWidget* editor;
};

namespace {

// The oldest date the date editors show; they show it as a blank (a null value).
const QDate kBlankDate(100, 1, 1);

// The lines grid's columns, left to right.
QList<GridColumn> lineColumns() {
    QList<GridColumn> columns;
    // Each column gets an empty caption, a width in pixels and the Text format, whatever the field
    // holds.
    for (const auto& [field, width] : {std::pair{"scv", 31},
                                       {"articol", 332},
                                       {"cant", 44},
                                       {"um", 36},
                                       {"pret", 115},
                                       {"proc_tva", 61},
                                       {"activitate", 64},
                                       {"loc", 110},
                                       {"detaliu_articol", 191},
                                       {"detaliu_text", 250}})
        columns.append({QString::fromLatin1(field), QString(), width, DisplayFormat::Text});
    return columns;
}

// The small calculator drawn in the numeric editors, which show their value only.
QIcon calculatorIcon() {
    // A 14 by 16 pixmap: a grey body, a green display band, then a 3 by 3 block of 2-pixel keys at
    // a pitch of 3, so key columns start at x = 3, 6 and 9.
    QPixmap pixmap(14, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(80, 80, 80));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(1, 0, 12, 15);
    p.setBrush(QColor(200, 225, 200));
    p.drawRect(3, 2, 8, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 80, 80));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            p.drawRect(3 + column * 3, 7 + row * 3, 2, 2);
    return QIcon(pixmap);
}

// Keeps a widget to showing what it shows: the mouse and the keyboard cannot change it (a check box).
class DisplayOnly : public QObject {
public:
    using QObject::QObject;

protected:
    // Swallowing presses, releases and double clicks of the mouse and keys keeps the user from
    // toggling the box, while paint and focus events still pass, so setChecked from showCurrentRow
    // still shows.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// Handed to the command runner as the cancelled message of the search and of the export.
const char* const kSearchCancelledMessage = "Cautarea a fost anulata. Lista a ramas cea de dinainte.";
const char* const kExportCancelledMessage = "Exportul a fost anulat. Nu s-a scris niciun fisier.";

} // namespace

// Dereferences dmCon, so this form needs the connection module to exist; the other constructor
// takes the connection directly.
TfCheckoutLog::TfCheckoutLog(QWidget* owner) : TfCheckoutLog(dmCon->conKiv, owner) {}

TfCheckoutLog::TfCheckoutLog(brindlo::pg::Connection& conKiv, QWidget* owner)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TfCheckoutLog>()),
      m_data(std::make_unique<brindlo::checkout::CheckoutLogData>(conKiv)) {
    ui->setupUi(this);
    brindlo::ui::installHelpKey(this, brindlo::ui::guide::kTransactions); // F1: this window's page of the guide
    m_commands = new brindlo::ui::WindowCommands(this, {ui->ButtonCauta, ui->ButtonPreluareFisierExcel,
                                                        ui->ButtonGenereazaDocumenteKIV,
                                                        ui->ButtonExportExcel, ui->ButtonInchidePanel});
    // setUpLayout must come before bindEditors, which copies the start date editor's display
    // format set there into every bound date editor.
    setUpLayout();
    setUpGrids();
    bindEditors(ui->GroupBox2, m_data->dsDocFinanciar());
    bindEditors(ui->GroupBox3, m_data->dsDocComercial());

    // Every kind of change to the list goes to listChanged; the two document datasets refresh
    // their editors on any change, the lines grid reloads only when its rows change.
    m_data->dsLogCheckout().setChangeHandler([this](Query::Change change) { listChanged(change); });
    m_data->dsDocFinanciar().setChangeHandler(
        [this](Query::Change) { showCurrentRow(m_data->dsDocFinanciar()); });
    m_data->dsDocComercial().setChangeHandler(
        [this](Query::Change) { showCurrentRow(m_data->dsDocComercial()); });
    m_data->dsDocPozComercial().setChangeHandler([this](Query::Change change) {
        if (change == Query::Change::Rows)
            ui->cxGrid2->reload();
    });
    // The documents of the focused transaction come from a worker thread; meanwhile the document views
    // are dimmed, so that they never pass for the documents of the row now focused.
    m_documents = new brindlo::checkout::DocumentFollower(*m_data, this);
    connect(m_documents, &brindlo::checkout::DocumentFollower::loadingChanged, this, [this](bool loading) {
        ui->GroupBox2->setEnabled(!loading);
        ui->GroupBox3->setEnabled(!loading);
    });
    connect(m_documents, &brindlo::checkout::DocumentFollower::failed, this, [this](const QString& message) {
        if (m_documentErrorShown)
            return; // one box, however many rows failed while it is open
        // Cleared once the box is closed, so a later failure shows a box again.
        m_documentErrorShown = true;
        brindlo::ui::showErrorBox(this, message);
        m_documentErrorShown = false;
    });
    // The second argument is false here and true in listChanged; the third is the held-key state
    // kept by eventFilter.
    connect(ui->cxGrid1, &DataGrid::focusedRecordChanged, this,
            [this](int record) { m_documents->follow(record, false, m_keyRepeating); });
    // The table view's key events feed m_keyRepeating through eventFilter.
    ui->cxGrid1->tableView()->installEventFilter(this);
    connect(ui->ButtonCauta, &QPushButton::clicked, this, &TfCheckoutLog::ButtonCautaClick);
    connect(ui->ButtonPreluareFisierExcel, &QPushButton::clicked, this,
            &TfCheckoutLog::ButtonPreluareFisierExcelClick);
    connect(ui->ButtonInchidePanel, &QPushButton::clicked, this, &TfCheckoutLog::ButtonInchidePanelClick);
    connect(ui->ButtonGenereazaDocumenteKIV, &QPushButton::clicked, this,
            &TfCheckoutLog::ButtonGenereazaDocumenteKIVClick);
    connect(ui->ButtonExportExcel, &QPushButton::clicked, this, &TfCheckoutLog::ButtonExportExcelClick);

    // Fills the editors once at start, blank when the datasets have no current row yet.
    showCurrentRow(m_data->dsDocFinanciar());
    showCurrentRow(m_data->dsDocComercial());
    FormCreate();
    for (QWidget* container : std::initializer_list<QWidget*>{ui->Panel1, ui->GroupBox1, ui->TabSheet1,
                                                              ui->GroupBox2, ui->GroupBox3, ui->Panel2})
        brindlo::ui::fitCaptions(container);
}

TfCheckoutLog::~TfCheckoutLog() {
    // A command still running is cancelled and waited for before anything it uses goes away; so is a
    // fetch of documents.
    delete m_commands;
    delete m_documents;
    // The grids outlive the rows they show (children go last): they let go of them now.
    ui->cxGrid1->stopBackgroundWork();
    ui->cxGrid2->stopBackgroundWork();
    // From here on no dataset may reach the controls being destroyed.
    for (Query* query : {&m_data->dsLogCheckout(), &m_data->dsDocFinanciar(), &m_data->dsDocComercial(),
                         &m_data->dsDocPozComercial()})
        query->setChangeHandler({});
}

void TfCheckoutLog::FormCreate() {
    // The start date comes from defaultStartDate applied to today's date.
    setStartDate(brindlo::checkout::defaultStartDate(QDate::currentDate()));
}

void TfCheckoutLog::setUpLayout() {
    const auto& settings = brindlo::platform::systemRegionalSettings();
    const QString shortDate = QString::fromStdString(settings.shortDateFormat);
    // Date editors show the system's short date format; bindEditors later copies this format to
    // the document editors.
    ui->cxDateEditDataIncep->setDisplayFormat(shortDate);

    QFont bold = ui->PageControl1->tabBar()->font();
    bold.setBold(true);
    ui->PageControl1->tabBar()->setFont(bold);
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->Panel2->hide();

    // The sizes the positions were designed for, with the bottom panel shown; the layout and the
    // anchors take over from there.
    ui->Panel1->resize(1284, 726 - 198);
    ui->Panel2->resize(1284, 198);
    for (QWidget* page : {ui->TabSheet1, ui->TabSheet2})
        page->resize(1274, 430);
    m_anchors = new brindlo::ui::Anchors(this);
    const auto all = Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom;
    m_anchors->anchor(ui->Memo1, Anchor::Left | Anchor::Top | Anchor::Right);
    m_anchors->anchor(ui->PageControl1, all);
    m_anchors->anchor(ui->cxGrid1, all);
    m_anchors->anchor(ui->Label2, Anchor::Left | Anchor::Bottom);
    m_anchors->anchor(ui->cxDBMemo1, Anchor::Left | Anchor::Right | Anchor::Bottom);
    m_anchors->anchor(ui->GroupBox2, Anchor::Left | Anchor::Top | Anchor::Right);
    m_anchors->anchor(ui->GroupBox3, all);
    m_anchors->anchor(ui->cxGrid2, all);
    m_anchors->anchor(ui->dxSpreadSheet1, all);
    // The window is sized last, after every anchor has been recorded against the design sizes
    // above.
    resize(1284, 726);
}

void TfCheckoutLog::setUpGrids() {
    ui->cxGrid1->setDesign(brindlo::checkout::transactionGridDesign());
    ui->cxGrid1->setGroupByBoxVisible(true);
    ui->cxGrid1->setTable(&m_data->dsLogCheckout().table());
    ui->cxGrid1->setRecordKey({QStringLiteral("uuid_log")});
    ui->cxGrid1->setPreviewField(QStringLiteral("err_ins_kiv")); // the failed transactions' errors
    ui->cxGrid2->setColumns(lineColumns());
    ui->cxGrid2->setGroupByBoxVisible(false);
    ui->cxGrid2->setTable(&m_data->dsDocPozComercial().table());
    ui->cxGrid2->setRecordKey({QStringLiteral("scv")}, {QStringLiteral("data_doc"), QStringLiteral("tip_doc"),
                                                        QStringLiteral("nr_doc")});
    // Without dmCon, as with the connection-taking constructor, both grids keep their default
    // style.
    if (dmCon)
        for (DataGrid* grid : {ui->cxGrid1, ui->cxGrid2})
            grid->setGridStyleSheet(dmCon->GridTableViewStyleSheetDevExpress);
    // The user's column order, widths, hidden columns, sort, grouping and footer, kept from one session
    // to the next.
    const QString layouts = brindlo::session::gridLayoutFilePath();
    // Both grids keep their layouts in the same file, told apart by these keys.
    ui->cxGrid1->keepLayout(layouts, QStringLiteral("TfCheckoutLog/cxGrid1"));
    ui->cxGrid2->keepLayout(layouts, QStringLiteral("TfCheckoutLog/cxGrid2"));
}

void TfCheckoutLog::bindEditors(QWidget* group, Query& query) {
    // The editors are named <kind><group>_<field>: cxDBTextEditFinanciar_nr_doc shows nr_doc.
    const QIcon calculator = calculatorIcon();
    auto* displayOnly = new DisplayOnly(group);
    // Only direct children are looked at, so an editor nested inside another widget of the group
    // is not bound.
    for (QWidget* editor : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString name = editor->objectName();
        if (!name.startsWith(QLatin1String("cxDB")))
            continue;
        // The field is the text after the first underscore: cxDBTextEditFinanciar_nr_doc gives
        // "nr_doc"; the name must resolve to a field of the query, which is checked in debug
        // builds.
        const int field = query.fieldIndex(name.mid(name.indexOf(u'_') + 1));
        Q_ASSERT(field >= 0);
        m_bindings.push_back({&query, field, editor});
        // Date editors take the start date's format and the blank minimum; check boxes are made
        // display-only; calc edits get the calculator icon at their trailing end.
        if (auto* date = qobject_cast<QDateEdit*>(editor)) {
            date->setDisplayFormat(ui->cxDateEditDataIncep->displayFormat());
            date->setMinimumDate(kBlankDate);
            date->setSpecialValueText(QStringLiteral(" "));
        } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
            check->installEventFilter(displayOnly);
        } else if (name.startsWith(QLatin1String("cxDBCalcEdit"))) {
            static_cast<QLineEdit*>(editor)->addAction(calculator, QLineEdit::TrailingPosition);
        }
    }
}

void TfCheckoutLog::showCurrentRow(const Query& query) {
    const auto& settings = brindlo::platform::systemRegionalSettings();
    // currentRow is negative when the dataset has no current row; r is read only when the value is
    // not blank, so the cast of -1 is never used.
    const int row = query.currentRow();
    for (const Binding& b : m_bindings) {
        if (b.query != &query)
            continue;
        const brindlo::pg::Column& column = query.table().column(b.field);
        const bool blank = row < 0 || column.isNull(static_cast<std::size_t>(row));
        const auto r = static_cast<std::size_t>(row);
        // Dates are stored as integers and converted by dateOf; a check box is checked when its
        // integer is non-zero; blank values give the blank date, unchecked or empty text.
        if (auto* date = qobject_cast<QDateEdit*>(b.editor))
            date->setDate(blank ? kBlankDate : brindlo::pg::Column::dateOf(column.integer(r)));
        else if (auto* check = qobject_cast<QCheckBox*>(b.editor))
            check->setChecked(!blank && column.integer(r) != 0);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(b.editor))
            memo->setPlainText(blank ? QString() : column.qtext(r));
        else if (auto* edit = qobject_cast<QLineEdit*>(b.editor)) {
            edit->setText(blank ? QString()
                                : brindlo::grid::displayText(column, r, DisplayFormat::Text, settings));
            edit->setCursorPosition(0); // a value longer than the editor shows its beginning
        }
    }
}

void TfCheckoutLog::listChanged(Query::Change change) {
    Query& list = m_data->dsLogCheckout();
    if (change == Query::Change::Rows) {
        // The grid shows the new rows and keeps the user's place (the same transaction where it is
        // still listed); its focused row becomes the current transaction, whose documents follow.
        {
            // Blocking the grid's signals keeps reload from emitting focusedRecordChanged, so the
            // documents are followed once below, with listChanged set to true.
            const QSignalBlocker quiet(ui->cxGrid1);
            // During installFetchedList the view built on the worker is reused; on any other row
            // change the grid rebuilds its view itself.
            if (m_preparedList)
                ui->cxGrid1->reload(*m_preparedList);
            else
                ui->cxGrid1->reload();
        }
        m_documents->follow(ui->cxGrid1->focusedRecord(), /*listChanged=*/true);
    }
    // The error memo follows the list's current row on every kind of change, not only on new rows.
    const QVariant error = list.value(QStringLiteral("err_ins_kiv"));
    ui->cxDBMemo1->setPlainText(error.toString());
}

brindlo::work::CommandRunner& TfCheckoutLog::runner() {
    return m_commands->runner();
}

void TfCheckoutLog::runCommand(std::function<void(brindlo::work::Job&, brindlo::pg::Connection&)> body,
                               const char* cancelledMessage, std::function<void()> onCancel,
                               std::function<void()> onEnd) {
    // A connection borrowed for the command's thread (kept open from one command to the next); the
    // window's own connection stays free meanwhile.
    const brindlo::pg::ConnectionSettings settings = m_data->dsLogCheckout().connection().settings();
    m_commands->run(
        [settings, body = std::move(body)](brindlo::work::Job& job) {
            const brindlo::pg::ConnectionPool::Lease connection =
                brindlo::pg::ConnectionPool::shared().borrow(settings);
            body(job, *connection);
        },
        QString::fromUtf8(cancelledMessage), std::move(onCancel), std::move(onEnd));
}

void TfCheckoutLog::ButtonCautaClick() {
    if (m_commands->isRunning())
        return;
    // beginSearch returns the former state, kept so that cancelSearch can restore it when the user
    // cancels.
    const std::optional<QString> previous = m_data->beginSearch(startDate());
    runCommand(
        [this](brindlo::work::Job& job, brindlo::pg::Connection& connection) {
            job.stage(tr("Looking up the transactions"));
            brindlo::pg::Query::Fetched rows;
            // The progress callback reports each count and calls job.check, giving a cancel a
            // point to take effect while rows arrive.
            brindlo::work::cancellableRead(job, connection, [&] {
                rows = m_data->fetchList(connection, [&](std::size_t count) {
                    job.amount(tr("%1 rows received").arg(brindlo::work::groupedCount(count)));
                    job.check();
                });
            });
            job.stage(tr("Showing the list"),
                      tr("%1 rows").arg(brindlo::work::groupedCount(rows.table.rowCount())));
            // The former rows are freed here, not on the GUI thread.
            installFetchedList(job, rows, [&] { m_data->finishSearch(rows); });
        },
        kSearchCancelledMessage, [this, previous] { m_data->cancelSearch(previous); });
}

brindlo::checkout::TransactionList TfCheckoutLog::transactionList() {
    // A pair of callables for the import and the generation: whether the list is open, and a
    // refetch that installs through installList, without the search's cancel checks while rows
    // arrive.
    return {[this] { return m_data->isListOpen(); },
            [this](brindlo::work::Job& job, brindlo::pg::Connection& connection) {
                brindlo::pg::Query::Fetched rows = m_data->fetchList(connection, [&](std::size_t count) {
                    job.amount(tr("%1 rows received").arg(brindlo::work::groupedCount(count)));
                });
                installFetchedList(job, rows, [&] { m_data->installList(rows); });
            }};
}

void TfCheckoutLog::installFetchedList(brindlo::work::Job& job, brindlo::pg::Query::Fetched& rows,
                                       const std::function<void()>& install) {
    std::unique_ptr<brindlo::grid::GridView> view;
    // prepareReload must run on the GUI thread; building over the rows runs on the worker, which
    // owns them until install.
    job.gui([&] { view = ui->cxGrid1->prepareReload(); });
    view->buildOver(&rows.table); // the rows are this thread's alone until installed
    job.gui([&] {
        // listChanged, when reached while install runs, uses this prepared view; the scope guard
        // clears the pointer even when install throws.
        m_preparedList = view.get();
        const auto done = qScopeGuard([this] { m_preparedList = nullptr; });
        install();
    });
    // `view` now holds the grid's former view, freed here with the former rows.
}

void TfCheckoutLog::ButtonPreluareFisierExcelClick() {
    if (m_commands->isRunning())
        return;
    brindlo::ui::runHandler(this, [&] {
        const brindlo::checkout::TransactionList list = transactionList();
        // The list and the chosen report path are taken on the GUI thread and copied into the
        // worker's closure.
        const std::string path = brindlo::checkout::chooseCheckoutReport(list, this);
        runCommand(
            [this, list, path](brindlo::work::Job& job, brindlo::pg::Connection& connection) {
                brindlo::checkout::importCheckoutReport(
                    job, connection, path, list, ui->dxSpreadSheet1->content(),
                    [this] { ui->Panel2->show(); }, brindlo::checkout::importedConfirmation(this),
                    brindlo::platform::systemRegionalSettings());
            },
            brindlo::checkout::kCancelledNothingStoredMessage);
    });
}

void TfCheckoutLog::ButtonInchidePanelClick() {
    brindlo::ui::runHandler(this, [&] {
        // closeReportPanel is given the spreadsheet content and a callback that hides Panel2.
        brindlo::checkout::closeReportPanel(ui->dxSpreadSheet1->content(), [this] { ui->Panel2->hide(); });
    });
}

void TfCheckoutLog::ButtonGenereazaDocumenteKIVClick() {
    if (m_commands->isRunning())
        return;
    brindlo::ui::runHandler(this, [&] {
        const brindlo::checkout::TransactionList list = transactionList();
        const auto appendLine = [this](const QString& line) { ui->Memo1->appendPlainText(line); };
        // startKivGeneration runs on the GUI thread before the command; the same line appender is
        // copied into the worker.
        brindlo::checkout::startKivGeneration(list, appendLine);
        // Without dmCon the generation runs with an empty user name.
        const QString user = dmCon ? dmCon->glUser : QString();
        runCommand(
            [list, appendLine, user](brindlo::work::Job& job, brindlo::pg::Connection& connection) {
                brindlo::checkout::generateKivDocuments(job, connection, list, user, appendLine);
            },
            brindlo::checkout::kCancelledNothingStoredMessage);
    });
}

void TfCheckoutLog::ButtonExportExcelClick() {
    if (m_commands->isRunning())
        return;
    brindlo::ui::runHandler(this, [&] {
        const auto& settings = brindlo::platform::systemRegionalSettings();
        const QString target = brindlo::checkout::chooseExportTarget(this, m_data->recordCount(), settings);
        // An empty target from chooseExportTarget ends the handler without starting a command.
        if (target.isEmpty())
            return;
        // The worker writes the view as it is now; the user may go on sorting, filtering and grouping
        // the grid meanwhile. The table stays: no other command runs until this one has ended.
        auto view = std::make_shared<const brindlo::grid::ViewSnapshot>(ui->cxGrid1->snapshot());
        // Called on m_commands directly rather than through runCommand, so no database connection
        // is borrowed; the shared snapshot stays alive until the job ends.
        m_commands->run(
            [view, target, &settings](brindlo::work::Job& job) {
                brindlo::checkout::writeExport(job, *view, target, settings);
            },
            QString::fromUtf8(kExportCancelledMessage));
    });
}

bool TfCheckoutLog::eventFilter(QObject* watched, QEvent* event) {
    // Whether the grid's focus moves with a held key's repeats: those rows are passed over.
    if (event->type() == QEvent::KeyPress)
        m_keyRepeating = static_cast<QKeyEvent*>(event)->isAutoRepeat();
    else if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        m_keyRepeating = false;
    return QWidget::eventFilter(watched, event);
}

void TfCheckoutLog::closeEvent(QCloseEvent* event) {
    // When the running command is not finished, the close is ignored and the window stays open.
    if (!m_commands->finishBeforeClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Accessors to the designer's widgets for code outside the window.
brindlo::ui::DataGrid* TfCheckoutLog::cxGrid1() const {
    return ui->cxGrid1;
}
brindlo::ui::DataGrid* TfCheckoutLog::cxGrid2() const {
    return ui->cxGrid2;
}
QWidget* TfCheckoutLog::Panel2() const {
    return ui->Panel2;
}
brindlo::ui::SpreadsheetView* TfCheckoutLog::dxSpreadSheet1() const {
    return ui->dxSpreadSheet1;
}
QPlainTextEdit* TfCheckoutLog::Memo1() const {
    return ui->Memo1;
}
// The date ButtonCautaClick passes to beginSearch.
QDate TfCheckoutLog::startDate() const {
    return ui->cxDateEditDataIncep->date();
}
void TfCheckoutLog::setStartDate(const QDate& date) {
    ui->cxDateEditDataIncep->setDate(date);
}
