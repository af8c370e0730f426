// Imports a Checkout report into a company database through the import command's own code (load, JSON,
// o_checkout_log_ins through pg::Command), with the file dialog and the confirmation box answered by
// the dialog seam; prints the wall time and how many transactions the database then holds.
// Usage: brindlo-bench-checkout-import [--expect-error] FILE
//   --expect-error: the import must be refused (a report with a bad value); prints the message.
// Connection: BRINDLO_BENCH_PGHOST (default 127.0.0.1), BRINDLO_BENCH_PGPORT, BRINDLO_BENCH_PGPASSWORD
// (user kiv), BRINDLO_BENCH_PGDATABASE. Cell texts are made under Romanian regional settings.
#include "checkout/ImportCommands.h"
#include "widgets/Dialogs.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace brindlo;

static QString environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return QString::fromUtf8(value && *value ? value : fallback);
}

int main(int argc, char** argv) {
    const bool expectError = argc == 3 && std::string(argv[1]) == "--expect-error";
    if (expectError) {
        --argc;
        ++argv;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--expect-error] FILE\n", argv[0]);
        return 2;
    }
    pg::ConnectionSettings settings;
    settings.server = environment("BRINDLO_BENCH_PGHOST", "127.0.0.1");
    settings.port = environment("BRINDLO_BENCH_PGPORT", "55432").toInt();
    settings.password = environment("BRINDLO_BENCH_PGPASSWORD", "kiv");
    settings.database = environment("BRINDLO_BENCH_PGDATABASE", "kiv_demo");
    settings.user = QStringLiteral("kiv");
    pg::Connection conKiv(settings);

    ui::TestAnswers answers; // the dialog seam: the chosen file, the recorded boxes
    answers.queueOpenFileName(QString::fromUtf8(argv[1]));
    checkout::TransactionList list{[] { return true; }, [](work::Job&, pg::Connection&) {}};
    sheet::SpreadsheetContent spreadsheet;
    const auto start = std::chrono::steady_clock::now();
    ui::runHandler(nullptr, [&] {
        checkout::importCheckoutReport(
            conKiv, list, spreadsheet, [] {}, nullptr, platform::regionalSettingsForLocale("ro_RO"));
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& box : answers.shown)
        std::fprintf(stderr, "%s\n", box.text.toUtf8().constData());
    const auto expected = expectError ? ui::TestAnswers::Shown::Error : ui::TestAnswers::Shown::Information;
    if (answers.shown.size() != 1 || answers.shown[0].kind != expected)
        return 1;
    const auto stored = conKiv.execute("select count(*) from log_checkout");
    std::printf("%.2f s, log_checkout holds %s rows\n", seconds, stored.text(0, 0).toUtf8().constData());
    return 0;
}
