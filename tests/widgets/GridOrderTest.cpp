// The grid's order and filter on texts in Romanian: the collation of the sort locale, letter case
// and diacritics ignored by the filter, several sort columns, stable ties.
#include "gridengine/GridView.h"
#include "tests/widgets/ViewRecords.h"
#include "widgets/grid/DataGrid.h"

#include <QCollator>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <tuple>

using namespace brindlo;
using grid::DisplayFormat;
using pg::FieldKind;
using test::recordsOf;

namespace {

// One text column "nume"; nullptr is a null.
struct Names {
    pg::ColumnTable table{{pg::memoField(QStringLiteral("nume"))}};
    grid::GridView view;

    Names(const std::vector<const char*>& names, const char* locale) {
        for (const char* name : names)
            name ? table.column(0).appendText(name) : table.column(0).appendNull();
        view.setSortLocale(QLocale(QString::fromLatin1(locale)));
        view.setColumns({{QStringLiteral("nume"), {}, 100, DisplayFormat::Text}});
        view.setTable(&table);
    }
};

const std::vector<const char*> kNames = {
    "Tudor",  "ţară", "Ana",   nullptr, "ăsta", "Âmbar", "Bogdan", "înger", "Ionel",
    "Șerban", "şase", "Sorin", "zori",  "ana",  "Țepeș", "",       "ȘASE",
};
//  0        1       2         3        4        5        6         7        8
//  9         10      11       12       13       14       15        16
// (9, 14 and 16 with the comma below, 1 and 10 with the cedilla)

} // namespace

TEST(GridOrder, RomanianTextSortsInTheLocalesCollationWithTiesInTableOrder) {
    struct Case {
        const char* locale;
        Qt::SortOrder order;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // a < ă < â < b, i < î, s < ș = ş, t < ț = ţ; letter case decides nothing, so "Ana" and "ana"
        // and "şase" and "ȘASE" keep the table's order; nulls first, then the empty text.
        {"ro_RO", Qt::AscendingOrder, {3, 15, 2, 13, 4, 5, 6, 8, 7, 11, 10, 16, 9, 0, 1, 14, 12}},
        {"ro_RO", Qt::DescendingOrder, {12, 14, 1, 0, 9, 10, 16, 11, 7, 8, 6, 5, 4, 2, 13, 15, 3}},
        // The C locale orders by code point: every letter with a diacritic after "z".
        {"C", Qt::AscendingOrder, {3, 15, 2, 13, 6, 8, 11, 0, 12, 5, 7, 4, 10, 1, 16, 9, 14}},
    };
    for (const Case& c : cases) {
        Names names(kNames, c.locale);
        names.view.setSort(0, c.order);
        EXPECT_EQ(recordsOf(names.view), c.expected) << c.locale << " " << c.order;
    }
}

TEST(GridOrder, EmptyAndNullColumnsSort) {
    const std::vector<std::pair<std::vector<const char*>, std::vector<int>>> cases = {
        {{}, {}},
        {{nullptr, nullptr}, {0, 1}},
        {{"", nullptr, ""}, {1, 0, 2}},
#ifdef _WIN32
        // Windows' collation (CompareStringEx, as Wine 8 has it) weighs a control character: after "".
        {{"\x01", "", "a"}, {1, 0, 2}}};
#else
        // ICU gives a control character no weight: "\x01" ranks with "", in the table's order.
        {{"\x01", "", "a"}, {0, 1, 2}}};
#endif
    for (const auto& [texts, expected] : cases) {
        Names names(texts, "ro_RO");
        names.view.setSort(0, Qt::AscendingOrder);
        EXPECT_EQ(recordsOf(names.view), expected) << texts.size();
        names.view.setGrouping({0});
        EXPECT_EQ(recordsOf(names.view), expected) << texts.size();
    }
}

