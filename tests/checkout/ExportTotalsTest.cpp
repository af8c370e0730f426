// The export of a grid with a footer: the totals under the rows and the sums on the group rows, as
// typed numbers in the amount format, read back with openpyxl.
#include "checkout/TransactionWorkbook.h"
#include "checkout/TransactionGrid.h"

#include "pg/ColumnTable.h"
#include "tests/checkout/OpenpyxlReader.h"
#include "widgets/grid/DataGrid.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace brindlo;
using ui::DisplayFormat;

namespace {

const platform::RegionalSettings kRomanian = platform::regionalSettingsForLocale("ro_RO");

const QString kText = QStringLiteral("|General");
const QString kAmount = QStringLiteral("|#,###0.00#########");
const QString kCount = QStringLiteral("|#,##0");

class ExportTotals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        struct Row {
            const char* action;
            const char* currency;
            std::optional<double> amount;
        };
        std::vector<Row> rows = {{"Capture", "EUR", 1234.56}, {"Refund", "RON", -20.5}};
        for (int i = 0; i < 9; ++i)
            rows.push_back({"Capture", "EUR", 0.1}); // nine tenths: 0.9 exactly, not 0.8999999999999999
        rows.push_back({"Payout", nullptr, 3});
        rows.push_back({"Payout", "USD", std::nullopt});
        rows.push_back({"Capture", "RON", 100});
        for (const Row& r : rows) {
            m_table.column(0).appendText(r.action);
            r.currency ? m_table.column(1).appendText(r.currency) : m_table.column(1).appendNull();
            r.amount ? m_table.column(2).appendNumber(*r.amount) : m_table.column(2).appendNull();
        }
        m_grid.setColumns({{QStringLiteral("action_type"), {}, 100, DisplayFormat::Text},
                           {QStringLiteral("holding_currency"), {}, 64, DisplayFormat::Text},
                           {QStringLiteral("holding_currency_amount"), {}, 117, DisplayFormat::Amount}});
        m_grid.setGroupByBoxVisible(true);
        m_grid.setRegionalSettings(kRomanian);
        m_grid.setFooterSums(QStringLiteral("holding_currency_amount"), QStringLiteral("holding_currency"));
        m_grid.setTable(&m_table);
    }

    // The sheet's rows as openpyxl reads them (outline level, then the cells); empty without openpyxl.
    QStringList exported() {
        const QString file = m_dir.filePath(QStringLiteral("export.xlsx"));
        checkout::writeGridWorkbook(m_grid.snapshot(), file, kRomanian);
        const QStringList lines = test::readWithOpenpyxl(file);
        return lines.mid(4); // after the frozen cell, the filter, the outline setting and the widths
    }
    static QString line(const QStringList& cells) { return cells.join(u'\t'); }

    QTemporaryDir m_dir;
    pg::ColumnTable m_table{{pg::memoField(QStringLiteral("action_type")),
                             pg::memoField(QStringLiteral("holding_currency")),
                             pg::fieldOf(QStringLiteral("holding_currency_amount"), pg::FieldKind::Double)}};
    ui::DataGrid m_grid;
};

} // namespace

TEST_F(ExportTotals, FooterTotalsStandUnderTheRowsAsTypedNumbers) {
    const QStringList rows = exported();
    if (rows.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
    // The caption row, 14 transactions, an empty row, then the count and one sum per currency with an
    // amount, in the order of the currencies and the one without last; USD has none.
    ASSERT_EQ(rows.size(), 1 + 14 + 1 + 4) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows[15], QStringLiteral("0"));
    EXPECT_EQ(rows[16], line({QStringLiteral("0"),
                              {},
                              QStringLiteral("str:Numar tranzactii") + kText,
                              QStringLiteral("int:14") + kCount}));
    EXPECT_EQ(rows[17], line({QStringLiteral("0"),
                              {},
                              QStringLiteral("str:Total EUR") + kText,
                              QStringLiteral("float:1235.46") + kAmount}));
    EXPECT_EQ(rows[18], line({QStringLiteral("0"),
                              {},
                              QStringLiteral("str:Total RON") + kText,
                              QStringLiteral("float:79.5") + kAmount}));
    EXPECT_EQ(rows[19], line({QStringLiteral("0"),
                              {},
                              QStringLiteral("str:Total fara moneda") + kText,
                              QStringLiteral("int:3") + kAmount}));

    // After a filter: the totals of the rows that pass.
    m_grid.setFilterText(0, QStringLiteral("refund"));
    const QStringList filtered = exported();
    ASSERT_EQ(filtered.size(), 1 + 1 + 1 + 2) << filtered.join(u'\n').toStdString();
    EXPECT_EQ(filtered[3], line({QStringLiteral("0"),
                                 {},
                                 QStringLiteral("str:Numar tranzactii") + kText,
                                 QStringLiteral("int:1") + kCount}));
    EXPECT_EQ(filtered[4], line({QStringLiteral("0"),
                                 {},
                                 QStringLiteral("str:Total RON") + kText,
                                 QStringLiteral("float:-20.5") + kAmount}));

    // The footer switched off: nothing under the rows.
    m_grid.setFooterVisible(false);
    EXPECT_EQ(exported().size(), 2);
}

