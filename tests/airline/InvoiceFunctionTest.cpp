// o_checkout_ins_factfi_ca on the real server: what an invoice row becomes, the texts it converts, the
// rejections (with nothing stored), the rule that an invoice is never created twice, and its numbers
// beside the FACTFI documents of other programs, under concurrency and with any caller.
#include "tests/airline/AirlineTestSupport.h"
#include "tests/pg/SessionWatch.h"
#include "tests/support/ErrorMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace brindlo;
using brindlo::test::messageOf;

namespace {

// One workbook row, by JSON key; every value a string, as the sheet import writes it.
using Row = QList<std::pair<QString, QString>>;

// Builds a row with all thirteen keys, and only the invoice's date, number, partner, value and
// article filled. With the defaults this is a valid invoice of TAROM dated 05.03.2026 worth 100,
// and the CH columns, currency and lot are left empty.
Row invoice(const QString& number, const QString& partner = QStringLiteral("TAROM"),
            const QString& date = QStringLiteral("05.03.2026"),
            const QString& value = QStringLiteral("100")) {
    return {{QStringLiteral("deb_cred"), QString()},
            {QStringLiteral("data_ch"), QString()},
            {QStringLiteral("tip_ch"), QString()},
            {QStringLiteral("nr_ch"), QString()},
            {QStringLiteral("moneda_ch"), QString()},
            {QStringLiteral("partener_ch"), QString()},
            {QStringLiteral("data_factfi"), date},
            {QStringLiteral("nr_factfi"), number},
            {QStringLiteral("partener_factfi"), partner},
            {QStringLiteral("moneda_factfi"), QString()},
            {QStringLiteral("valoare_factfi"), value},
            {QStringLiteral("lot"), QString()},
            {QStringLiteral("articol"), QStringLiteral("Bilet avion")}};
}

// Takes the row by value and returns the changed copy. A key that is not in the row changes
// nothing and raises no error, so a misspelt key leaves the row as it was.
Row with(Row row, const QString& key, const QString& value) {
    for (auto& [k, v] : row)
        if (k == key)
            v = value;
    return row;
}

// Each row becomes one JSON object. QJsonObject keeps its keys sorted, so the order of the row's
// keys is not carried into the text. An empty list gives "[]".
QString jsonOf(const QList<Row>& rows) {
    QJsonArray array;
    for (const Row& row : rows) {
        QJsonObject object;
        for (const auto& [key, value] : row)
            object.insert(key, value);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Every test gets a fresh scratch company, so FACTFI counts start at zero and the first invoice
// created takes number 1.
class InvoiceFunction : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, and the test body then does not run.
        if (!test::testServer())
            GTEST_SKIP() << "no test PostgreSQL server (run ./scripts/test)";
        company = std::make_unique<test::AirlineCompany>();
    }

    // Calls the function as the window does; returns the number of invoices created.
    int call(const QString& json, const QString& user = QStringLiteral("demo")) {
        // Calls with the fixture's own connection; the static overload below serves tests that
        // need a second session or another thread.
        return call(company->connection(), json, user);
    }
    // User and JSON go in as query parameters $1 and $2. The function gives one row, and its first
    // column is read as the count of invoices created.
    static int call(pg::Connection& connection, const QString& json,
                    const QString& user = QStringLiteral("demo")) {
        return connection.execute("SELECT * FROM o_checkout_ins_factfi_ca($1, $2)", {user, json})
            .text(0, 0)
            .toInt();
    }
    // Serialises the rows and calls as user "demo".
    int call(const QList<Row>& rows) { return call(jsonOf(rows)); }

    // Counts every FACTFI document, including those the tests insert as other programs.
    long long invoices() { return company->count("select count(*) from doc where tip_doc = 'FACTFI'"); }

    // The query gives exactly one row, whose columns read as `expected`.
    void expectOneRow(const std::string& sql, const QStringList& expected) {
        // Compares the texts as PostgreSQL prints them: ISO dates, and amounts such as 1234.5
        // without trailing zeros.
        const pg::Result r = company->connection().execute(sql);
        // ASSERT in a void helper only leaves the helper; the test goes on and reports the
        // failure.
        ASSERT_EQ(r.rowCount(), 1) << sql;
        // Only the first expected.size() columns are checked, so the query may select more than
        // are expected.
        for (int c = 0; c < expected.size(); ++c)
            EXPECT_EQ(r.text(0, c), expected[c])
                << "column " << r.columnName(c).toStdString() << " of " << sql;
    }

    std::unique_ptr<test::AirlineCompany> company;
};

TEST_F(InvoiceFunction, ARowBecomesADocumentWithItsLineAndTheWorkbookData) {
    // The partner's blanks are trimmed, the decimal comma becomes a point, and the lower-case
    // currencies are stored upper-case.
    Row row = invoice(QStringLiteral("TK-0815"), QStringLiteral("  TAROM SA "), QStringLiteral("05.03.2026"),
                      QStringLiteral("1234,5"));
    row = with(row, QStringLiteral("deb_cred"), QStringLiteral("C"));
    row = with(row, QStringLiteral("data_ch"), QStringLiteral("2026-03-01"));
    row = with(row, QStringLiteral("tip_ch"), QStringLiteral("FACT"));
    row = with(row, QStringLiteral("nr_ch"), QStringLiteral("CH-77"));
    row = with(row, QStringLiteral("moneda_ch"), QStringLiteral("eur"));
    row = with(row, QStringLiteral("partener_ch"), QStringLiteral("Ion Popescu"));
    row = with(row, QStringLiteral("moneda_factfi"), QStringLiteral("eur"));
    row = with(row, QStringLiteral("lot"), QStringLiteral("LOT-3"));
    row = with(row, QStringLiteral("articol"), QStringLiteral("Bilet avion OTP-CDG"));
    ASSERT_EQ(call({row}), 1);

    // The note is built from the workbook row: "FactFI" and the number, then "CH", its type,
    // number, "din", the CH date turned from 2026-03-01 into 01.03.2026, the upper-cased currency
    // and the CH partner. The document's obs_txt and the line's detaliu_text both carry it.
    const QString ch = QStringLiteral("FactFI TK-0815; CH FACT CH-77 din 01.03.2026 EUR Ion Popescu");
    // The amount without VAT equals the value and the VAT is 0. Issuer and operator are both the
    // calling user.
    expectOneRow(
        "select data_doc, nr_doc, partener, deb_cred, val_mon, val_mon_marfa, val_mon_tva, moneda, obs_txt, "
        "emitent, operator from doc where tip_doc = 'FACTFI'",
        {QStringLiteral("2026-03-05"), QStringLiteral("1"), QStringLiteral("TAROM SA"), QStringLiteral("C"),
         QStringLiteral("1234.5"), QStringLiteral("1234.5"), QStringLiteral("0"), QStringLiteral("EUR"), ch,
         QStringLiteral("demo"), QStringLiteral("demo")});
    // The single line has position 1, quantity 1, unit "buc", the invoice value as its price and 0
    // % VAT; the lot goes into detaliu_articol.
    expectOneRow("select scv, articol, cant, um, pret, proc_tva, detaliu_articol, detaliu_text from doc_poz "
                 "where tip_doc = 'FACTFI'",
                 {QStringLiteral("1"), QStringLiteral("Bilet avion OTP-CDG"), QStringLiteral("1"),
                  QStringLiteral("buc"), QStringLiteral("1234.5"), QStringLiteral("0"),
                  QStringLiteral("LOT-3"), ch});
    // rand_fisier is 2 because row 1 of the file holds the headers, so the first JSON element
    // stands for file row 2.
    expectOneRow(
        "select nr_factfi, partener_factfi, data_ch, tip_ch, nr_ch, moneda_ch, partener_ch, lot, rand_fisier "
        "from doc_factfi_ca",
        {QStringLiteral("TK-0815"), QStringLiteral("TAROM SA"), QStringLiteral("2026-03-01"),
         QStringLiteral("FACT"), QStringLiteral("CH-77"), QStringLiteral("EUR"),
         QStringLiteral("Ion Popescu"), QStringLiteral("LOT-3"), QStringLiteral("2")});
}

TEST_F(InvoiceFunction, ConvertsTheDatesAndAmountsTheSheetImportWrites) {
    struct Case {
        const char* date;
        const char* value;
        const char* expectedDate;
        const char* expectedValue;
    };
    // Dates may have single-digit day and month, a time part, or an ISO form with a zone, and only
    // the date as written is kept: 23:59:59.5+02:00 still gives 2026-03-05. Amounts may use a
    // comma or a point, an exponent, surrounding blanks or a leading comma. 9E-5 reads back as
    // 9e-05 and 1E3 as 1000.
    const Case cases[] = {
        {"05.03.2026", "1234,56", "2026-03-05", "1234.56"},
        {"5.3.2026", "1234.56", "2026-03-05", "1234.56"},
        {"29.02.2024 14:30:05", "-12,25", "2024-02-29", "-12.25"},
        {"01.01.2026 00:00", "1E3", "2026-01-01", "1000"},
        {"2026-03-05", "9E-5", "2026-03-05", "9e-05"},
        {"2026-03-05T23:59:59.5+02:00", " 7 ", "2026-03-05", "7"},
        {"2026-03-05 08:00:00", ",5", "2026-03-05", "0.5"},
        {"31.12.9999", "0", "9999-12-31", "0"},
    };
    QList<Row> rows;
    // The numbers N0 to N7 differ, so no row is taken for a repeat of another and all eight are
    // created.
    for (int i = 0; i < int(std::size(cases)); ++i)
        rows.append(invoice(QStringLiteral("N%1").arg(i), QStringLiteral("TAROM"),
                            QString::fromUtf8(cases[i].date), QString::fromUtf8(cases[i].value)));
    ASSERT_EQ(call(rows), int(std::size(cases)));
    // doc and doc_factfi_ca are joined on the document key. Ordering by rand_fisier puts row i of
    // the result beside cases[i].
    const pg::Result r = company->connection().execute(
        "select f.nr_factfi, d.data_doc, d.val_mon, d.moneda, d.deb_cred, f.data_ch, f.lot "
        "from doc d join doc_factfi_ca f using (data_doc, tip_doc, nr_doc) order by f.rand_fisier");
    ASSERT_EQ(r.rowCount(), int(std::size(cases)));
    for (int i = 0; i < r.rowCount(); ++i) {
        SCOPED_TRACE(cases[i].date);
        EXPECT_EQ(r.text(i, 1), QString::fromUtf8(cases[i].expectedDate));
        EXPECT_EQ(r.text(i, 2), QString::fromUtf8(cases[i].expectedValue));
        EXPECT_EQ(r.text(i, 3), QStringLiteral("RON")); // an empty currency is the company's own
        // Columns 4 to 6 are deb_cred, data_ch and lot, which invoice() leaves empty; they must
        // come back as null, not as empty text.
        for (int c : {4, 5, 6})
            EXPECT_TRUE(r.isNull(i, c)) << "empty optional text stored as null";
    }
}

TEST_F(InvoiceFunction, AFaultyRowRejectsTheWholeCallNamingRowColumnAndValue) {
    const QString good = QStringLiteral("TK-1");
    struct Case {
        const char* what;
        QList<Row> rows;
        QString message;
    };
    // Every rejection ends with the same suffix, which says that nothing of the call was created.
    const auto rejected = [](const QString& text) {
        return text + QStringLiteral("; nu s-a creat nici o factura FactFI");
    };
    const QString notADate = QStringLiteral("nu este o data de forma zz.ll.aaaa sau aaaa-ll-zz");
    const QString notAnAmount =
        QStringLiteral("nu este o suma (cifre, cu virgula sau punct zecimal, fara separator de mii)");
    // Row numbers count the header as row 1, so the second element of a call is "Randul 3". In "no
    // such day" the first row is valid, yet the second row's error stops the whole call. A single
    // blank counts as a missing date. In the repeat case row 4 gives the same partner, number and
    // date as row 2 (05.03.2026 written in ISO form) but 101 instead of 100. The error names the
    // later row, and the earlier one is named in the text.
    const Case cases[] = {
        {"no such day",
         {invoice(good),
          invoice(QStringLiteral("TK-2"), QStringLiteral("TAROM"), QStringLiteral("31.02.2026"))},
         rejected(QStringLiteral("Randul 3, coloana \"Data FactFI\", valoarea \"31.02.2026\": ") + notADate)},
        {"month 13",
         {invoice(good, QStringLiteral("TAROM"), QStringLiteral("01.13.2026"))},
         rejected(QStringLiteral("Randul 2, coloana \"Data FactFI\", valoarea \"01.13.2026\": ") + notADate)},
        {"two-digit year",
         {invoice(good, QStringLiteral("TAROM"), QStringLiteral("05.03.26"))},
         rejected(QStringLiteral("Randul 2, coloana \"Data FactFI\", valoarea \"05.03.26\": ") + notADate)},
        {"missing date",
         {invoice(good, QStringLiteral("TAROM"), QStringLiteral(" "))},
         rejected(
             QStringLiteral("Randul 2, coloana \"Data FactFI\", valoarea \" \": lipseste data facturii"))},
        {"missing number",
         {invoice(QString())},
         rejected(
             QStringLiteral("Randul 2, coloana \"Nr FactFI\", valoarea \"\": lipseste numarul facturii"))},
        {"missing partner",
         {invoice(good, QString())},
         rejected(QStringLiteral(
             "Randul 2, coloana \"Partener FactFI\", valoarea \"\": lipseste partenerul facturii"))},
        {"missing value",
         {invoice(good, QStringLiteral("TAROM"), QStringLiteral("05.03.2026"), QString())},
         rejected(QStringLiteral(
             "Randul 2, coloana \"Valoare FactFI\", valoarea \"\": lipseste valoarea facturii"))},
        {"digit grouping",
         {invoice(good, QStringLiteral("TAROM"), QStringLiteral("05.03.2026"), QStringLiteral("1.234,56"))},
         rejected(QStringLiteral("Randul 2, coloana \"Valoare FactFI\", valoarea \"1.234,56\": ") +
                  notAnAmount)},
        {"amount with a currency",
         {invoice(good, QStringLiteral("TAROM"), QStringLiteral("05.03.2026"), QStringLiteral("12 EUR"))},
         rejected(QStringLiteral("Randul 2, coloana \"Valoare FactFI\", valoarea \"12 EUR\": ") +
                  notAnAmount)},
        {"bad CH date before a bad value: leftmost column first",
         {with(invoice(good, QStringLiteral("TAROM"), QStringLiteral("05.03.2026"), QStringLiteral("x")),
               QStringLiteral("data_ch"), QStringLiteral("ieri"))},
         rejected(QStringLiteral("Randul 2, coloana \"Data CH\", valoarea \"ieri\": ") + notADate)},
        {"currency",
         {with(invoice(good), QStringLiteral("moneda_factfi"), QStringLiteral("EURO"))},
         rejected(QStringLiteral("Randul 2, coloana \"Moneda FactFI\", valoarea \"EURO\": nu este un cod de "
                                 "moneda din 3 litere"))},
        {"missing article",
         {with(invoice(good), QStringLiteral("articol"), QString())},
         rejected(QStringLiteral("Randul 2, coloana \"Articol\", valoarea \"\": lipseste articolul"))},
        {"partner too long for the document",
         {invoice(good, QString(101, u'P'))},
         rejected(QStringLiteral("Randul 2, coloana \"Partener FactFI\", valoarea \"") + QString(101, u'P') +
                  QStringLiteral("\": are mai mult de 100 de caractere"))},
        {"the same invoice twice with different values",
         {invoice(good), invoice(QStringLiteral("TK-2")),
          invoice(good, QStringLiteral("TAROM"), QStringLiteral("2026-03-05"), QStringLiteral("101"))},
         rejected(QStringLiteral("Randul 4, coloana \"Nr FactFI\", valoarea \"TK-1\": factura partenerului "
                                 "\"TAROM\" din 05.03.2026 apare si in randul 2, cu alte valori"))},
    };
    // Each case must leave both doc and doc_factfi_ca empty before the next one runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(messageOf([&] { call(c.rows); }), c.message);
        EXPECT_EQ(invoices(), 0);
        EXPECT_EQ(company->count("select count(*) from doc_factfi_ca"), 0);
    }
    // Nothing of the rejected calls is left behind: the first invoice created afterwards is number 1.
    ASSERT_EQ(call({invoice(good)}), 1);
    // Here count reads the document number itself, not a count of rows. Number 1 shows that no
    // rejected call used up a number.
    EXPECT_EQ(company->count("select nr_doc::bigint from doc where tip_doc = 'FACTFI'"), 1);
}

