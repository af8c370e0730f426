// Writes an airline supplier-invoice workbook: the thirteen headers "Deb Cred" .. "Articol" in row 1
// (columns A to M) and N invoice rows matched to Checkout documents. Dates are texts in the Romanian
// form (dd.mm.yyyy), values are numbers, so the workbook reads the same on every workstation.
// Used for the demo workbook and the benchmark of o_checkout_ins_factfi_ca.
// Usage: brindlo-make-airline-invoices ROWS FILE [FIRST]   (FIRST: number of the first invoice, default 1)
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Thirteen header names for columns A to M; the header loop reads indexes 0 to 12, so this list
// must keep exactly thirteen entries.
const char* const kHeaders[] = {"Deb Cred",        "Data CH",       "Tip CH",         "Nr Ch",
                                "Moneda CH",       "Partener CH",   "Data FactFI",    "Nr FactFI",
                                "Partener FactFI", "Moneda FactFI", "Valoare FactFI", "LOT",
                                "Articol"};
// Five airlines, chosen by n % 5. Passengers and routes below have six entries each and are both
// chosen by n % 6, so a given passenger always flies the same route.
const char* const kAirlines[] = {"TAROM", "Blue Air", "Wizz Air", "Lufthansa", "Turkish Airlines"};
const char* const kPassengers[] = {"Ion Popescu",   "Maria Ionescu", "Andrei Georgescu",
                                   "Elena Dumitru", "Mihai Stan",    "Ana Constantin"};
const char* const kRoutes[] = {"OTP-CDG", "OTP-FRA", "CLJ-LTN", "OTP-IST", "IAS-BCN", "OTP-AMS"};

// Formats a date as dd.mm.2026 with zero padding, e.g. day 5 and month 3 give "05.03.2026". The
// year is fixed, and the ten characters plus the terminator fit the 16-byte buffer.
std::string date(int day, int month) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.2026", day, month);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s ROWS FILE [FIRST]\n", argv[0]);
        return 2;
    }
    // strtol without an end pointer reads text that is not a number as 0, which writes only the
    // header row.
    const long rows = std::strtol(argv[1], nullptr, 10);
    const long first = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 1;
    // 1048575 invoice rows plus the header row make 1048576, the row limit of an xlsx worksheet.
    if (rows < 0 || rows > 1048575 || first < 0) {
        std::fprintf(stderr, "ROWS must be 0 to 1048575 and FIRST not negative\n");
        return 2;
    }
    // In constant-memory mode libxlsxwriter flushes each row once a later row is started, so rows
    // must be written in increasing order, as the loop below does.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(argv[2], &options);
    if (!book) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Facturi FactFI");
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.00");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    for (int c = 0; c < 13; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kHeaders[c], bold);
    // Width 16 for every column from A (0) to M (12).
    worksheet_set_column(sheet, 0, 12, 16, nullptr);

    for (long i = 0; i < rows; ++i) {
        const long n = first + i;
        // Row 0 holds the headers, so invoice i goes on row i + 1.
        const lxw_row_t r = lxw_row_t(i + 1);
        // Day cycles 1..28, so every month is valid. Month advances every 28 invoices and wraps
        // after 336: n = 30 gives day 3, month 2.
        const int month = int(n / 28 % 12) + 1, day = int(n % 28) + 1;
        const std::string number = "CKO-" + std::to_string(100000 + n);
        const std::string invoice = "FI-2026-" + std::to_string(n);
        const std::string lot = "LOT-2026-" + std::to_string(month);
        const std::string article = std::string("Bilet avion ") + kRoutes[n % 6];
        // Every tenth invoice (n % 10 == 9) is a credit: "C" here and a negative value below.
        const bool refund = n % 10 == 9;
        worksheet_write_string(sheet, r, 0, refund ? "C" : "D", nullptr);
        worksheet_write_string(sheet, r, 1, date(day, month).c_str(), nullptr);
        worksheet_write_string(sheet, r, 2, "FACT", nullptr);
        worksheet_write_string(sheet, r, 3, number.c_str(), nullptr);
        worksheet_write_string(sheet, r, 4, "EUR", nullptr);
        worksheet_write_string(sheet, r, 5, kPassengers[n % 6], nullptr);
        // The invoice date is two days after the checkout date, capped at 28. Days 26, 27 and 28
        // all give 28.
        worksheet_write_string(sheet, r, 6, date(day < 27 ? day + 2 : 28, month).c_str(), nullptr);
        worksheet_write_string(sheet, r, 7, invoice.c_str(), nullptr);
        worksheet_write_string(sheet, r, 8, kAirlines[n % 5], nullptr);
        // Every fourth invoice (n % 4 == 3) is in RON, while the checkout currency stays EUR.
        worksheet_write_string(sheet, r, 9, n % 4 == 3 ? "RON" : "EUR", nullptr);
        // Value is 89.5 + (n*37 % 900) + (n % 4)/4, giving 89.5 to 989.25. For n = 1 it is 89.5 +
        // 37 + 0.25 = 126.75. For n = 9, a refund, it is -(89.5 + 333 + 0.25) = -422.75.
        worksheet_write_number(sheet, r, 10,
                               (refund ? -1 : 1) * (89.5 + double(n * 37 % 900) + double(n % 4) / 4), amount);
        worksheet_write_string(sheet, r, 11, lot.c_str(), nullptr);
        worksheet_write_string(sheet, r, 12, article.c_str(), nullptr);
    }
    // The file is written here. Its result alone decides between exit codes 0 and 1.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        std::fprintf(stderr, "%s: %s\n", argv[2], lxw_strerror(error));
        return 1;
    }
    return 0;
}
