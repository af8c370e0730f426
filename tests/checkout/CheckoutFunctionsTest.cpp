// The company database's Checkout functions, run through libpq on a scratch company database:
// o_checkout_log_ins (conversions, rejection, re-import) and o_checkout_ins_kiv (documents, error texts,
// repeated runs), and both under concurrency, a caller's isolation level and a terminated import.
#include "pg/Query.h"
#include "tests/checkout/CompanyDatabaseTest.h"
#include "tests/pg/SessionWatch.h"
#include "tests/support/ErrorMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace brindlo::test {
namespace {

using pg::Connection;

// The eleven report keys, in report order.
const char* const kKeys[] = {
    "action_type", "payment_id", "holding_currency", "breakdown_type",   "holding_currency_amount",
    "udf_2",       "udf_3",      "requested_on_utc", "processed_on_utc", "compania_aeriana",
    "nr_bilet"};

// One report row: every key present, as the client sends it; fields given override the defaults.
QJsonObject reportRow(const QString& paymentId,
                      std::initializer_list<std::pair<const char*, QString>> fields = {}) {
    // Each key is first set to an empty string so the row always has all eleven keys; fields left
    // empty, such as udf_3, are stored as null, as the conversion test shows.
    QJsonObject row;
    for (const char* key : kKeys)
        row.insert(QLatin1String(key), QString());
    // The defaults pass every check: a Capture/Gross line of 100,5 EUR with a comma decimal and
    // day-first dates, so a test changes one field to probe one rule.
    row[QStringLiteral("action_type")] = QStringLiteral("Capture");
    row[QStringLiteral("payment_id")] = paymentId;
    row[QStringLiteral("holding_currency")] = QStringLiteral("EUR");
    row[QStringLiteral("breakdown_type")] = QStringLiteral("Gross");
    row[QStringLiteral("holding_currency_amount")] = QStringLiteral("100,5");
    row[QStringLiteral("requested_on_utc")] = QStringLiteral("05.03.2026 10:00:00");
    row[QStringLiteral("processed_on_utc")] = QStringLiteral("05.03.2026 10:00:04");
    // Applied after the defaults, so a given field wins; reportRow("p2", {{"udf_2", QString()}})
    // keeps udf_2 present but empty.
    for (const auto& [key, value] : fields)
        row[QLatin1String(key)] = value;
    // Rows differ only by payment_id unless fields are given, so two calls with the same id and
    // fields give equal rows, which the re-import test counts as separate transactions.
    return row;
}

QString jsonText(const QJsonArray& rows) {
    // Compact text is what the import function receives; malformed reports are written by hand as
    // QString instead of going through here.
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// Fixture on CompanyDatabaseTest's scratch company database: con is the test's own session, and
// database->settings() opens the further sessions that the concurrency cases need.
class CheckoutFunctions : public CompanyDatabaseTest {
protected:
    void SetUp() override {
        CompanyDatabaseTest::SetUp();
        // When the base SetUp skips the test, con must not be used, so the cleanup below is
        // skipped as well.
        if (IsSkipped())
            return;
        // The generation test inserts a 'Test' article; removing such rows ensures that
        // Test/Unknown has no article when that test starts.
        con->execute("delete from log_checkout_actions where action_type = 'Test'");
    }

    // Both members go through the static overload, so threads and runOverlapping sessions import
    // exactly as the test's own session does.
    void importReport(const QJsonArray& rows) { importText(jsonText(rows)); }
    void importText(const QString& text) { importText(*con, text); }
    static void importText(Connection& connection, const QString& text) {
        // The report goes as one named parameter bound as UTF-8 text; a refusal by the function
        // comes back as an error from execute, which the tests read through messageOf.
        pg::Command command(connection, QStringLiteral("o_checkout_log_ins"),
                            QStringLiteral("SELECT * FROM o_checkout_log_ins(:pjsoncheckout)"));
        command.setParamUtf8(QStringLiteral("pjsoncheckout"), text.toStdString());
        command.execute();
    }
    // The default issuer "demo" is the one the generation test finds on its documents; other names
    // are passed to test an unknown or a second user.
    static void generate(Connection& connection, const QString& user = QStringLiteral("demo")) {
        pg::Command command(connection, QStringLiteral("o_checkout_ins_kiv"),
                            QStringLiteral("SELECT * FROM o_checkout_ins_kiv(:pemitent)"));
        command.setParam(QStringLiteral("pemitent"), user);
        command.execute();
    }
    QString scalar(const std::string& sql) {
        const pg::Result r = con->execute(sql);
        // Only the first cell of the first row is read; SQL null becomes "<null>", so an expected
        // null can be told apart from an empty string.
        return r.isNull(0, 0) ? QStringLiteral("<null>") : r.text(0, 0);
    }
    // toInt gives 0 for "<null>" or non-numeric text, so count() is only meant for queries
    // returning a number.
    int count(const std::string& sql) { return scalar(sql).toInt(); }
};

TEST_F(CheckoutFunctions, ConvertsAmountsAndDateTimesInBothForms) {
    struct Amount {
        const char* text;
        const char* stored; // as PostgreSQL prints the double
    } amounts[] = {
        {"1,5", "1.5"}, {"1.5", "1.5"},       {"-3,75", "-3.75"}, {"9E-5", "9e-05"}, {"1,5E+20", "1.5e+20"},
        {" 42 ", "42"}, {"0,0001", "0.0001"}, {"-0", "-0"},       {"", "<null>"},
    };
    struct DateTime {
        const char* text;
        const char* stored;
    } dateTimes[] = {
        {"05.03.2026 10:11:12", "2026-03-05 10:11:12"},
        {"5.3.2026 7:05:01", "2026-03-05 07:05:01"},
        {"05.03.2026", "2026-03-05 00:00:00"},
        {"05.03.2026 10:11:12.345", "2026-03-05 10:11:12.345"},
        {"05.03.2026 10:11:12,5", "2026-03-05 10:11:12.5"},
        {"31.12.2025 23:59", "2025-12-31 23:59:00"},
        {"2026-03-05 10:11:12", "2026-03-05 10:11:12"},
        {"2026-03-05T10:11:12.123456Z", "2026-03-05 10:11:12.123456"},
        {"2026-03-05T10:11", "2026-03-05 10:11:00"},
        {"2026-03-05", "2026-03-05 00:00:00"},
        {"", "<null>"},
    };
    // Each amount and each date form gets its own payment_id ("a0" to "a8", "d0" to "d10") so its
    // stored value can be read back by id.
    QJsonArray rows;
    int n = 0;
    for (const Amount& a : amounts)
        rows.append(reportRow(QStringLiteral("a%1").arg(n++),
                              {{"holding_currency_amount", QString::fromUtf8(a.text)}}));
    // n restarts so the date ids match the ones read back below.
    n = 0;
    for (const DateTime& d : dateTimes)
        rows.append(
            reportRow(QStringLiteral("d%1").arg(n++), {{"processed_on_utc", QString::fromUtf8(d.text)},
                                                       {"requested_on_utc", QString::fromUtf8(d.text)}}));
    // A quote, a tab and a diacritic must survive the JSON round trip unchanged, "0281" keeps its
    // leading zero, and the empty udf_3 must become null.
    rows.append(reportRow(QStringLiteral("texts"), {{"udf_2", QStringLiteral("Rezervare \"Ștefan\"\t/ 1")},
                                                    {"nr_bilet", QStringLiteral("0281")},
                                                    {"udf_3", QString()}}));
    importReport(rows);

    // Read back in the same order the ids were made; e.g. "a5" is " 42 ", stored as 42 with the
    // spaces gone, and "a8" is the empty amount, stored as null.
    n = 0;
    for (const Amount& a : amounts) {
        const auto id = QStringLiteral("a%1").arg(n++).toStdString();
        EXPECT_EQ(scalar("select holding_currency_amount from log_checkout where payment_id = '" + id + "'"),
                  QString::fromUtf8(a.stored))
            << a.text;
    }
    n = 0;
    for (const DateTime& d : dateTimes) {
        const auto id = QStringLiteral("d%1").arg(n++).toStdString();
        EXPECT_EQ(scalar("select processed_on_utc from log_checkout where payment_id = '" + id + "'"),
                  QString::fromUtf8(d.stored))
            << d.text;
        // Both date columns were given the same text, so both must convert the same way.
        EXPECT_EQ(scalar("select requested_on_utc from log_checkout where payment_id = '" + id + "'"),
                  QString::fromUtf8(d.stored))
            << d.text;
    }
    EXPECT_EQ(scalar("select udf_2 from log_checkout where payment_id = 'texts'"),
              QStringLiteral("Rezervare \"Ștefan\"\t/ 1"));
    EXPECT_EQ(scalar("select nr_bilet from log_checkout where payment_id = 'texts'"), QStringLiteral("0281"));
    EXPECT_EQ(scalar("select udf_3 from log_checkout where payment_id = 'texts'"), QStringLiteral("<null>"));
    // 9 amounts, 11 dates and the texts row make 21: no row was merged or dropped, although most
    // of their fields are equal.
    EXPECT_EQ(count("select count(*) from log_checkout"), int(std::size(amounts) + std::size(dateTimes) + 1));
}

TEST_F(CheckoutFunctions, RejectsTheWholeReportAtTheFirstBadValue) {
    // This stored row shows that a refused report neither adds nor removes anything: the count
    // stays 1 after every case.
    importReport({reportRow(QStringLiteral("kept"))});
    // 80 characters long; the expected message quotes only the first 60 followed by "...".
    const QString longValue = QStringLiteral("x").repeated(80);
    struct Case {
        const char* name;
        QString json;
        // Rows are numbered from 2, the first element being row 2: p3 at index 2 is "Randul 4".
        // The first failure in row order is reported, whatever its kind, so 1e999 in row 3 wins
        // over abc in row 4, and the impossible date in row 2 wins over the amount in row 3.
        QString message;
    } cases[] = {
        {"amount with grouping",
         jsonText(
             {reportRow(QStringLiteral("p1")), reportRow(QStringLiteral("p2")),
              reportRow(QStringLiteral("p3"), {{"holding_currency_amount", QStringLiteral("1.234,50")}})}),
         QStringLiteral(
             "Randul 4, coloana \"Holding Currency Amount\": valoarea \"1.234,50\" nu este o suma (un "
             "numar cu virgula sau punct zecimal). Nu s-a preluat nici un rand.")},
        {"amount NaN",
         jsonText({reportRow(QStringLiteral("p1"), {{"holding_currency_amount", QStringLiteral("NaN")}})}),
         QStringLiteral(
             "Randul 2, coloana \"Holding Currency Amount\": valoarea \"NaN\" nu este o suma (un numar "
             "cu virgula sau punct zecimal). Nu s-a preluat nici un rand.")},
        {"amount the cast refuses, before a later value of a refused shape",
         jsonText({reportRow(QStringLiteral("p1")),
                   reportRow(QStringLiteral("p2"), {{"holding_currency_amount", QStringLiteral("1e999")}}),
                   reportRow(QStringLiteral("p3"), {{"holding_currency_amount", QStringLiteral("abc")}})}),
         QStringLiteral(
             "Randul 3, coloana \"Holding Currency Amount\": valoarea \"1e999\" nu este o suma (un "
             "numar cu virgula sau punct zecimal). Nu s-a preluat nici un rand.")},
        {"amount the cast refuses, after a date that does not exist in an earlier row",
         jsonText({reportRow(QStringLiteral("p1"), {{"processed_on_utc", QStringLiteral("30.02.2026")}}),
                   reportRow(QStringLiteral("p2"), {{"holding_currency_amount", QStringLiteral("1,5.3")}})}),
         QStringLiteral(
             "Randul 2, coloana \"Processed On UTC\": valoarea \"30.02.2026\" nu este o data si ora "
             "(zz.ll.aaaa hh:mm:ss sau aaaa-ll-zz hh:mm:ss). Nu s-a preluat nici un rand.")},
        {"date that does not exist",
         jsonText({reportRow(QStringLiteral("p1"),
                             {{"requested_on_utc", QStringLiteral("31.02.2026 10:00:00")}})}),
         QStringLiteral(
             "Randul 2, coloana \"Requested On UTC\": valoarea \"31.02.2026 10:00:00\" nu este o data si "
             "ora (zz.ll.aaaa hh:mm:ss sau aaaa-ll-zz hh:mm:ss). Nu s-a preluat nici un rand.")},
        {"two-digit year",
         jsonText({reportRow(QStringLiteral("p1")),
                   reportRow(QStringLiteral("p2"), {{"processed_on_utc", QStringLiteral("5.3.26")}})}),
         QStringLiteral("Randul 3, coloana \"Processed On UTC\": valoarea \"5.3.26\" nu este o data si ora "
                        "(zz.ll.aaaa hh:mm:ss sau aaaa-ll-zz hh:mm:ss). Nu s-a preluat nici un rand.")},
        {"first bad value of the row is reported (column order)",
         jsonText({reportRow(QStringLiteral("p1"), {{"holding_currency_amount", QStringLiteral("abc")},
                                                    {"requested_on_utc", QStringLiteral("yesterday")}})}),
         QStringLiteral(
             "Randul 2, coloana \"Holding Currency Amount\": valoarea \"abc\" nu este o suma (un numar "
             "cu virgula sau punct zecimal). Nu s-a preluat nici un rand.")},
        {"long value shortened",
         jsonText({reportRow(QStringLiteral("p1"), {{"processed_on_utc", longValue}})}),
         QStringLiteral("Randul 2, coloana \"Processed On UTC\": valoarea \"%1...\" nu este o data si ora "
                        "(zz.ll.aaaa hh:mm:ss sau aaaa-ll-zz hh:mm:ss). Nu s-a preluat nici un rand.")
             .arg(QStringLiteral("x").repeated(60))},
        {"not an array", QStringLiteral("{\"a\":1}"),
         QStringLiteral("Raportul Checkout trebuie sa fie un tablou JSON de obiecte, nu object")},
        {"element not an object", QStringLiteral("[{}, \"x\"]"),
         QStringLiteral(
             "Raportul Checkout trebuie sa fie un tablou JSON de obiecte: elementul randului 3 este "
             "string. Nu s-a preluat nici un rand.")},
    };
    for (const Case& c : cases) {
        // The message must match exactly, and nothing from the report may be stored.
        EXPECT_EQ(messageOf([&] { importText(c.json); }), c.message) << c.name;
        EXPECT_EQ(count("select count(*) from log_checkout"), 1) << c.name;
    }
    // Only the start of the message is checked for broken JSON, since the rest of it is not fixed
    // here.
    EXPECT_TRUE(messageOf([&] {
                    importText(QStringLiteral("[{\"a\":"));
                }).startsWith(QStringLiteral("Raportul Checkout nu este un text JSON valid")));
}

TEST_F(CheckoutFunctions, EmptyReportStoresNothing) {
    // An empty array is accepted: no error and no rows.
    importText(QStringLiteral("[]"));
    EXPECT_EQ(count("select count(*) from log_checkout"), 0);
}

TEST_F(CheckoutFunctions, ReimportAddsOnlyTheRowsBeyondThoseStored) {
    // Same payment_id as the sale; only the breakdown type and the amount tell them apart.
    const QJsonObject fee =
        reportRow(QStringLiteral("p1"), {{"breakdown_type", QStringLiteral("Processing Fee")},
                                         {"holding_currency_amount", QStringLiteral("-1,2")}});
    const QJsonObject sale = reportRow(QStringLiteral("p1"));
    // Empty udf_2 and processed_on_utc are stored as null, and the row must still be recognised on
    // re-import, since p2 is counted once at the end.
    const QJsonObject other =
        reportRow(QStringLiteral("p2"), {{"udf_2", QString()}, {"processed_on_utc", QString()}});
    // Two equal fee lines of one payment are two transactions.
    const QJsonArray first{sale, fee, fee, other};
    // Four rows stored, the two equal fees included.
    importReport(first);
    EXPECT_EQ(count("select count(*) from log_checkout"), 4);
    importReport(first);
    EXPECT_EQ(count("select count(*) from log_checkout"), 4) << "the same report is stored once";

    // An overlapping report: the sale again, three equal fee lines (one more), a new payment; the same
    // values written in the other forms are the same transaction.
    QJsonObject saleOtherForm = sale;
    // 100.50 and the ISO date with Z convert to the values already stored from 100,5 and
    // 05.03.2026 10:00:00, so this row matches the stored sale.
    saleOtherForm[QStringLiteral("holding_currency_amount")] = QStringLiteral("100.50");
    saleOtherForm[QStringLiteral("requested_on_utc")] = QStringLiteral("2026-03-05T10:00:00Z");
    // Stored are the sale, two fees and p2; this report has the sale, three fees, p3 and p2, so
    // only the third fee and p3 are new, and 4 becomes 6.
    importReport({saleOtherForm, fee, fee, fee, reportRow(QStringLiteral("p3")), other});
    EXPECT_EQ(count("select count(*) from log_checkout"), 6);
    EXPECT_EQ(count("select count(*) from log_checkout where payment_id = 'p1' and breakdown_type = "
                    "'Processing Fee'"),
              3);
    EXPECT_EQ(count("select count(*) from log_checkout where payment_id = 'p2'"), 1);
    EXPECT_EQ(count("select count(*) from log_checkout where payment_id = 'p3'"), 1);
}

TEST_F(CheckoutFunctions, GeneratesDocumentsAndAnErrorTextWhereARuleFails) {
    // The p1 sale carries booking details, the p1 fee has a negative amount, and p2 uses the
    // Test/Unknown pair that has no article (SetUp removed it).
    importReport({reportRow(QStringLiteral("p1"), {{"udf_2", QStringLiteral("REZ-1")},
                                                   {"udf_3", QStringLiteral("Ion Popescu")},
                                                   {"compania_aeriana", QStringLiteral("TAROM")},
                                                   {"nr_bilet", QStringLiteral("281-1")}}),
                  reportRow(QStringLiteral("p1"), {{"breakdown_type", QStringLiteral("Processing Fee")},
                                                   {"holding_currency_amount", QStringLiteral("-3,75")}}),
                  reportRow(QStringLiteral("p2"), {{"action_type", QStringLiteral("Test")},
                                                   {"breakdown_type", QStringLiteral("Unknown")}})});
    generate(*con);

    // Four documents, two per p1 transaction (a financial one and a commercial one), and one line
    // per commercial document; p2 gets none.
    EXPECT_EQ(count("select count(*) from doc"), 4);
    EXPECT_EQ(count("select count(*) from doc_poz"), 2);
    // The sale: a receipt and a commercial document with its line, keys on the transaction's row.
    const pg::Result sale = con->execute(
        "select d.tip_doc, d.val_mon, d.moneda, d.deb_cred, d.payment_id, d.emitent, d.operator, d.obs_txt, "
        "d.nr_nir_client, c.tip_doc, c.val_mon, p.articol, p.cant, p.pret, p.um, l.err_ins_kiv is null, "
        "l.data_fin_kiv = date '2026-03-05' "
        "from log_checkout l "
        "join doc d on (d.data_doc, d.tip_doc, d.nr_doc) = (l.data_fin_kiv, l.tip_fin_kiv, l.nr_fin_kiv) "
        "join doc c on (c.data_doc, c.tip_doc, c.nr_doc) = (l.data_com_kiv, l.tip_com_kiv, l.nr_com_kiv) "
        "join doc_poz p on (p.data_doc, p.tip_doc, p.nr_doc) = (c.data_doc, c.tip_doc, c.nr_doc) "
        "where l.payment_id = 'p1' and l.breakdown_type = 'Gross'");
    ASSERT_EQ(sale.rowCount(), 1);
    QStringList values;
    for (int c = 0; c < sale.columnCount(); ++c)
        values << sale.text(0, c);
    // Traced: obs_txt is "Bilet " + nr_bilet + " " + compania_aeriana + "; " + action/breakdown,
    // nr_nir_client takes udf_2, and the line is 1 × 100.5; the last two t columns mean no error
    // text and the expected date.
    EXPECT_EQ(values.join(u'|'), QStringLiteral("CKOINC|100.5|EUR|Incasare Checkout|p1|demo|demo|"
                                                "Bilet 281-1 TAROM; Capture/Gross|REZ-1|CKOCOM|100.5|"
                                                "Incasare card client|1|100.5|buc|t|t"));
    // The fee: a payment, and a storno line.
    EXPECT_EQ(
        scalar("select tip_fin_kiv || ' ' || d.val_mon || ' ' || p.cant || ' ' || p.pret "
               "from log_checkout l join doc d on (d.data_doc, d.tip_doc, d.nr_doc) = "
               "(l.data_fin_kiv, l.tip_fin_kiv, l.nr_fin_kiv) join doc_poz p on (p.data_doc, p.tip_doc, "
               "p.nr_doc) = (l.data_com_kiv, l.tip_com_kiv, l.nr_com_kiv) where l.breakdown_type = "
               "'Processing Fee'"),
        QStringLiteral("CKOPLT 3.75 -1 3.75"));
    // No article for the pair: the text, no documents.
    EXPECT_EQ(
        scalar("select err_ins_kiv from log_checkout where payment_id = 'p2'"),
        QStringLiteral("Nu exista articol pentru actiunea \"Test\" / \"Unknown\" in log_checkout_actions"));
    // coalesce over the four keys gives 'none' only when all of them are null.
    EXPECT_EQ(scalar("select coalesce(tip_fin_kiv, tip_com_kiv, nr_fin_kiv, nr_com_kiv, 'none') from "
                     "log_checkout where payment_id = 'p2'"),
              QStringLiteral("none"));

    // A second run makes nothing new; once the article exists, the failed transaction is retried.
    generate(*con);
    // Transactions that already have documents are skipped, so a second run adds nothing.
    EXPECT_EQ(count("select count(*) from doc"), 4);
    // Values are given in column order: action type, breakdown type, article.
    con->execute("insert into log_checkout_actions values ('Test', 'Unknown', 'Articol de test')");
    generate(*con);
    // p2 is retried now that its pair has an article: two more documents, 6 in all.
    EXPECT_EQ(count("select count(*) from doc"), 6);
    // The error text is cleared, and p2's commercial document is numbered 3 in CKOCOM.
    EXPECT_EQ(scalar("select coalesce(err_ins_kiv, 'none') || ' ' || tip_com_kiv || ' ' || nr_com_kiv "
                     "from log_checkout where payment_id = 'p2'"),
              QStringLiteral("none CKOCOM 3"));
    // No (tip_doc, nr_doc) pair may appear twice across the three runs.
    EXPECT_EQ(
        count("select count(*) from (select tip_doc, nr_doc from doc group by 1, 2 having count(*) > 1) d"),
        0);
}

TEST_F(CheckoutFunctions, UnknownUserAndUnusableValuesGiveErrorTexts) {
    // p2 has a currency code of four letters and no amount.
    importReport({reportRow(QStringLiteral("p1")),
                  reportRow(QStringLiteral("p2"), {{"holding_currency", QStringLiteral("EURO")},
                                                   {"holding_currency_amount", QString()}})});
    generate(*con, QStringLiteral("nimeni"));
    // With an unknown issuer no document is made, not even for the valid p1.
    EXPECT_EQ(count("select count(*) from doc"), 0);
    EXPECT_EQ(scalar("select err_ins_kiv from log_checkout where payment_id = 'p1'"),
              QStringLiteral("Utilizatorul \"nimeni\" nu exista in tabela emitent"));
    // Every failing rule is listed, joined by "; ", in the order user, amount, currency, not only
    // the first failure.
    EXPECT_EQ(scalar("select err_ins_kiv from log_checkout where payment_id = 'p2'"),
              QStringLiteral("Utilizatorul \"nimeni\" nu exista in tabela emitent; Tranzactia nu are suma "
                             "(Holding Currency Amount); Moneda \"EURO\" nu este un cod de trei litere"));
    // The rerun recomputes the texts: p1 now gets its two documents under contabil, and p2 keeps
    // only the rules it still fails.
    generate(*con, QStringLiteral("contabil"));
    EXPECT_EQ(count("select count(*) from doc where emitent = 'contabil' and operator = 'contabil'"), 2);
    EXPECT_EQ(
        scalar("select err_ins_kiv from log_checkout where payment_id = 'p2'"),
        QStringLiteral("Tranzactia nu are suma (Holding Currency Amount); Moneda \"EURO\" nu este un cod de "
                       "trei litere"));
}

TEST_F(CheckoutFunctions, ConcurrentRunsMakeNoDuplicate) {
    QJsonArray rows;
    // Ids p000 to p199; odd i gives a positive amount and even i a negative one (i = 3 gives 3, i
    // = 4 gives -4), so both signs are generated.
    for (int i = 0; i < 200; ++i)
        rows.append(reportRow(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')),
                              {{"holding_currency_amount", QString::number(i % 2 ? i : -i)}}));
    importReport(rows);

    // The first session holds its run open; the second starts meanwhile and must wait for it, then find
    // the transactions done.
    const Overlap overlap = runOverlapping(
        database->settings(), *con, [&](Connection& first) { generate(first); },
        [&](Connection& second) { generate(second, QStringLiteral("contabil")); });
    EXPECT_TRUE(overlap.secondWaited) << "the second run did not wait for the first";
    EXPECT_EQ(overlap.secondError, "");
    // 200 transactions × 2 documents, all made by the first run.
    EXPECT_EQ(count("select count(*) from doc"), 400);
    // No document has contabil as issuer: the second run found nothing left to do.
    EXPECT_EQ(count("select count(*) from doc where emitent = 'contabil'"), 0);
    // Every transaction has both its financial and its commercial key.
    EXPECT_EQ(count("select count(*) from log_checkout where nr_fin_kiv is null or nr_com_kiv is null"), 0);

    // Two further sessions, each used by one thread below.
    Connection first(database->settings()), second(database->settings());
    // Two runs started together on new transactions: every transaction gets its documents once.
    QJsonArray more;
    for (int i = 0; i < 200; ++i)
        more.append(reportRow(QStringLiteral("q%1").arg(i, 3, 10, QLatin1Char('0'))));
    importReport(more);
    // The two runs start with no order between them, so the totals must hold whichever one takes
    // the work.
    std::thread a([&] { generate(first); }), b([&] { generate(second, QStringLiteral("contabil")); });
    a.join();
    b.join();
    // The 400 earlier documents plus 200 new transactions × 2.
    EXPECT_EQ(count("select count(*) from doc"), 800);
    EXPECT_EQ(count("select count(*) from log_checkout where nr_fin_kiv is null or nr_com_kiv is null"), 0);
    EXPECT_EQ(
        count("select count(*) from (select tip_doc, nr_doc from doc group by 1, 2 having count(*) > 1) d"),
        0);
    // No commercial document number is shared by two transactions.
    EXPECT_EQ(
        count("select count(*) from (select nr_com_kiv from log_checkout group by 1 having count(*) > 1) d"),
        0);
    // The highest CKOCOM number equals the 400 transactions generated in this test.
    EXPECT_EQ(scalar("select max(nr_doc::int) from doc where tip_doc = 'CKOCOM'"), QStringLiteral("400"));
}

TEST_F(CheckoutFunctions, ConcurrentImportsOfOverlappingReportsStoreEachRowOnce) {
    QJsonArray shared, firstOnly, secondOnly;
    // Ids s0 to s299 are in both reports; each report then gets one row of its own.
    for (int i = 0; i < 300; ++i)
        shared.append(reportRow(QStringLiteral("s%1").arg(i)));
    firstOnly.append(reportRow(QStringLiteral("first")));
    secondOnly.append(reportRow(QStringLiteral("second")));
    QJsonArray firstReport = shared, secondReport = shared;
    firstReport.append(firstOnly[0]);
    secondReport.append(secondOnly[0]);

    // The first import holds its transaction open; the second, overlapping report must wait for it and
    // then add only the row the first did not store.
    const Overlap overlap = runOverlapping(
        database->settings(), *con, [&](Connection& first) { importText(first, jsonText(firstReport)); },
        [&](Connection& second) { importText(second, jsonText(secondReport)); });
    EXPECT_TRUE(overlap.secondWaited) << "the second import did not wait for the first";
    EXPECT_EQ(overlap.secondError, "");
    // 300 shared rows plus "first" and "second": 302.
    EXPECT_EQ(count("select count(*) from log_checkout"), 302);
    // No payment_id is stored twice, so no shared row was added by both sessions.
    EXPECT_EQ(
        count("select count(*) from (select payment_id from log_checkout group by 1 having count(*) > 1) d"),
        0);
}

TEST_F(CheckoutFunctions, CallersInRepeatableReadOrSerializableAreRefused) {
    // Their snapshot is older than the functions' lock: they would not see what a session before them
    // stored, and store it again.
    importReport({reportRow(QStringLiteral("stored"))});
    for (const char* level : {"repeatable read", "serializable"}) {
        SCOPED_TRACE(level);
        // The message names the level in upper case, e.g. "REPEATABLE READ".
        const QString upper = QString::fromLatin1(level).toUpper();
        Connection caller(database->settings());
        // The transaction is opened at that level before the call, so the function runs under it.
        caller.execute(std::string("begin isolation level ") + level);
        EXPECT_EQ(
            messageOf([&] { importText(caller, jsonText({reportRow(QStringLiteral("stored"))})); }),
            QStringLiteral("Raportul Checkout se preia doar intr-o tranzactie READ COMMITTED (nivelul "
                           "implicit), nu %1: altfel nu s-ar vedea randurile preluate intre timp de alta "
                           "sesiune. Nu s-a preluat nici un rand.")
                .arg(upper));
        // The refused call leaves the transaction failed, so it is rolled back and opened again
        // before generate is tried.
        caller.execute("rollback");
        caller.execute(std::string("begin isolation level ") + level);
        EXPECT_EQ(
            messageOf([&] { generate(caller); }),
            QStringLiteral("Documentele KIV se genereaza doar intr-o tranzactie READ COMMITTED (nivelul "
                           "implicit), nu %1: altfel nu s-ar vedea documentele generate intre timp de alta "
                           "sesiune. Nu s-a generat nici un document.")
                .arg(upper));
        caller.execute("rollback");
    }
    // Only the row imported before the loop: neither level stored anything or made a document.
    EXPECT_EQ(count("select count(*) from log_checkout"), 1);
    EXPECT_EQ(count("select count(*) from doc"), 0);
    // An explicit READ COMMITTED transaction is a caller like any other.
    Connection caller(database->settings());
    caller.execute("begin isolation level read committed");
    // Inside one explicit transaction "stored" is skipped as already present and "new" is added;
    // generate in the same transaction then sees both.
    importText(caller, jsonText({reportRow(QStringLiteral("stored")), reportRow(QStringLiteral("new"))}));
    generate(caller);
    caller.execute("commit");
    EXPECT_EQ(count("select count(*) from log_checkout"), 2);
    // 2 transactions × 2 documents.
    EXPECT_EQ(count("select count(*) from doc"), 4);
}

TEST_F(CheckoutFunctions, AnImportWhoseServerProcessIsTerminatedStoresNothing) {
    QJsonArray rows;
    // 60000 rows keep the insert running long enough to be caught while it holds its lock.
    for (int i = 0; i < 60000; ++i)
        rows.append(reportRow(QStringLiteral("t%1").arg(i)));
    const QString text = jsonText(rows);
    Connection importer(database->settings());
    // The server process of this session, the one to be terminated.
    const int pid = backendPid(importer);
    // finished is handed to the wait so that it can tell that the import has already ended.
    std::atomic<bool> finished{false};
    QString error;
    std::thread call([&] {
        // error is written by the thread and read only after join.
        error = messageOf([&] { importText(importer, text); });
        finished = true;
    });
    // Terminated while its insert is under way (it holds the table's row-exclusive lock).
    const bool inserting = waitUntilHoldingLock(*con, pid, QStringLiteral("log_checkout"),
                                                QStringLiteral("RowExclusiveLock"), finished);
    // pg_terminate_backend ends that server process, and the import's open transaction goes with
    // it.
    con->execute("select pg_terminate_backend($1)", {QString::number(pid)});
    call.join();
    ASSERT_TRUE(inserting) << "the import ended before it could be terminated";
    // messageOf gives "<no error>" for a call that succeeded, so any other text means the
    // terminated call failed.
    EXPECT_NE(error, QStringLiteral("<no error>"));
    // Nothing of the 60000 rows was committed.
    EXPECT_EQ(count("select count(*) from log_checkout"), 0);
    // Its lock went with it: the next import runs at once and stores its rows.
    importReport({reportRow(QStringLiteral("after"))});
    EXPECT_EQ(count("select count(*) from log_checkout"), 1);
}

TEST_F(CheckoutFunctions, ABigReportIsRefusedAtItsLastRow) {
    QJsonArray rows;
    // 5000 valid rows; the refused row is appended at index 5000, which is "Randul 5002" (index +
    // 2).
    for (int i = 0; i < 5000; ++i)
        rows.append(reportRow(QStringLiteral("p%1").arg(i)));
    struct Case {
        const char* key;
        const char* value;
        QString message;
    } cases[] = {
        {"holding_currency_amount", "1.234,50",
         QStringLiteral(
             "Randul 5002, coloana \"Holding Currency Amount\": valoarea \"1.234,50\" nu este o suma "
             "(un numar cu virgula sau punct zecimal). Nu s-a preluat nici un rand.")},
        // Of an accepted shape, but no such day: the cast refuses it, then the value is looked for.
        {"processed_on_utc", "31.02.2026 10:00:00",
         QStringLiteral(
             "Randul 5002, coloana \"Processed On UTC\": valoarea \"31.02.2026 10:00:00\" nu este o data "
             "si ora (zz.ll.aaaa hh:mm:ss sau aaaa-ll-zz hh:mm:ss). Nu s-a preluat nici un rand.")},
        {"requested_on_utc", "2026-03-05 25:00",
         QStringLiteral(
             "Randul 5002, coloana \"Requested On UTC\": valoarea \"2026-03-05 25:00\" nu este o data si "
             "ora (zz.ll.aaaa hh:mm:ss sau aaaa-ll-zz hh:mm:ss). Nu s-a preluat nici un rand.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A copy, so each case starts from the same 5000 rows.
        QJsonArray report = rows;
        report.append(reportRow(QStringLiteral("last"), {{c.key, QString::fromUtf8(c.value)}}));
        EXPECT_EQ(messageOf([&] { importReport(report); }), c.message);
        // A refusal at the last row still stores none of the rows before it.
        EXPECT_EQ(count("select count(*) from log_checkout"), 0);
    }
    // An element that is not an object is reported before a refused value of an earlier row.
    QJsonArray mixed = rows;
    // The bad amount is at index 1, which is row 3, and the array element at index 5000 is row
    // 5002; the message names 5002.
    mixed[1] = reportRow(QStringLiteral("bad"), {{"holding_currency_amount", QStringLiteral("x")}});
    mixed.append(QJsonArray());
    EXPECT_EQ(
        messageOf([&] { importReport(mixed); }),
        QStringLiteral("Raportul Checkout trebuie sa fie un tablou JSON de obiecte: elementul randului 5002 "
                       "este array. Nu s-a preluat nici un rand."));
    EXPECT_EQ(count("select count(*) from log_checkout"), 0);
}

// The tests made on the text accept exactly what the casts accept, so that the first refused value is
// found without trying to convert each one.
TEST_F(CheckoutFunctions, TheTextTestsAgreeWithTheCasts) {
    // Any error from the cast means it refused the text; the text goes as a parameter, never
    // inside the SQL.
    const auto castSucceeds = [&](const char* sql, const QString& text) {
        return messageOf([&] { con->execute(sql, {text}); }) == QStringLiteral("<no error>");
    };
    const auto holds = [&](const char* sql, const QString& text) {
        // The function's boolean result comes back as the text "t" or "f".
        return con->execute(sql, {text}).text(0, 0) == QLatin1String("t");
    };
    // 300 zeros build numbers beyond a double's range (1 followed by 300 or 600 zeros) and
    // fractions below it.
    const QString zeros300(300, u'0');
    // Signs and lone separators, several separators, spaces, exponent forms, and values at a
    // double's limits and in the subnormal range.
    const QString amounts[] = {QStringLiteral("0"),
                               QStringLiteral("-0"),
                               QStringLiteral("+1"),
                               QStringLiteral("1,5"),
                               QStringLiteral("1.5"),
                               QStringLiteral(",5"),
                               QStringLiteral("5,"),
                               QStringLiteral("-,5"),
                               QStringLiteral("+.5"),
                               QStringLiteral("."),
                               QStringLiteral(","),
                               QStringLiteral("-"),
                               QStringLiteral("+"),
                               QStringLiteral("-,"),
                               QStringLiteral("1.2.3"),
                               QStringLiteral("1,2,3"),
                               QStringLiteral("1-2"),
                               QStringLiteral("--1"),
                               QStringLiteral("+-1"),
                               QStringLiteral("1+"),
                               QStringLiteral(" 1 "),
                               QStringLiteral(" 1 2 "),
                               QStringLiteral("   "),
                               QStringLiteral("1e5"),
                               QStringLiteral("1E+5"),
                               QStringLiteral("1e-5"),
                               QStringLiteral("1,5e3"),
                               QStringLiteral("-1,5E-3"),
                               QStringLiteral("e5"),
                               QStringLiteral("1e"),
                               QStringLiteral("1e+"),
                               QStringLiteral("1e5.5"),
                               QStringLiteral("1ee5"),
                               QStringLiteral("1e5e5"),
                               QStringLiteral(".e5"),
                               QStringLiteral("1.e5"),
                               QStringLiteral("1e+-5"),
                               QStringLiteral("1e308"),
                               QStringLiteral("1.7976931348623157e308"),
                               QStringLiteral("1.797693134862315807e308"),
                               QStringLiteral("1.797693134862315808e308"),
                               QStringLiteral("-1e309"),
                               QStringLiteral("1e-320"),
                               QStringLiteral("1e-323"),
                               QStringLiteral("3e-324"),
                               QStringLiteral("2.4703282292062328e-324"),
                               QStringLiteral("2.4703282292062327e-324"),
                               QStringLiteral("1e-324"),
                               QStringLiteral("0e999999"),
                               QStringLiteral("0.000e-99999999999"),
                               QStringLiteral("1e99999999999999999999"),
                               QStringLiteral("1") + zeros300,
                               QStringLiteral("1") + zeros300 + zeros300,
                               QStringLiteral("0,") + zeros300 + QStringLiteral("1"),
                               QStringLiteral("0,") + zeros300 + zeros300 + QStringLiteral("1"),
                               QStringLiteral("00000000001"),
                               QStringLiteral("1 000")};
    for (const QString& text : amounts)
        EXPECT_EQ(holds("select checkout_log_is_amount($1)", text),
                  castSucceeds("select replace($1, ',', '.')::double precision", text))
            << text.left(80).toStdString();

    // Day-first input, so the cast reads 05.03.2026 as 5 March, as the function does; otherwise
    // entries such as 31.01.2026 would not be read as day first.
    con->execute("set datestyle = 'ISO, DMY'");
    // Leap years (2024 and 2000 have 29 February, 2023 and 1900 do not), year 0000, 24:00, a 60th
    // second, fractions that round across a limit, and a padded value.
    const char* const dateTimes[] = {"31.01.2026",
                                     "31.04.2026",
                                     "29.02.2024",
                                     "29.02.2023",
                                     "29.02.2000",
                                     "29.02.1900",
                                     "30.02.2024",
                                     "00.01.2026",
                                     "01.00.2026",
                                     "01.13.2026",
                                     "1.1.0000",
                                     "01.01.0001",
                                     "2026-02-29",
                                     "2024-02-29T23:59:59Z",
                                     "0000-01-01",
                                     "2026-04-31",
                                     "2026-12-31",
                                     "05.03.2026 24:00",
                                     "05.03.2026 24:00:00",
                                     "05.03.2026 24:00:00,000",
                                     "05.03.2026 24:00:01",
                                     "05.03.2026 24:01",
                                     "05.03.2026 24:00:00.001",
                                     "05.03.2026 23:59:60",
                                     "05.03.2026 10:11:60",
                                     "05.03.2026 23:59:60.5",
                                     "05.03.2026 23:59:61",
                                     "05.03.2026 23:60",
                                     "05.03.2026 25:00",
                                     "5.3.2026 7:60:00",
                                     "5.3.2026 9:05",
                                     "5.3.2026 0:00:00,5",
                                     "2026-03-05T24:00:00.0000004Z",
                                     "2026-03-05T24:00:00.0000005",
                                     "2026-03-05T24:00:00.0000006",
                                     "2026-03-05 10:11:60.000000499",
                                     "2026-03-05 10:11:60.000000501",
                                     "2026-03-05 23:59:59.9999999",
                                     "31.12.9999 23:59:59,999",
                                     "2026-03-05 29:00",
                                     "2026-03-05 19:59",
                                     "2026-03-05 20:59:59.123456",
                                     " 05.03.2026 10:11:12 "};
    for (const char* text : dateTimes)
        EXPECT_EQ(holds("select checkout_log_is_timestamp(btrim($1))", QString::fromUtf8(text)),
                  castSucceeds("select replace($1, ',', '.')::timestamp", QString::fromUtf8(text)))
            << text;
}

} // namespace
} // namespace brindlo::test