TEST_F(InvoiceFunction, RejectsAnUnknownUserAndJsonThatIsNotAnArrayOfObjects) {
    const QString rows = jsonOf({invoice(QStringLiteral("TK-1"))});
    // An unknown user is refused before the rows are looked at.
    EXPECT_EQ(messageOf([&] { call(rows, QStringLiteral("nimeni")); }),
              QStringLiteral("Utilizatorul \"nimeni\" nu exista; facturile FactFI nu au fost create"));
    const QString notAnArray = QStringLiteral("Textul JSON cu facturile FactFI trebuie sa fie un tablou de "
                                              "obiecte, cate unul pentru fiecare rand din fisier");
    EXPECT_EQ(messageOf([&] { call(QStringLiteral("{\"nr_factfi\":\"1\"}")); }), notAnArray);
    EXPECT_EQ(messageOf([&] { call(QStringLiteral("null")); }), notAnArray);
    // Elements count from 1 and stand for file row element + 1: the array [] is element 2, row 3.
    // The empty object before it is not reported, so the check that every element is an object
    // comes before the field checks.
    EXPECT_EQ(messageOf([&] { call(QStringLiteral("[{}, [], {}]")); }),
              QStringLiteral("Randul 3: elementul 2 al textului JSON cu facturile FactFI nu este un obiect"));
    // Only the start of the message is checked; the parser's own text follows it.
    EXPECT_TRUE(messageOf([&] {
                    call(QStringLiteral("[{\"nr_factfi\":"));
                }).startsWith(QStringLiteral("Textul JSON cu facturile FactFI nu este valid: ")));
    EXPECT_EQ(invoices(), 0);
    // An empty array is accepted and creates nothing.
    EXPECT_EQ(call(QStringLiteral("[]")), 0);
}