TEST_F(ExportTotals, GroupRowsCarryTheirSums) {
    m_grid.setGrouping({0}); // by action_type
    const QStringList rows = exported();
    if (rows.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
    QStringList groups;
    for (const QString& row : rows)
        if (row.startsWith(QStringLiteral("0\tstr:action_type")))
            groups << row;
    // The grouped column is not written: the captions stand over the currencies, the sums under the
    // amounts. Capture holds two currencies: their sums follow its caption as text.
    EXPECT_EQ(
        groups,
        (QStringList{line({QStringLiteral("0"),
                           QStringLiteral("str:action_type : Capture (11) \u2014 EUR 1.235,46 \u00b7 RON "
                                          "100,00") +
                               kText}),
                     line({QStringLiteral("0"), QStringLiteral("str:action_type : Payout (2)") + kText,
                           QStringLiteral("int:3") + kAmount}),
                     line({QStringLiteral("0"), QStringLiteral("str:action_type : Refund (1)") + kText,
                           QStringLiteral("float:-20.5") + kAmount})}))
        << rows.join(u'\n').toStdString();

    // By holding_currency: each group of one currency; the one without a currency and USD (no amount).
    m_grid.setGrouping({1});
    QStringList byCurrency;
    for (const QString& row : exported())
        if (row.startsWith(QStringLiteral("0\tstr:holding_currency")))
            byCurrency << row.split(u'\t').mid(2).join(u'\t');
    EXPECT_EQ(byCurrency,
              (QStringList{QStringLiteral("int:3") + kAmount, QStringLiteral("float:1235.46") + kAmount,
                           QStringLiteral("float:79.5") + kAmount, QString()}));
}

TEST_F(ExportTotals, TransactionGridSumsTheHoldingAmountPerCurrency) {
    ui::DataGrid grid;
    grid.setDesign(checkout::transactionGridDesign());
    grid.setRegionalSettings(kRomanian);
    grid.setTable(&m_table);
    EXPECT_EQ(grid.footerText(),
              QStringLiteral("Records: 14    EUR 1.235,46 \u00b7 RON 79,50 \u00b7 (no currency) 3,00"));
    const QString file = m_dir.filePath(QStringLiteral("transactions.xlsx"));
    checkout::writeGridWorkbook(grid.snapshot(), file, kRomanian);
    const QStringList lines = test::readWithOpenpyxl(file);
    if (lines.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
    // holding_currency_amount is the 7th column (G): the captions in F.
    EXPECT_EQ(lines.value(4 + 16).section(u'\t', 6),
              line({QStringLiteral("str:Numar tranzactii") + kText, QStringLiteral("int:14") + kCount}));
    EXPECT_EQ(lines.value(4 + 17).section(u'\t', 6),
              line({QStringLiteral("str:Total EUR") + kText, QStringLiteral("float:1235.46") + kAmount}));

    // Grouped by action_type: a group of one currency has it under holding_currency (now E) and its
    // sum under holding_currency_amount (F).
    grid.setGrouping({2});
    checkout::writeGridWorkbook(grid.snapshot(), file, kRomanian);
    QStringList refund;
    for (const QString& row : test::readWithOpenpyxl(file))
        if (row.startsWith(QStringLiteral("0\tstr:action_type : Refund")))
            refund << row.split(u'\t').mid(2).join(u'\t');
    EXPECT_EQ(refund, QStringList{QStringLiteral("\t\t\tstr:RON") + kText + u'\t' +
                                  QStringLiteral("float:-20.5") + kAmount});
}
