#pragma once
// Checkout transaction reports written as .xlsx files, for the tests of the import.
#include "tests/checkout/CheckoutTestData.h"
#include "tests/sheetimport/WrittenWorkbook.h"

#include <QString>
#include <initializer_list>
#include <string>

namespace brindlo::test {

struct ReportRow {
    const char* payment;
    double amount;
    const char* amountText = nullptr; // written as a text cell instead of the number when set
};

// A report workbook: the header (with `headerB` in column B) and one row per entry. The times are
// date cells, shown in the reader's regional date format, or with `timesAsText` texts in the report's
// own form ("06.03.2026 12:00:00"), which read the same under any regional settings.
inline void writeReport(const QString& path, std::initializer_list<ReportRow> rows,
                        const char* headerB = "Action Type", bool timesAsText = false) {
    sheet::test::WrittenWorkbook book(path.toStdString());
    lxw_worksheet* sheet = book.addSheet();
    lxw_format* dateTime = book.numberFormat("dd.mm.yyyy hh:mm:ss");
    for (int c = 0; c < 12; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), c == 1 ? headerB : kCheckoutReportHeaders[c], nullptr);
    lxw_row_t r = 1;
    for (const ReportRow& row : rows) {
        worksheet_write_string(sheet, r, 0, "Brindlo Travel SRL", nullptr);
        worksheet_write_string(sheet, r, 1, "Capture", nullptr);
        worksheet_write_string(sheet, r, 2, row.payment, nullptr);
        worksheet_write_string(sheet, r, 3, "EUR", nullptr);
        worksheet_write_string(sheet, r, 4, "Gross", nullptr);
        if (row.amountText)
            worksheet_write_string(sheet, r, 5, row.amountText, nullptr);
        else
            worksheet_write_number(sheet, r, 5, row.amount, nullptr);
        worksheet_write_string(sheet, r, 6, "REZ-1", nullptr);
        worksheet_write_string(sheet, r, 7, "Pasager: Ștefan Țăranu", nullptr);
        if (timesAsText) {
            const std::string day = (r + 5 < 10 ? "0" : "") + std::to_string(r + 5) + ".03.2026 ";
            worksheet_write_string(sheet, r, 8, (day + "12:00:00").c_str(), nullptr);
            worksheet_write_string(sheet, r, 9, (day + "13:00:00").c_str(), nullptr);
        } else {
            worksheet_write_number(sheet, r, 8, 46086.5 + r, dateTime); // 2026-03-05 12:00 + r days
            worksheet_write_number(sheet, r, 9, 46086.5 + r + 1.0 / 24, dateTime);
        }
        worksheet_write_string(sheet, r, 10, "TAROM", nullptr);
        worksheet_write_string(sheet, r, 11, "0281234567890", nullptr);
        ++r;
    }
    book.close();
}

// A report of `rows` transactions of 12,50 EUR requested on 2026-01-06 (payment ids prefix-N), every
// cell a text as the report writes it.
inline void writeReport(const QString& path, int rows, const std::string& prefix) {
    sheet::test::WrittenWorkbook book(path.toStdString());
    lxw_worksheet* sheet = book.addSheet();
    for (int c = 0; c < 12; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kCheckoutReportHeaders[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        const std::string id = prefix + "-" + std::to_string(r);
        const char* texts[] = {"Brindlo Travel SRL", "Capture", id.c_str(), "EUR", "Gross"};
        for (int c = 0; c < 5; ++c)
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), texts[c], nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 5, "12,50", nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 8, "06.01.2026 10:00:00", nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 9, "06.01.2026 11:00:00", nullptr);
    }
    book.close();
}

} // namespace brindlo::test