TEST_F(InvoiceFunction, AnInvoiceIsCreatedOnceBySupplierNumberAndDate) {
    // An invoice is known by its partner, number and date. Two rows with the same values create
    // one invoice, and a second call with the same workbook finds both invoices and creates none.
    const QList<Row> workbook = {invoice(QStringLiteral("TK-1")), invoice(QStringLiteral("TK-2")),
                                 invoice(QStringLiteral("TK-1"))}; // the same invoice twice, same values
    EXPECT_EQ(call(workbook), 2);
    EXPECT_EQ(call(workbook), 0); // the same workbook again creates nothing
    EXPECT_EQ(invoices(), 2);

    // A later workbook: one invoice already there (given with other blanks and the ISO date), three new:
    // another supplier's invoice with the same number and date, and the same number on another date.
    EXPECT_EQ(call({invoice(QStringLiteral(" TK-2 "), QStringLiteral("TAROM"), QStringLiteral("2026-03-05")),
                    invoice(QStringLiteral("TK-1"), QStringLiteral("Blue Air")),
                    invoice(QStringLiteral("TK-1"), QStringLiteral("TAROM"), QStringLiteral("06.03.2026")),
                    invoice(QStringLiteral("TK-3"))}),
              3);
    EXPECT_EQ(invoices(), 5);
    EXPECT_EQ(company->count("select count(*) from doc_poz where tip_doc = 'FACTFI'"), 5);
    // Numbered one after the other, in workbook order.
    const pg::Result numbers = company->connection().execute(
        "select string_agg(f.nr_factfi || '/' || f.partener_factfi || '=' || f.nr_doc, ' ' "
        "order by f.nr_doc::int) from doc_factfi_ca f");
    // Numbers 1 and 2 come from the first call. Numbers 3 to 5 are given in workbook order to the
    // three new invoices; the matched TK-2 takes none.
    EXPECT_EQ(numbers.text(0, 0),
              QStringLiteral("TK-1/TAROM=1 TK-2/TAROM=2 TK-1/Blue Air=3 TK-1/TAROM=4 TK-3/TAROM=5"));
}