TEST(GridOrder, GroupsGatherWhatTheCollationHoldsEqual) {
    Names names(kNames, "ro_RO");
    names.view.setGrouping({0});
    std::vector<std::pair<int, int>> groups; // first record, count
    names.view.forEachRow([&](const ui::DataGrid::ViewRow& r) {
        if (r.isGroup)
            groups.emplace_back(r.record, r.count);
    });
    const std::vector<std::pair<int, int>> expected = {{3, 1}, {15, 1}, {2, 2}, {4, 1},  {5, 1},
                                                       {6, 1}, {8, 1},  {7, 1}, {11, 1}, {10, 2},
                                                       {9, 1}, {0, 1},  {1, 1}, {14, 1}, {12, 1}};
    EXPECT_EQ(groups, expected);
}

TEST(GridOrder, FilterIgnoresDiacriticsAndLetterCase) {
    const std::vector<const char*> places = {"București", "sărbători", "BUCUREȘTI",   "Bucureşti",
                                             "Brașov",    nullptr,     "Târgu Mureș", "s\u0326ase"};
    struct Case {
        const char* filter;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"bucuresti", {0, 2, 3}}, // comma below, capitals, cedilla
        {"BUCUREȘTI", {0, 2, 3}}, // the typed diacritic is ignored as well
        {"sarbatori", {1}},
        {"SĂRBĂTORI", {1}},
        {"tirgu", {}},
        {"targu mures", {6}},
        {"sase", {7}}, // a decomposed letter: s and a combining comma below
        {"ș", {0, 1, 2, 3, 4, 6, 7}},
        {"a\u0306", {1, 4, 6, 7}}, // "ă" typed decomposed is "a"
    };
    for (const Case& c : cases) {
        Names names(places, "ro_RO");
        names.view.setFilterText(0, QString::fromUtf8(c.filter));
        EXPECT_EQ(recordsOf(names.view), c.expected) << c.filter;
    }
    // A letter whose folded form is longer, and bytes that are not UTF-8 (kept as they are).
    const std::vector<const char*> odd = {"x\u023Ay-long-enough", "ab\xC3", "\xC3(z", "\xE2\x82"};
    const std::pair<const char*, std::vector<int>> oddCases[] = {
        {"\u2C65Y-LONG", {0}}, {"b", {1}}, {"(z", {2}}, {"z", {2}}};
    for (const auto& [filter, expected] : oddCases) {
        Names names(odd, "ro_RO");
        names.view.setFilterText(0, QString::fromUtf8(filter));
        EXPECT_EQ(recordsOf(names.view), expected) << filter;
    }
    // Folding that lengthens a whole column: every text a byte longer per letter.
    {
        std::vector<const char*> longer(300, "\u023A\u023A\u023A\u023A\u023Ax");
        longer.push_back("\u2C65x");
        Names names(longer, "ro_RO");
        names.view.setFilterText(0, QString::fromUtf8("\u023A\u023A\u023A\u023A\u2C65X"));
        EXPECT_EQ(names.view.dataRowCount(), 300);
        EXPECT_EQ(names.view.record(299), 299);
    }
    // Typed letter by letter, each keystroke narrowing the last.
    Names names(places, "ro_RO");
    const std::pair<const char*, std::vector<int>> steps[] = {
        {"b", {0, 1, 2, 3, 4}}, {"bu", {0, 2, 3}},      {"bucuresti", {0, 2, 3}},
        {"bucurestii", {}},     {"bucureș", {0, 2, 3}},
    };
    for (const auto& [text, expected] : steps) {
        names.view.setFilterText(0, QString::fromUtf8(text));
        EXPECT_EQ(recordsOf(names.view), expected) << text;
    }
}

