// The texts the grid and Qt's dialogs draw themselves: Romanian under ro_RO, English under C.
#include "widgets/Translations.h"

#include "widgets/grid/DataGrid.h"
#include "widgets/grid/HeaderMenu.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// Holds each translatable text read back from one build of the widgets, so the Romanian and C runs
// can be compared field by field.
struct Texts {
    QString record, first, last, expandAll, collapseAll, clearFilter, filterBox, filterHint, yes, no;
    QString ok, cancel, open, save, sortAscending, resetLayout;
};

// The texts of a grid showing two rows (one of them a boolean true) with a filter typed in, and of a
// message box's and a button box's buttons.
Texts textsShown() {
    // A memo column "nume" and a boolean column "activ", filled with two rows: Ana with 1 and
    // Bogdan with 0.
    pg::ColumnTable table{{pg::memoField(QStringLiteral("nume")),
                           pg::fieldOf(QStringLiteral("activ"), pg::FieldKind::Boolean)}};
    table.column(0).appendText("Ana");
    table.column(1).appendInteger(1);
    table.column(0).appendText("Bogdan");
    table.column(1).appendInteger(0);
    ui::DataGrid grid;
    // The second grid column has no caption, so the filter box names it by its field, "activ",
    // while the first column shows its caption "Nume".
    grid.setColumns({{QStringLiteral("nume"), QStringLiteral("Nume"), 80, grid::DisplayFormat::Text},
                     {QStringLiteral("activ"), {}, 60, grid::DisplayFormat::Text}});
    grid.setTable(&table);
    Texts t;
    // Read right after setTable, when reload has focused the first of the two rows, hence record 1
    // of 2.
    t.record = grid.recordInfo();
    t.first = grid.findChild<QToolButton*>(QStringLiteral("first"))->toolTip();
    t.last = grid.findChild<QToolButton*>(QStringLiteral("last"))->toolTip();
    t.expandAll = grid.findChild<QToolButton*>(QStringLiteral("expandAll"))->text();
    t.collapseAll = grid.findChild<QToolButton*>(QStringLiteral("collapseAll"))->text();
    t.clearFilter = grid.findChild<QToolButton*>(QStringLiteral("clearFilters"))->toolTip();
    // Filters on both columns make the filter box join two conditions.
    grid.setFilterText(0, QStringLiteral("a"));
    grid.setFilterText(1, QStringLiteral("d"));
    t.filterBox = grid.findChild<QWidget*>(QStringLiteral("filterBox"))->findChild<QLabel*>()->text();
    t.filterHint = grid.findChild<QWidget*>(QStringLiteral("filter0"))->toolTip();
    // Row 0 holds 1 and row 1 holds 0, so `yes` and `no` are the boolean's true and false texts
    // under default regional settings.
    t.yes = grid::displayText(table.column(1), 0, grid::DisplayFormat::Text, platform::RegionalSettings());
    t.no = grid::displayText(table.column(1), 1, grid::DisplayFormat::Text, platform::RegionalSettings());
    // The header menu of grid column 0; its actions are found by object name, which does not
    // change with the language.
    const auto menu = grid.headerMenu(0);
    t.sortAscending = menu->findChild<QAction*>(QStringLiteral("sortAscending"))->text();
    t.resetLayout = menu->findChild<QAction*>(QStringLiteral("resetLayout"))->text();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Brindlo"), QStringLiteral("x"), QMessageBox::Ok);
    t.ok = box.button(QMessageBox::Ok)->text();
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open | QDialogButtonBox::Save);
    t.cancel = buttons.button(QDialogButtonBox::Cancel)->text();
    t.open = buttons.button(QDialogButtonBox::Open)->text();
    t.save = buttons.button(QDialogButtonBox::Save)->text();
    return t;
}

} // namespace

TEST(Translations, RomanianUnderRoRoAndEnglishUnderC) {
    // The test expects installTranslations to return true for ro_RO; the texts are then read from
    // freshly built widgets.
    ASSERT_TRUE(ui::installTranslations(QLocale(QStringLiteral("ro_RO"))));
    const Texts ro = textsShown();
    EXPECT_EQ(ro.record, QString::fromUtf8("Inregistrarea 1 din 2"));
    EXPECT_EQ(ro.first, QString::fromUtf8("Prima inregistrare"));
    EXPECT_EQ(ro.last, QString::fromUtf8("Ultima inregistrare"));
    EXPECT_EQ(ro.expandAll, QString::fromUtf8("Extinde tot"));
    EXPECT_EQ(ro.collapseAll, QString::fromUtf8("Restrange tot"));
    EXPECT_EQ(ro.clearFilter, QString::fromUtf8("Sterge filtrul"));
    EXPECT_EQ(ro.filterBox, QString::fromUtf8("Nume contine \"a\" si activ contine \"d\""));
    EXPECT_TRUE(ro.filterHint.startsWith(QString::fromUtf8("Scrieti aici"))) << ro.filterHint.toStdString();
    EXPECT_EQ(ro.yes, QString::fromUtf8("Adevarat"));
    EXPECT_EQ(ro.no, QString::fromUtf8("Fals"));
    EXPECT_EQ(ro.sortAscending, QString::fromUtf8("Sortare crescatoare"));
    EXPECT_EQ(ro.resetLayout, QString::fromUtf8("Aranjamentul initial"));
    // The OK button reads the same in both languages.
    EXPECT_EQ(ro.ok, QStringLiteral("OK"));
    EXPECT_EQ(ro.cancel, QString::fromUtf8("Anuleaza"));
    EXPECT_EQ(ro.open, QString::fromUtf8("Deschide"));
    EXPECT_EQ(ro.save, QString::fromUtf8("Salveaza"));

    // The long commands' progress and questions, which the program writes outside the grid.
    EXPECT_EQ(QCoreApplication::translate("QObject", "%1 rows read").arg(QStringLiteral("4.096")),
              QStringLiteral("4.096 randuri citite"));
    // These lookups use the same context and source text as the code that writes these messages;
    // with any other context no translation would be found.
    EXPECT_EQ(QCoreApplication::translate("QObject", "The file %1 exists already. Replace it?"),
              QStringLiteral("Fisierul %1 exista deja. Il inlocuiti?"));
    // Here the context is the fully qualified class name.
    EXPECT_EQ(QCoreApplication::translate("brindlo::ui::ProgressDialog", "Elapsed time: %1"),
              QStringLiteral("Timp scurs: %1"));

    // Under the C locale the test expects false, and the rebuilt widgets then show the English
    // source texts.
    EXPECT_FALSE(ui::installTranslations(QLocale::c()));
    const Texts c = textsShown();
    EXPECT_EQ(c.record, QStringLiteral("Record 1 of 2"));
    EXPECT_EQ(c.first, QStringLiteral("First record"));
    EXPECT_EQ(c.expandAll, QStringLiteral("Expand all"));
    EXPECT_EQ(c.clearFilter, QStringLiteral("Clear the filter"));
    // The English form quotes the values with single quotes and joins the conditions with "and";
    // the Romanian form uses double quotes and "si".
    EXPECT_EQ(c.filterBox, QStringLiteral("Nume contains 'a' and activ contains 'd'"));
    EXPECT_EQ(c.yes, QStringLiteral("True"));
    EXPECT_EQ(c.no, QStringLiteral("False"));
    EXPECT_EQ(c.sortAscending, QStringLiteral("Sort Ascending"));
    EXPECT_EQ(c.cancel, QStringLiteral("Cancel"));
    EXPECT_EQ(c.save, QStringLiteral("Save"));
}