// FACTFI is a KIV type: the numbers go on after those other programs of the ERP gave.
TEST_F(InvoiceFunction, NumbersFollowTheFactfiDocumentsOfOtherPrograms) {
    // nr_doc is text. '41' is the highest numeric FACTFI number here, 'A-900' is not numeric, and
    // 5000 belongs to FACTCL, so the call gives 42 and 43.
    company->connection().execute(
        "insert into doc (data_doc, tip_doc, nr_doc, operator) values ('2025-12-01', 'FACTFI', '41', 'kiv'), "
        "('2026-01-15', 'FACTFI', '7', 'kiv'), ('2026-02-01', 'FACTFI', 'A-900', 'kiv'), "
        "('2026-02-01', 'FACTCL', '5000', 'kiv')");
    EXPECT_EQ(call({invoice(QStringLiteral("TK-1")), invoice(QStringLiteral("TK-2"))}), 2);
    // Another program goes on numbering FACTFI documents; the next call starts after its number.
    company->connection().execute(
        "insert into doc (data_doc, tip_doc, nr_doc, operator) values ('2026-03-01', 'FACTFI', '60', 'kiv')");
    // The document numbered 60 is now the highest, so TK-3 takes 61.
    EXPECT_EQ(call({invoice(QStringLiteral("TK-3"))}), 1);
    // Numbers are never given again, also after the documents holding them are deleted.
    company->connection().execute("delete from doc where tip_doc = 'FACTFI' and nr_doc in ('60', '61')");
    // 60 and 61 are gone, yet TK-4 takes 62, not 44, because numbers already given are not given
    // again. TK-3's doc_factfi_ca row is also expected to be gone after its document is deleted.
    EXPECT_EQ(call({invoice(QStringLiteral("TK-4"))}), 1);
    const pg::Result numbers = company->connection().execute(
        "select string_agg(f.nr_factfi || '=' || f.nr_doc, ' ' order by f.nr_doc::int) from doc_factfi_ca f");
    EXPECT_EQ(numbers.text(0, 0), QStringLiteral("TK-1=42 TK-2=43 TK-4=62"));
}

