// The Checkout window's data on the real server: the default start date, what "Cauta" lists and in
// which order, the documents following the current transaction, and what a failing dataset leaves.
#include "checkout/CheckoutLogData.h"
#include "tests/checkout/CheckoutTestData.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/support/ErrorMessage.h"

#include <gtest/gtest.h>

using namespace brindlo;
using brindlo::checkout::CheckoutLogData;
using brindlo::test::messageOf;

TEST(CheckoutDefaultStartDate, IsTheFirstDayOfThePreviousMonth) {
    const std::pair<QDate, QDate> cases[] = {
        {QDate(2026, 3, 15), QDate(2026, 2, 1)},   {QDate(2026, 1, 5), QDate(2025, 12, 1)},
        {QDate(2026, 3, 1), QDate(2026, 2, 1)},    {QDate(2026, 1, 1), QDate(2025, 12, 1)},
        {QDate(2025, 12, 31), QDate(2025, 11, 1)}, {QDate(2024, 3, 31), QDate(2024, 2, 1)},
    };
    for (const auto& [today, expected] : cases)
        EXPECT_EQ(checkout::defaultStartDate(today), expected) << today.toString(Qt::ISODate).toStdString();
}

namespace {

class CheckoutData : public ::testing::Test {
protected:
    void SetUp() override {
        BRINDLO_REQUIRE_TEST_SERVER();
        connection = test::connectionWithOwnCheckoutTables();
        data = std::make_unique<CheckoutLogData>(*connection);
    }
    QDate serverToday() {
        return QDate::fromString(connection->execute("select current_date::text").text(0, 0), Qt::ISODate);
    }
    // The texts of one field in every row of a dataset.
    static QStringList texts(const pg::Query& query, const char* field) {
        QStringList result;
        for (int row = 0; row < query.recordCount(); ++row)
            result << query.value(row, query.fieldIndex(QString::fromLatin1(field))).toString();
        return result;
    }
    QStringList listed() { return texts(data->dsLogCheckout(), "payment_id"); }
    QStringList lines() { return texts(data->dsDocPozComercial(), "articol"); }
    std::unique_ptr<pg::Connection> connection;
    std::unique_ptr<CheckoutLogData> data;
};

} // namespace

TEST_F(CheckoutData, SearchListsTheDateRangeInOrderWithTheDescriptionOfEachPair) {
    const QDate start(2026, 1, 1);
    test::insertTransaction(*connection, QStringLiteral("before"),
                            QStringLiteral("'2025-12-31 23:59:59.999'"));
    test::insertTransaction(*connection, QStringLiteral("first"), QStringLiteral("'2026-01-01 00:00'"));
    test::insertTransaction(*connection, QStringLiteral("tie-b"), QStringLiteral("'2026-01-02 10:00'"));
    test::insertTransaction(*connection, QStringLiteral("tie-a"), QStringLiteral("'2026-01-02 10:00'"),
                            QStringLiteral("Payout"), QStringLiteral("Fee")); // a pair without description
    test::insertTransaction(*connection, QStringLiteral("today 00:00"), QStringLiteral("current_date"));
    test::insertTransaction(*connection, QStringLiteral("today later"),
                            QStringLiteral("current_date + interval '1 second'"));
    ASSERT_LT(start, serverToday());

    EXPECT_FALSE(data->isListOpen());
    EXPECT_EQ(data->recordCount(), 0);
    data->search(start);
    EXPECT_TRUE(data->isListOpen());
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("first"), QStringLiteral("tie-a"),
                                     QStringLiteral("tie-b"), QStringLiteral("today 00:00")}));
    EXPECT_EQ(data->recordCount(), 4);
    pg::Query& list = data->dsLogCheckout();
    const int actiune = list.fieldIndex(QStringLiteral("actiune"));
    EXPECT_EQ(list.value(0, actiune).toString(), QStringLiteral("Incasare card"));
    EXPECT_TRUE(list.value(1, actiune).isNull());
    for (pg::Query* detail : {&data->dsDocFinanciar(), &data->dsDocComercial(), &data->dsDocPozComercial()})
        EXPECT_TRUE(detail->isOpen() && detail->isEmpty()) << detail->name().toStdString();

    // A later date lists nothing; the refresh keeps the date of the last search.
    data->search(serverToday().addDays(1));
    EXPECT_TRUE(data->isListOpen());
    EXPECT_EQ(data->recordCount(), 0);
    test::insertTransaction(*connection, QStringLiteral("tomorrow"), QStringLiteral("current_date + 1"));
    data->refreshList();
    EXPECT_EQ(data->recordCount(), 0);
    data->search(start);
    EXPECT_EQ(data->recordCount(), 4);
    data->search(QDate()); // an emptied date
    EXPECT_EQ(data->recordCount(), 0);
}

