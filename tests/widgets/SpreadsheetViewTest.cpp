/*
 * Tests the spreadsheet view and its table model against a two-sheet workbook built in memory. The
 * tests check which sheet the view shows, its cells, column letters and row numbers, how switching
 * tabs and clearing behave, that a million-row sheet is counted and scrolled, and that the model
 * passes Qt's model tester. The view owns a tab bar, a table and a model. The tests load a
 * workbook through its content object and read cells back through the model's data and headerData.
 */
#include "widgets/SpreadsheetView.h"
#include "widgets/SheetTableModel.h"

#include <QAbstractItemModelTester>
#include <QTabBar>
#include <QTableView>
#include <gtest/gtest.h>

using namespace brindlo;
using sheet::Cell;
using sheet::CellType;

namespace {

// Two sheets, the second active: "Date" with a header and `dataRows` rows, "Note" with one text.
std::shared_ptr<sheet::Workbook> twoSheets(uint32_t dataRows) {
    auto wb = std::make_shared<sheet::Workbook>();
    wb->sheets.resize(2);
    wb->sheets[0].name = "Note";
    wb->sheets[1].name = "Date";
    wb->activeSheet = 1;

    Cell text;
    text.type = CellType::String;
    text.text = wb->addString("Țară");
    wb->sheets[0].rows.push_back({0, 0, 1});
    wb->sheets[0].cells.push_back(text);

    sheet::Sheet& data = wb->sheets[1];
    // Reserves room for the header plus `dataRows` entries up front, so the million-row test fills
    // both vectors without reallocating.
    data.rows.reserve(dataRows + 1);
    data.cells.reserve(dataRows + 1);
    Cell header;
    header.type = CellType::String;
    header.column = 1;
    header.text = wb->addString("Payment ID");
    data.rows.push_back({0, 0, 1});
    data.cells.push_back(header);
    for (uint32_t r = 1; r <= dataRows; ++r) {
        Cell amount;
        amount.type = CellType::Number;
        // Row r holds r + 0.5, so row 3 holds 3.5 and the last of a million rows holds 1000000.5;
        // the regional settings decide the decimal separator shown.
        amount.number = r + 0.5;
        amount.column = 5;
        // The middle value is the index this row's cell will take in `cells`, read before the
        // push_back.
        data.rows.push_back({r, uint32_t(data.cells.size()), 1});
        data.cells.push_back(amount);
    }
    return wb;
}

} // namespace

TEST(SpreadsheetView, ShowsTheActiveSheetWithLettersAndRowNumbers) {
    ui::SpreadsheetView view;
    ASSERT_EQ(view.tabs()->count(), 1); // blank control: one empty sheet
    // An empty sheet still reports kMinimumRows rows rather than zero.
    EXPECT_EQ(view.model()->rowCount(), ui::SheetTableModel::kMinimumRows);

    view.model()->setRegionalSettings(platform::regionalSettingsForLocale("ro_RO"));
    view.content().setWorkbook(twoSheets(3));
    ASSERT_EQ(view.tabs()->count(), 2);
    EXPECT_EQ(view.tabs()->tabText(1), QStringLiteral("Date"));
    EXPECT_EQ(view.shownSheet(), 1);
    const auto* model = view.model();
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), QStringLiteral("Payment ID"));
    EXPECT_EQ(model->data(model->index(3, 5)).toString(), QStringLiteral("3,5")); // the import's cell text
    // Column 4 of row 3 has no cell, so the model returns an invalid variant rather than empty
    // text.
    EXPECT_FALSE(model->data(model->index(3, 4)).isValid());
    // Zero-based column 5, where twoSheets put the amounts, is labelled F, and row 0 is numbered
    // 1.
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("F"));
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toInt(), 1);

    // Looking at another sheet changes what is shown, not the workbook.
    view.tabs()->setCurrentIndex(0);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("Țară"));
    EXPECT_EQ(view.content().workbook()->activeSheet, 1u);

    view.content().clear();
    EXPECT_EQ(view.tabs()->count(), 1);
    EXPECT_FALSE(model->data(model->index(0, 1)).isValid());
}

TEST(SpreadsheetView, MillionRowSheetIsServedWithoutCopies) {
    ui::SpreadsheetView view;
    view.model()->setRegionalSettings(platform::regionalSettingsForLocale("en_US"));
    view.content().setWorkbook(twoSheets(1'000'000));
    const auto* model = view.model();
    // One header row plus a million data rows.
    EXPECT_EQ(model->rowCount(), 1'000'001);
    EXPECT_EQ(model->data(model->index(1'000'000, 5)).toString(), QStringLiteral("1000000.5"));
    view.resize(600, 400);
    view.table()->scrollToBottom(); // must not walk the rows
}

TEST(SheetTableModel, PassesTheModelTesterAndNamesColumns) {
    ui::SheetTableModel model;
    // Fatal mode aborts on the first inconsistency the tester sees across both setSheet calls,
    // including the reset to no sheet.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSheet(twoSheets(10), 1);
    model.setSheet(nullptr, 0);

    // Letters count in bijective base 26 from a zero-based index: 25 is Z, 26 is AA, and 702 is
    // the first three-letter name.
    const struct {
        int column;
        const char* letters;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto& c : cases)
        EXPECT_EQ(sheet::columnLetters(uint32_t(c.column)), c.letters);
}