// Another program holds a FACTFI document with the number the call takes, on the invoice's own date,
// in a transaction it commits while the call waits for it: the call takes the numbers after it.
TEST_F(InvoiceFunction, ANumberTakenMeanwhileByAnotherProgramIsNotGiven) {
    // The fresh company had no FACTFI documents, so TK-1 takes number 1.
    ASSERT_EQ(call({invoice(QStringLiteral("TK-1"))}), 1); // number 1
    pg::Connection other(company->settings());
    other.execute("begin");
    // The open transaction holds number 2 on the invoices' own date. Until it commits the call
    // cannot see the row, and the call's insert of number 2 has to wait for it.
    other.execute(
        "insert into doc (data_doc, tip_doc, nr_doc, operator) values ('2026-03-05', 'FACTFI', '2', 'kiv')");
    pg::Connection caller(company->settings());
    // The caller's backend pid lets the main connection check that this very session is the one
    // blocked.
    const int callerPid = test::backendPid(caller);
    std::atomic<bool> finished{false};
    QString error;
    int created = -1;
    // messageOf catches the error text, or gives "<no error>" when none is thrown. Before join()
    // the main thread reads neither error nor created.
    std::thread run([&] {
        error = messageOf([&] {
            created =
                call(caller, jsonOf({invoice(QStringLiteral("TK-2")), invoice(QStringLiteral("TK-3"))}));
        });
        // Set whether the call returned or threw, so that the wait below can stop early when the
        // call never blocks.
        finished = true;
    });
    // The call must be seen waiting before the commit; otherwise the test would not show how a
    // number taken meanwhile is handled.
    EXPECT_TRUE(test::waitUntilWaitingForLock(company->connection(), callerPid, finished))
        << "the call did not wait for the other program's document";
    // After the commit the call finds number 2 taken and goes on with 3 and 4.
    other.execute("commit");
    run.join();
    EXPECT_EQ(error, QStringLiteral("<no error>"));
    EXPECT_EQ(created, 2);
    const pg::Result numbers = company->connection().execute(
        "select string_agg(coalesce(f.nr_factfi, 'other') || '=' || d.nr_doc, ' ' order by d.nr_doc::int) "
        "from doc d left join doc_factfi_ca f using (data_doc, tip_doc, nr_doc) where d.tip_doc = 'FACTFI'");
    // The left join keeps the other program's document, which has no doc_factfi_ca row and shows
    // as "other".
    EXPECT_EQ(numbers.text(0, 0), QStringLiteral("TK-1=1 other=2 TK-2=3 TK-3=4"));
}