// Many rows over two filtered columns: the same rows pass whether a column's texts are folded as the
// filter tests them or folded whole first (a sort by code point folds an ASCII column with capitals).
TEST(GridOrder, FilterOnManyRowsAndTwoColumnsMatchesWhicheverWayTheTextsAreFolded) {
    const std::vector<const char*> towns = {"București", "BUCUREȘTI-Sud", "Brașov", "Cluj",
                                            "s\u0326ase-bucuresti"};
    const std::vector<const char*> codes = {"AB-1", "ab-2", "Xy-3"};
    constexpr int rows = 10'007;
    pg::ColumnTable table{{pg::memoField(QStringLiteral("oras")), pg::memoField(QStringLiteral("cod"))}};
    for (int i = 0; i < rows; ++i) {
        table.column(0).appendText(towns[static_cast<std::size_t>(i % 5)]);
        table.column(1).appendText(codes[static_cast<std::size_t>(i % 3)]);
    }
    for (const bool foldedWhole : {false, true}) {
        grid::GridView view;
        view.setSortLocale(QLocale::c());
        view.setColumns({{QStringLiteral("oras"), {}, 100, DisplayFormat::Text},
                         {QStringLiteral("cod"), {}, 100, DisplayFormat::Text}});
        view.setTable(&table);
        if (foldedWhole) {
            view.setSort(1, Qt::AscendingOrder);
            view.setSort(-1, Qt::AscendingOrder);
        }
        auto expect = [&](auto passes, const char* what) {
            std::vector<int> expected;
            for (int i = 0; i < rows; ++i)
                if (passes(i))
                    expected.push_back(i);
            EXPECT_EQ(recordsOf(view), expected) << what << (foldedWhole ? ", folded whole" : "");
        };
        view.setFilterText(0, QStringLiteral("b"));
        expect([](int i) { return i % 5 != 3; }, "b");
        view.setFilterText(0, QStringLiteral("bucu"));
        expect([](int i) { return i % 5 != 2 && i % 5 != 3; }, "bucu");
        view.setFilterText(1, QStringLiteral("AB"));
        expect([](int i) { return i % 5 != 2 && i % 5 != 3 && i % 3 != 2; }, "bucu, AB");
        view.setFilterText(0, QString::fromUtf8("Ș"));
        expect([](int i) { return i % 5 != 3 && i % 3 != 2; }, "ș, AB");
        view.setFilterText(0, {});
        view.setFilterText(1, QStringLiteral("b-2"));
        expect([](int i) { return i % 3 == 1; }, "b-2");
    }
}