TEST_F(CheckoutData, DocumentsAndLinesFollowTheCurrentTransaction) {
    test::insertTransaction(*connection, QStringLiteral("p1"), QStringLiteral("'2026-01-03 08:00'"));
    test::insertTransaction(*connection, QStringLiteral("p2"), QStringLiteral("'2026-01-04 08:00'"));
    test::insertTransaction(*connection, QStringLiteral("p3"), QStringLiteral("'2026-01-05 08:00'"));
    test::insertDocuments(*connection, QStringLiteral("p1"), 3);
    test::insertDocuments(*connection, QStringLiteral("p3"), 1);
    data->search(QDate(2026, 1, 1));
    ASSERT_EQ(data->recordCount(), 3);

    pg::Query& financiar = data->dsDocFinanciar();
    pg::Query& comercial = data->dsDocComercial();
    EXPECT_EQ(financiar.text(QStringLiteral("nr_doc")), QStringLiteral("F-p1"));
    EXPECT_EQ(financiar.value(QStringLiteral("da_nu_direct")).toBool(), true);
    EXPECT_EQ(comercial.text(QStringLiteral("nr_doc")), QStringLiteral("C-p1"));
    EXPECT_EQ(comercial.value(QStringLiteral("data_doc")).toDate(), QDate(2026, 1, 10));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("Articol 1"), QStringLiteral("Articol 2"),
                                    QStringLiteral("Articol 3")}));

    data->setCurrentTransaction(1); // no documents yet: null keys, no rows
    EXPECT_TRUE(financiar.isEmpty());
    EXPECT_TRUE(comercial.isEmpty());
    EXPECT_TRUE(comercial.isNull(QStringLiteral("nr_doc")));
    EXPECT_TRUE(lines().isEmpty());

    data->setCurrentTransaction(2);
    EXPECT_EQ(comercial.text(QStringLiteral("nr_doc")), QStringLiteral("C-p3"));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("Articol 1")});
    data->setCurrentTransaction(-1); // no focused row: the current transaction stays
    EXPECT_EQ(data->dsLogCheckout().currentRow(), 2);

    // Documents made for p2 on the server show after a refresh of the list, once p2 is current.
    test::insertDocuments(*connection, QStringLiteral("p2"), 2);
    data->setCurrentTransaction(1);
    EXPECT_TRUE(comercial.isEmpty());
    data->refreshList(); // the list goes back to its first row, and the documents follow it
    EXPECT_EQ(comercial.text(QStringLiteral("nr_doc")), QStringLiteral("C-p1"));
    data->setCurrentTransaction(1);
    EXPECT_EQ(financiar.text(QStringLiteral("nr_doc")), QStringLiteral("F-p2"));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("Articol 1"), QStringLiteral("Articol 2")}));
}

TEST_F(CheckoutData, AFailingDatasetStopsTheSearchThereAndLeavesTheLaterOnesAsTheyWere) {
    // The test changes its tables' columns, and a statement stopped by an error ends its session (the
    // next one starts on a fresh connection, without the session's own tables): a database of its own.
    test::ScratchCompanyDatabase company;
    pg::Connection own(company.settings());
    const auto connection = &own;
    const auto data = std::make_unique<CheckoutLogData>(own);
    test::insertTransaction(*connection, QStringLiteral("p1"), QStringLiteral("'2026-01-03 08:00'"));
    test::insertDocuments(*connection, QStringLiteral("p1"), 2);
    const auto searchError = [&] {
        return messageOf([&] { data->search(QDate(2026, 1, 1)); }).toStdString();
    };

    // The commercial document comes back with a field of an incompatible type.
    connection->execute("alter table doc alter column val_mon_tva type text");
    EXPECT_EQ(searchError(),
              "Campul val_mon_tva al interogarii dsDocComercial este de tipul PostgreSQL text, "
              "incompatibil cu tipul declarat double");
    EXPECT_TRUE(data->isListOpen());
    EXPECT_EQ(data->dsDocFinanciar().text(QStringLiteral("nr_doc")), QStringLiteral("F-p1"));
    EXPECT_FALSE(data->dsDocComercial().isOpen());
    EXPECT_FALSE(data->dsDocPozComercial().isOpen());

    // The list lacks a declared field: it keeps the rows it had and the details stay as they were.
    connection->execute("alter table doc alter column val_mon_tva type float8 using val_mon_tva::float8");
    test::insertTransaction(*connection, QStringLiteral("p2"), QStringLiteral("'2026-01-04 08:00'"));
    connection->execute("alter table log_checkout drop column udf_2");
    EXPECT_EQ(searchError(), "Campul udf_2 lipseste din rezultatul interogarii dsLogCheckout");
    EXPECT_EQ(data->recordCount(), 1);
    EXPECT_FALSE(data->dsDocComercial().isOpen());
    EXPECT_EQ(data->dsDocFinanciar().text(QStringLiteral("nr_doc")), QStringLiteral("F-p1"));
}