TEST_F(InvoiceFunction, ConcurrentCallsWithOverlappingWorkbooksCreateEachInvoiceOnce) {
    QList<Row> first, second;
    // Both workbooks hold TK-0 to TK-99, and each adds one invoice of its own.
    for (int i = 0; i < 100; ++i) {
        first.append(invoice(QStringLiteral("TK-%1").arg(i)));
        second.append(invoice(QStringLiteral("TK-%1").arg(i)));
    }
    first.append(invoice(QStringLiteral("FIRST")));
    second.append(invoice(QStringLiteral("SECOND")));
    int secondCreated = -1;
    // Each call runs on a session of its own. The second waits for the first, then finds the 100
    // shared invoices already created, so of its own 101 rows only SECOND is new.
    const test::Overlap overlap = test::runOverlapping(
        company->settings(), company->connection(),
        [&](pg::Connection& c) { EXPECT_EQ(call(c, jsonOf(first)), 101); },
        [&](pg::Connection& c) { secondCreated = call(c, jsonOf(second)); });
    EXPECT_TRUE(overlap.secondWaited) << "the second call did not wait for the first";
    // runOverlapping reports no error as an empty string, unlike messageOf's "<no error>".
    EXPECT_EQ(overlap.secondError, "");
    EXPECT_EQ(secondCreated, 1);
    // 102 documents with 102 distinct numbers whose highest is 102 means numbers 1 to 102 were all
    // given, with no gap and no repeat.
    EXPECT_EQ(invoices(), 102);
    EXPECT_EQ(company->count("select count(distinct nr_doc) from doc where tip_doc = 'FACTFI'"), 102);
    EXPECT_EQ(company->count("select max(nr_doc::int) from doc where tip_doc = 'FACTFI'"), 102);
}

TEST_F(InvoiceFunction, CallersInRepeatableReadOrSerializableAreRefused) {
    for (const char* level : {"repeatable read", "serializable"}) {
        SCOPED_TRACE(level);
        // A fresh connection for each level, so the refused call does not affect the next one.
        pg::Connection caller(company->settings());
        caller.execute(std::string("begin isolation level ") + level);
        // The expected message puts the level in upper case.
        EXPECT_EQ(messageOf([&] { call(caller, jsonOf({invoice(QStringLiteral("TK-1"))})); }),
                  QStringLiteral(
                      "Facturile FactFI se creeaza doar intr-o tranzactie READ COMMITTED (nivelul "
                      "implicit), nu %1: altfel nu s-ar vedea facturile create intre timp de alta sesiune; "
                      "nu s-a creat nici o factura FactFI")
                      .arg(QString::fromLatin1(level).toUpper()));
        // Rolls back the transaction opened above.
        caller.execute("rollback");
    }
    // Neither level created anything.
    EXPECT_EQ(invoices(), 0);
}

} // namespace
