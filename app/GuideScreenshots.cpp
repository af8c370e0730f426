// brindlo-guide-screenshots: the pictures of the users' guide (docs/ghid/img), taken from the program
// itself. It starts the program's objects as Brindlo does, logs in on the demo database and drives the
// windows through the guide's scenes with Qt Test, saving each scene as a PNG grabbed from the screen
// (so that popups and message boxes over a window are in the picture). scripts/screenshots runs it under
// Xvfb, on a database of its own loaded with the demo data, in Romanian regional settings.
//
//   brindlo-guide-screenshots OUTPUT_FOLDER DEMO_FOLDER
// DEMO_FOLDER holds facturi-companii-aeriene.xlsx. Exit status 0 when every picture was written.
#include "airline/u_fCheckoutGenFactFi_Ca.h"
#include "app/Startup.h"
#include "app/u_fMenuCheckout.h"
#include "checkout/DocumentFollower.h"
#include "checkout/u_fCheckoutLog.h"
#include "session/u_dmCon.h"
#include "session/u_frmLogin.h"
#include "widgets/Dialogs.h"
#include "widgets/Translations.h"
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/ValueListPopup.h"
#include "work/CommandRunner.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <xlsxwriter.h>

namespace {

QString g_output;
int g_failures = 0;
bool g_boxExpected = false; // a scene shows a message box

void fail(const QString& what) {
    std::fprintf(stderr, "brindlo-guide-screenshots: %s\n", qPrintable(what));
    ++g_failures;
}

bool waitFor(const std::function<bool()>& condition, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Lets the windows paint what just changed.
void settle() {
    QTest::qWait(300);
    QApplication::processEvents();
}

// The screen under the widgets' windows (with whatever lies over them: a popup, a message box).
void save(const QString& name, const QList<QWidget*>& widgets) {
    settle();
    QRect area;
    for (QWidget* w : widgets)
        area = area.united(w->frameGeometry());
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                          area.height());
    const QString path = QDir(g_output).filePath(name + QStringLiteral(".png"));
    if (picture.isNull() || !picture.save(path))
        fail(QStringLiteral("could not write %1").arg(path));
    else
        std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
}

template <class T> T* child(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        fail(QStringLiteral("no %1 in %2").arg(QString::fromLatin1(name), w->objectName()));
    return found;
}

void click(QWidget* w, const char* button) {
    if (auto* b = child<QPushButton>(w, button))
        QTest::mouseClick(b, Qt::LeftButton);
}

// Runs `press` (which shows a modal box); once the box is up, saves it over `under` and closes it.
void saveModalBox(const QString& name, QWidget* under, const std::function<void()>& press) {
    g_boxExpected = true;
    QTimer::singleShot(0, [name, under] {
        if (!waitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000)) {
            fail(QStringLiteral("no message box for %1").arg(name));
            return;
        }
        QWidget* box = QApplication::activeModalWidget();
        save(name, {under, box});
        box->close();
    });
    press();
    g_boxExpected = false;
}

// A Checkout report whose column B is not titled "Action Type", as a workbook saved with another
// column first would be.
bool writeBadHeaderReport(const QString& path) {
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    const char* header[] = {"Merchant Account", "Action",           "Payment ID",       "Holding Currency",
                            "Breakdown Type",   "Holding Currency Amount", "UDF 2",     "UDF 3",
                            "Requested On UTC", "Processed On UTC", "Compania Aeriana", "Nr bilet"};
    const char* row[] = {"brindlo",      "Capture",        "pay_demo_0101",       "EUR",
                         "Gross",        "199.90",         "Rezervare RO-100201/Bucuresti", "Pasager: Ana Pop",
                         "2026-12-10 09:00:00", "2026-12-10 09:00:04", "TAROM", "2811234500001"};
    for (int c = 0; c < 12; ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
        worksheet_write_string(sheet, 1, lxw_col_t(c), row[c], nullptr);
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// A message box that no scene waits for is a fault of the run: say what it said, and close it.
void watchForBoxes() {
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || g_boxExpected)
            return;
        fail(QStringLiteral("a message box said: %1").arg(box->text()));
        box->close();
    });
    watch->start(500);
}