TEST(GridOrder, SortOnSeveralColumnsKeepsTheTableOrderOfFullTies) {
    //   record  kind  amount
    //   0       B     2
    //   1       A     1
    //   2       B     null
    //   3       A     3
    //   4       A     2
    //   5       A     1
    pg::ColumnTable table{
        {pg::textField(QStringLiteral("kind"), 1), pg::fieldOf(QStringLiteral("amount"), FieldKind::Double)}};
    const std::pair<const char*, std::optional<double>> rows[] = {{"B", 2}, {"A", 1}, {"B", {}},
                                                                  {"A", 3}, {"A", 2}, {"A", 1}};
    for (const auto& [kind, amount] : rows) {
        table.column(0).appendText(kind);
        amount ? table.column(1).appendNumber(*amount) : table.column(1).appendNull();
    }
    grid::GridView view;
    view.setColumns({{QStringLiteral("kind"), {}, 40, DisplayFormat::Text},
                     {QStringLiteral("amount"), {}, 60, DisplayFormat::Amount}});
    view.setTable(&table);
    enum { Kind, Amount };
    using Keys = QList<grid::SortKey>;
    struct Case {
        const char* name;
        Keys keys;
        std::vector<int> expected;
        Keys kept;
    };
    const Case cases[] = {
        {"kind, then amount descending",
         {{Kind, Qt::AscendingOrder}, {Amount, Qt::DescendingOrder}},
         {3, 4, 1, 5, 0, 2},
         {{Kind, Qt::AscendingOrder}, {Amount, Qt::DescendingOrder}}},
        {"amount, then kind descending",
         {{Amount, Qt::AscendingOrder}, {Kind, Qt::DescendingOrder}},
         {2, 1, 5, 0, 4, 3},
         {{Amount, Qt::AscendingOrder}, {Kind, Qt::DescendingOrder}}},
        {"amount, then kind",
         {{Amount, Qt::AscendingOrder}, {Kind, Qt::AscendingOrder}},
         {2, 1, 5, 4, 0, 3},
         {{Amount, Qt::AscendingOrder}, {Kind, Qt::AscendingOrder}}},
        {"a column named twice counts once, unknown columns not at all",
         {{Kind, Qt::DescendingOrder}, {7, Qt::AscendingOrder}, {Kind, Qt::AscendingOrder}},
         {0, 2, 1, 3, 4, 5},
         {{Kind, Qt::DescendingOrder}}},
        {"no keys: the table's order", {}, {0, 1, 2, 3, 4, 5}, {}},
    };
    for (const Case& c : cases) {
        view.setSortKeys(c.keys);
        EXPECT_EQ(recordsOf(view), c.expected) << c.name;
        EXPECT_EQ(view.sortKeys(), c.kept) << c.name;
        EXPECT_EQ(view.sortColumn(), c.kept.isEmpty() ? -1 : c.kept.front().gridColumn) << c.name;
    }
    // Grouped by kind: the groups follow the kind's own direction among the keys, the rows inside
    // the other keys.
    view.setGrouping({Kind});
    view.setSortKeys({{Amount, Qt::DescendingOrder}, {Kind, Qt::DescendingOrder}});
    EXPECT_EQ(recordsOf(view), (std::vector<int>{0, 2, 3, 4, 1, 5}));
    view.setSort(-1, Qt::AscendingOrder);
    EXPECT_TRUE(view.sortKeys().isEmpty());
    EXPECT_EQ(recordsOf(view), (std::vector<int>{1, 3, 4, 5, 0, 2}));
}

TEST(GridOrder, ManyTextsSortAsTheCollatorComparesThem) {
    // Texts drawn from ASCII letters, digits and signs and from Romanian letters, in the collations
    // of several locales (Czech sorts "ch" as one letter after "h").
    const std::vector<std::string> pieces = {"a", "A", "b", "c", "h", "ch", "CH", "s", "t",
                                             "z", "0", "9", "-", " ", "_",  ".",  "ă", "â",
                                             "î", "Î", "ș", "ş", "Ș", "ț",  "ţ",  "é"};
    std::mt19937 random(7);
    for (const char* locale : {"ro_RO", "en_US", "cs_CZ", "de_DE"}) {
        pg::ColumnTable table({pg::memoField(QStringLiteral("t"))});
        std::vector<QString> texts;
        for (int i = 0; i < 3000; ++i) {
            std::string text;
            const int length = static_cast<int>(random() % 5);
            for (int k = 0; k < length; ++k)
                text += pieces[random() % pieces.size()];
            table.column(0).appendText(text);
            texts.push_back(QString::fromStdString(text));
        }
        grid::GridView view;
        view.setSortLocale(QLocale(QString::fromLatin1(locale)));
        view.setColumns({{QStringLiteral("t"), {}, 50, DisplayFormat::Text}});
        view.setTable(&table);
        view.setSort(0, Qt::AscendingOrder);
        QCollator collator{QLocale(QString::fromLatin1(locale))};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const std::vector<int> order = recordsOf(view);
        ASSERT_EQ(order.size(), texts.size());
        int wrong = 0;
        for (std::size_t i = 1; i < order.size(); ++i) {
            const QString& a = texts[static_cast<std::size_t>(order[i - 1])];
            const QString& b = texts[static_cast<std::size_t>(order[i])];
            const int c = a.isEmpty() || b.isEmpty() ? (a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1)
                                                     : collator.compare(a, b);
            if (c > 0 || (c == 0 && order[i - 1] > order[i])) {
                if (++wrong <= 5)
                    ADD_FAILURE() << locale << ": \"" << a.toStdString() << "\" (" << order[i - 1]
                                  << ") before \"" << b.toStdString() << "\" (" << order[i] << ")";
            }
        }
        EXPECT_EQ(wrong, 0) << locale;
    }
}

