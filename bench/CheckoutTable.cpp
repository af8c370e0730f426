/*
 * Builds the in-memory transaction list the benchmarks use: a 21-column table whose kinds follow
 * the list query, filled row by row from a fixed-seed xorshift generator, so the same row count
 * gives the same contents on every run. Each row draws one random word whose separate bit ranges
 * pick the pair, currency, amount, airline, town and which optional columns stay null. Three more
 * words build the payment id. Times, references and document numbers come from the row index, so
 * rows stay in requested order and document keys differ from row to row.
 */
#include "bench/CheckoutTable.h"

#include <QDateTime>
#include <array>
#include <cstdio>

namespace brindlo::bench {

using pg::FieldKind;

pg::ColumnTable makeCheckoutTable(std::size_t rows) {
    const QList<pg::FieldDef> fields = {
        pg::memoField(QStringLiteral("action_type")),
        pg::memoField(QStringLiteral("payment_id")),
        pg::memoField(QStringLiteral("holding_currency")),
        pg::memoField(QStringLiteral("breakdown_type")),
        pg::fieldOf(QStringLiteral("holding_currency_amount"), FieldKind::Double),
        pg::memoField(QStringLiteral("udf_2")),
        pg::memoField(QStringLiteral("udf_3")),
        pg::fieldOf(QStringLiteral("requested_on_utc"), FieldKind::Timestamp),
        pg::fieldOf(QStringLiteral("processed_on_utc"), FieldKind::Timestamp),
        pg::memoField(QStringLiteral("compania_aeriana")),
        pg::memoField(QStringLiteral("nr_bilet")),
        pg::memoField(QStringLiteral("err_ins_kiv")),
        pg::fieldOf(QStringLiteral("data_fin_kiv"), FieldKind::Date),
        pg::textField(QStringLiteral("tip_fin_kiv"), 7),
        pg::textField(QStringLiteral("nr_fin_kiv"), 15),
        pg::fieldOf(QStringLiteral("data_com_kiv"), FieldKind::Date),
        pg::textField(QStringLiteral("tip_com_kiv"), 7),
        pg::textField(QStringLiteral("nr_com_kiv"), 15),
        pg::fieldOf(QStringLiteral("data_ins_log"), FieldKind::Timestamp),
        pg::fieldOf(QStringLiteral("uuid_log"), FieldKind::Uuid),
        pg::memoField(QStringLiteral("actiune")),
    };
    // reserve lets each column take `rows` values without regrowing; the column indices used
    // below, 0 to 20, follow the order of `fields`.
    pg::ColumnTable table(fields);
    table.reserve(rows);
    struct Pair {
        const char* action;
        const char* breakdown;
        const char* description; // nullptr: the pair has no description
    };
    // Picked by r % 6, so each pair comes up in about a sixth of the rows and Capture in about
    // half; the last pair leaves actiune null.
    const std::array<Pair, 6> pairs = {{{"Capture", "Gross", "Incasare card"},
                                        {"Capture", "Processing Fee", "Comision procesare"},
                                        {"Refund", "Gross", "Rambursare"},
                                        {"Payout", "Payout to Merchant", "Plata catre comerciant"},
                                        {"Chargeback", "Gross", "Contestatie"},
                                        {"Capture", "Interchange Fee", nullptr}}};
    const std::array<const char*, 4> currencies = {"EUR", "RON", "USD", "GBP"};
    const std::array<const char*, 4> airlines = {"TAROM", "Blue Air", "Wizz Air", "Compania Aeriană Română"};
    // The agency's town after the reference, written with and without diacritics.
    const std::array<const char*, 8> towns = {"București", "Cluj-Napoca", "Iași",      "Timișoara",
                                              "Constanța", "Brașov",      "Bucuresti", "Târgu Mureș"};
    const std::int64_t start = pg::Column::microsecondsOf(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    const std::int64_t firstDay = QDate(2026, 1, 2).toJulianDay();
    // The xorshift state. A nonzero fixed seed makes the sequence, and so the table, the same for
    // the same `rows`.
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    // There are 32 symbols, so each id character takes the low five bits of the word.
    const char* digits = "0123456789abcdefghijklmnopqrstuv";
    char buffer[64];
    for (std::size_t i = 0; i < rows; ++i) {
        const std::uint64_t r = next();
        const Pair& pair = pairs[r % pairs.size()];
        auto col = [&table](int c) -> pg::Column& { return table.column(c); };
        col(0).appendText(pair.action);
        // The id has 26 characters after "pay_". One word gives twelve characters of five bits (60
        // of its 64 bits), so a fresh word is drawn before characters 0, 12 and 24.
        std::string id = "pay_";
        for (std::uint64_t v = next(), k = 0; k < 26; ++k, v = k % 12 == 0 ? next() : v >> 5)
            id += digits[v & 31];
        col(1).appendText(id);
        // The currency (from bit 8), amount (16), airline (24), documents (32, 34), udf_3 (40) and
        // town (44) each read their own bits of r, apart from the low bits that pick the pair.
        col(2).appendText(currencies[(r >> 8) % currencies.size()]);
        col(3).appendText(pair.breakdown);
        // These are cents from -1,000,000 to 3,999,999, so amounts run from -10,000.00 to
        // 39,999.99.
        col(4).appendNumber(
            static_cast<double>(static_cast<std::int64_t>((r >> 16) % 5'000'000) - 1'000'000) / 100.0);
        // The reference number repeats every 250,000 rows: row 250,003 reads REF-0000003 followed
        // by a town.
        std::snprintf(buffer, sizeof buffer, "REF-%07zu %s", i % 250'000, towns[(r >> 44) % towns.size()]);
        col(5).appendText(buffer);
        (r >> 40) % 3 == 0 ? col(6).appendNull() : col(6).appendText("web");
        // Requests are two seconds apart, counted in microseconds from the start. Processed
        // follows 1.5 s later and data_ins_log one hour later.
        const std::int64_t requested = start + static_cast<std::int64_t>(i) * 2'000'000;
        col(7).appendInteger(requested);
        col(8).appendInteger(requested + 1'500'000);
        col(9).appendText(airlines[(r >> 24) % airlines.size()]);
        std::snprintf(buffer, sizeof buffer, "%013llu",
                      static_cast<unsigned long long>(r % 10'000'000'000'000ULL));
        col(10).appendText(buffer);
        // About a quarter of rows get both documents. Of the rest, about one in fifty carry the
        // error text; the others get an empty text, not null.
        const bool generated = (r >> 32) % 4 == 0;
        const bool failed = !generated && (r >> 34) % 50 == 0;
        col(11).appendText(failed ? "EROARE - partenerul nu exista" : "");
        for (int doc = 0; doc < 2; ++doc) {
            const int base = 12 + doc * 3;
            if (generated) {
                // The document day moves on every 40,000 rows: row 100,000 gets January 2 plus 2,
                // which is January 4. Columns 12-14 hold the first document and 15-17 the second.
                col(base).appendInteger(firstDay + static_cast<std::int64_t>(i / 40'000));
                col(base + 1).appendText(doc == 0 ? "OP" : "FACT");
                std::snprintf(buffer, sizeof buffer, "%s%07zu", doc == 0 ? "P" : "F", i);
                col(base + 2).appendText(buffer);
            } else {
                col(base).appendNull();
                col(base + 1).appendNull();
                col(base + 2).appendNull();
            }
        }
        col(18).appendInteger(requested + 3'600'000'000LL);
        // The row index fills the last group of the uuid, so no two rows share one.
        std::snprintf(buffer, sizeof buffer, "%08llx-0000-4000-8000-%012zx",
                      static_cast<unsigned long long>(r >> 32), i);
        col(19).appendText(buffer);
        pair.description ? col(20).appendText(pair.description) : col(20).appendNull();
    }
    return table;
}

} // namespace brindlo::bench