void run(const QString& demoFolder) {
    watchForBoxes();
    ApplicationObjects objects;
    fMenuCheckout->move(40, 40);
    fMenuCheckout->show();
    (void)QTest::qWaitForWindowExposed(fMenuCheckout);

    // The login dialog, filled in as a user does, then the main window logged in. The rights asked for
    // are the program's (its title, which this program's file name would not give).
    frmLogin->applicationTitleProvider = [] { return QStringLiteral("Brindlo"); };
    QTimer::singleShot(0, [] {
        if (!waitFor([] { return frmLogin->isVisible(); }, 10000))
            return fail(QStringLiteral("the login dialog did not open"));
        for (auto [edit, text] : {std::pair{frmLogin->Edit1, "Demo"}, {frmLogin->Edit2, "demo"}, {frmLogin->Edit3, "demo"}}) {
            edit->clear();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        save(QStringLiteral("autentificare"), {frmLogin});
        QTest::mouseClick(frmLogin->Button1, Qt::LeftButton);
    });
    click(fMenuCheckout, "ButtonLogin");
    if (dmCon->glUser.isEmpty())
        return fail(QStringLiteral("the login failed: is the demo database running?"));
    save(QStringLiteral("meniu"), {fMenuCheckout});

    // The Checkout window: "Cauta" from the demo's first day.
    click(fMenuCheckout, "ButtonImportCheckoutLog");
    TfCheckoutLog& log = *fCheckoutLog;
    log.move(20, 20);
    (void)QTest::qWaitForWindowExposed(&log);
    brindlo::ui::DataGrid& grid = *log.cxGrid1();
    // The documents of the focused row, once asked for (a move is asked for after a short rest) and come.
    const auto documentsShown = [&] {
        QTest::qWait(200);
        return !log.documents().loading();
    };
    log.setStartDate(QDate(2026, 11, 1));
    click(&log, "ButtonCauta");
    log.runner().waitForFinished();
    waitFor(documentsShown);
    if (log.data().recordCount() == 0)
        return fail(QStringLiteral("\"Cauta\" listed nothing: are the demo transactions loaded?"));
    grid.setFocusedViewRow(2);
    waitFor(documentsShown);
    save(QStringLiteral("tranzactii"), {&log});

    // Its documents: the second transaction's commercial document has a line.
    auto* pages = child<QTabWidget>(&log, "PageControl1");
    pages->setCurrentIndex(1);
    waitFor(documentsShown);
    save(QStringLiteral("documente-generate"), {&log});
    pages->setCurrentIndex(0);

    // The grid: a range in the amount, then the value list of the currency, then a grouping by it.
    constexpr int kCurrency = 5, kAmount = 6;
    grid.setFilterText(kAmount, QStringLiteral(">100"));
    grid.focusFilterRow(kAmount);
    save(QStringLiteral("grila-filtru"), {&log});
    grid.clearFilters();
    brindlo::ui::ValueListPopup* values = grid.showValueList(kCurrency);
    if (!values)
        fail(QStringLiteral("the value list did not open"));
    save(QStringLiteral("grila-lista-valori"), {&log});
    if (values)
        values->close();
    grid.setGrouping({kCurrency});
    grid.expandAll();
    grid.setFocusedViewRow(0);
    save(QStringLiteral("grila-grupare"), {&log});
    grid.setGrouping({});

    // The document generation: the log box's two lines, the new documents in the list.
    click(&log, "ButtonGenereazaDocumenteKIV");
    log.runner().waitForFinished();
    waitFor(documentsShown);
    grid.lastRecord();
    waitFor(documentsShown);
    save(QStringLiteral("generare"), {&log});

    // An import whose header is not the Checkout report's: the panel with the workbook, the error box.
    QTemporaryDir folder;
    const QString badReport = QDir(folder.path()).filePath(QStringLiteral("raport-checkout.xlsx"));
    if (!writeBadHeaderReport(badReport))
        return fail(QStringLiteral("could not write %1").arg(badReport));
    QString shownError;
    {
        brindlo::ui::TestAnswers answers;
        answers.queueOpenFileName(badReport);
        click(&log, "ButtonPreluareFisierExcel");
        log.runner().waitForFinished();
        settle();
        if (!answers.shown.isEmpty())
            shownError = answers.shown.last().text;
    }
    if (shownError.isEmpty())
        fail(QStringLiteral("the import of a wrong header showed no error"));
    else
        saveModalBox(QStringLiteral("import-eroare"), &log, [&] { brindlo::ui::showErrorBox(&log, shownError); });
    click(&log, "ButtonInchidePanel");
    log.hide();

    // The airline invoices: the demo workbook imported.
    click(fMenuCheckout, "Button1");
    TfCheckoutGenFactFi_Ca& airline = *fCheckoutGenFactFi_Ca;
    airline.move(20, 20);
    (void)QTest::qWaitForWindowExposed(&airline);
    {
        brindlo::ui::TestAnswers answers;
        answers.queueOpenFileName(QDir(demoFolder).filePath(QStringLiteral("facturi-companii-aeriene.xlsx")));
        click(&airline, "ButtonAlegeFisier");
        airline.runner().waitForFinished();
        settle();
        for (const auto& box : answers.shown)
            fail(QStringLiteral("the airline import said: %1").arg(box.text));
    }
    save(QStringLiteral("facturi"), {&airline});
    airline.hide();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setCursorFlashTime(0); // a text cursor that does not blink: the same picture every run
    if (argc != 3) {
        std::fprintf(stderr, "usage: brindlo-guide-screenshots OUTPUT_FOLDER DEMO_FOLDER\n");
        return 2;
    }
    brindlo::ui::installTranslations(QLocale::system());
    g_output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_output);
    run(QString::fromLocal8Bit(argv[2]));
    return g_failures == 0 ? 0 : 1;
}