TEST(GridOrder, HeaderClicksBuildTheSort) {
    using Keys = QList<grid::SortKey>;
    constexpr auto Asc = Qt::AscendingOrder, Desc = Qt::DescendingOrder;
    struct Case {
        const char* name;
        Keys before;
        int column;
        Qt::KeyboardModifiers modifiers;
        Keys after;
    };
    const Case cases[] = {
        {"a click sorts by the column", {}, 2, {}, {{2, Asc}}},
        {"again turns it", {{2, Asc}}, 2, {}, {{2, Desc}}},
        {"and back", {{2, Desc}}, 2, {}, {{2, Asc}}},
        {"a click on another column replaces the sort", {{2, Desc}, {3, Asc}}, 1, {}, {{1, Asc}}},
        {"a click on one of several keeps it alone", {{2, Desc}, {3, Desc}}, 3, {}, {{3, Asc}}},
        {"Shift adds at the end", {{2, Desc}}, 0, Qt::ShiftModifier, {{2, Desc}, {0, Asc}}},
        {"Shift on a sorted column turns it in place",
         {{2, Desc}, {0, Asc}},
         2,
         Qt::ShiftModifier,
         {{2, Asc}, {0, Asc}}},
        {"Ctrl takes the column out",
         {{2, Desc}, {0, Asc}, {4, Asc}},
         0,
         Qt::ControlModifier,
         {{2, Desc}, {4, Asc}}},
        {"Ctrl on an unsorted column changes nothing", {{2, Desc}}, 1, Qt::ControlModifier, {{2, Desc}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid::sortKeysAfterClick(c.before, c.column, c.modifiers), c.after) << c.name;
}

TEST(GridOrder, ShiftClickOnAHeaderAddsTheColumnToTheSort) {
    pg::ColumnTable table{{pg::textField(QStringLiteral("kind"), 1), pg::memoField(QStringLiteral("nume"))}};
    const std::pair<const char*, const char*> rows[] = {{"B", "ţară"}, {"A", "Șa"}, {"B", "sa"}, {"A", "ta"}};
    for (const auto& [kind, name] : rows) {
        table.column(0).appendText(kind);
        table.column(1).appendText(name);
    }
    ui::DataGrid grid;
    grid.setSortLocale(QLocale(QStringLiteral("ro_RO")));
    grid.setColumns({{QStringLiteral("kind"), {}, 60, DisplayFormat::Text},
                     {QStringLiteral("nume"), {}, 80, DisplayFormat::Text}});
    grid.setTable(&table);
    grid.resize(400, 300);
    grid.show();
    QHeaderView* header = grid.tableView()->horizontalHeader();
    auto click = [&](int column, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers,
                          QPoint(header->sectionViewportPosition(column) + 10, 5));
    };
    auto records = [&] {
        std::vector<int> out;
        grid.forEachViewRow([&](const ui::DataGrid::ViewRow& r) { out.push_back(r.record); });
        return out;
    };
    click(0, {});
    click(1, Qt::ShiftModifier);
    EXPECT_EQ(grid.sortKeys(), (QList<grid::SortKey>{{0, Qt::AscendingOrder}, {1, Qt::AscendingOrder}}));
    EXPECT_EQ(records(), (std::vector<int>{1, 3, 2, 0})); // A: Șa, ta; B: sa, ţară
    click(1, Qt::ShiftModifier);
    EXPECT_EQ(records(), (std::vector<int>{3, 1, 0, 2}));
    click(0, Qt::ControlModifier);
    EXPECT_EQ(grid.sortKeys(), (QList<grid::SortKey>{{1, Qt::DescendingOrder}}));
    EXPECT_EQ(grid.sortColumn(), 1);
    EXPECT_EQ(records(), (std::vector<int>{0, 3, 1, 2}));
}

// A reload worked out on a copy of the view over a table about to replace the one shown (as a worker
// thread does) gives the view a plain reload gives, and is refused once the view's settings change.
TEST(GridOrder, PreparedReloadGivesThePlainReloadsView) {
    const auto table = [](const std::vector<std::pair<const char*, const char*>>& rows) {
        pg::ColumnTable t{{pg::memoField(QStringLiteral("grup")), pg::memoField(QStringLiteral("nume"))}};
        for (const auto& [group, name] : rows) {
            t.column(0).appendText(group);
            name ? t.column(1).appendText(name) : t.column(1).appendNull();
        }
        return t;
    };
    const std::vector<std::pair<const char*, const char*>> before = {
        {"Ţară", "Ana"}, {"Bani", "ana"}, {"Ţară", "Ștefan"}, {"Bani", "Sorin"}, {"Cost", "Ion"}};
    const std::vector<std::pair<const char*, const char*>> after = {
        {"Cost", "ion"},  {"Bani", "Ștefan"}, {"ţară", "Sorin"}, {"Alt", nullptr},
        {"Bani", "Anca"}, {"Ţară", "Ana"},    {"Cost", "Tudor"}, {"Bani", "Sanda"}};
    const auto shown = [](const grid::GridView& view) {
        std::vector<std::tuple<bool, int, int, int, bool>> rows;
        for (int i = 0; i < view.size(); ++i) {
            const ui::DataGrid::ViewRow r = view.row(i);
            rows.emplace_back(r.isGroup, r.level, r.record, r.count, view.isExpanded(i));
        }
        return rows;
    };
    const auto setUp = [](grid::GridView& view, const pg::ColumnTable& t) {
        view.setSortLocale(QLocale(QStringLiteral("ro_RO")));
        view.setColumns({{QStringLiteral("grup"), {}, 100, DisplayFormat::Text},
                         {QStringLiteral("nume"), {}, 100, DisplayFormat::Text}});
        view.setTable(&t);
        view.setGrouping({0});
        view.setSort(1, Qt::DescendingOrder);
        view.setFilterText(1, QStringLiteral("n"));
        for (int i = 0; i < view.size(); ++i)
            if (view.isGroup(i) && view.row(i).record == 2) // the group "Ţară" open
                view.setExpanded(i, true);
    };

    pg::ColumnTable plainTable = table(before);
    grid::GridView plain;
    setUp(plain, plainTable);
    plainTable = table(after);
    plain.reload();
    ASSERT_GT(plain.size(), 3);

    pg::ColumnTable current = table(before);
    grid::GridView view;
    setUp(view, current);
    std::unique_ptr<grid::GridView> prepared = view.prepareReload();
    pg::ColumnTable next = table(after);
    prepared->buildOver(&next);
    EXPECT_FALSE(view.adoptReload(*prepared)) << "built over a table the view does not read";
    std::swap(current, next); // the new rows put in place
    EXPECT_TRUE(view.adoptReload(*prepared));
    EXPECT_EQ(shown(view), shown(plain));
    EXPECT_EQ(recordsOf(view), recordsOf(plain));
    view.setFilterText(1, QString()); // the caches taken over serve the changes after it
    plain.setFilterText(1, QString());
    EXPECT_EQ(shown(view), shown(plain));

    // Changed since the copy was made: refused, the view as it was.
    view.setFilterText(1, QStringLiteral("n"));
    const auto kept = shown(view);
    std::unique_ptr<grid::GridView> stale = view.prepareReload();
    stale->buildOver(&current);
    view.setExpanded(0, !view.isExpanded(0));
    const auto toggled = shown(view);
    EXPECT_FALSE(view.adoptReload(*stale));
    EXPECT_EQ(shown(view), toggled);
    EXPECT_NE(kept, toggled);
}
