// Choosing the file and loading it into a spreadsheet content, with the restore after a failed load.
#include "sheetimport/SheetImport.h"
#include "WrittenWorkbook.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

using namespace brindlo::sheet;

namespace {

// Runs chooseWorkbookFile with a chooser that hands back the given answer. It returns the
// SheetImportError message when the choice is refused and nullopt when it is accepted. On
// acceptance it also checks that the path comes back unchanged.
std::optional<std::string> choiceFailure(std::optional<std::string> answer) {
    try {
        const std::string path = chooseWorkbookFile([&] { return answer; });
        EXPECT_EQ(path, *answer);
        return std::nullopt;
    } catch (const SheetImportError& e) {
        return std::string(e.what());
    }
}

TEST(ChooseWorkbookFile, CancelAndExtensionRule) {
    const std::string wrong = "Extensia fisier trebuie sa fie \"xlsx\"";
    const struct {
        const char* path;
        std::optional<std::string> failure;
    } cases[] = {
        {"/home/ana/report.xlsx", std::nullopt},
        {"C:\\Rapoarte\\REPORT.XLSX", std::nullopt},
        {"report.Xlsx", std::nullopt},
        {"/data/a.b.c.xlsx", std::nullopt},
        {"report.xls", wrong},
        {"report.xlsm", wrong},
        {"report.csv", wrong},
        {"report", wrong},
        {"/data/folder.xlsx/report", wrong}, // the dot lies in a folder name
        {"C:\\folder.xlsx\\report", wrong},
        {"report.xlsx.bak", wrong},
        {"report.xlsx ", wrong},
        {"", wrong},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choiceFailure(std::string(c.path)), c.failure) << c.path;
    EXPECT_EQ(choiceFailure(std::nullopt), "Nu s-a ales nici un fisier...");
}

class LoadWorkbook : public ::testing::Test {
protected:
    // Prepares three paths in the temporary directory: a real workbook whose only sheet "Data"
    // holds one string, a text file that merely has the .xlsx name, and a path that is never
    // created. close() must run before the file is read, because the workbook is only written
    // then.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        good = m_dir.filePath(QStringLiteral("good.xlsx")).toStdString();
        test::WrittenWorkbook w(good);
        worksheet_write_string(w.addSheet("Data"), 0, 0, "loaded", nullptr);
        w.close();
        notAWorkbook = m_dir.filePath(QStringLiteral("notes.xlsx")).toStdString();
        std::ofstream(notAWorkbook) << "just some text, not a workbook";
        missing = m_dir.filePath(QStringLiteral("missing.xlsx")).toStdString();
    }

    // The paths are public so each test can pass them to loadWorkbook. They stay valid only while
    // m_dir lives, since QTemporaryDir removes the directory when the fixture is destroyed.
    std::string good, notAWorkbook, missing;

private:
    QTemporaryDir m_dir;
};

TEST_F(LoadWorkbook, ReplacesTheContent) {
    SpreadsheetContent control;
    int changes = 0;
    // A successful load must call the change callback at least once.
    control.setOnChanged([&] { ++changes; });
    loadWorkbook(control, good, false);
    ASSERT_FALSE(control.isEmpty());
    EXPECT_EQ(control.workbook()->active().name, "Data");
    EXPECT_GE(changes, 1);
}

// Each bad path is tried with both clearFirst values and must raise a std::runtime_error. With
// false, the content must still hold the very same workbook pointer it had before; with true, it
// must end up empty.
TEST_F(LoadWorkbook, FailedLoadLeavesThePreviousWorkbookOrNothing) {
    for (const std::string* path : {&notAWorkbook, &missing}) {
        for (bool clearFirst : {false, true}) {
            SpreadsheetContent control;
            loadWorkbook(control, good, false);
            const auto previous = control.workbook();
            EXPECT_THROW(loadWorkbook(control, *path, clearFirst), std::runtime_error) << *path;
            if (clearFirst)
                EXPECT_TRUE(control.isEmpty()) << *path;
            else
                EXPECT_EQ(control.workbook(), previous) << *path;
        }
    }
}

// A file that is not a workbook must surface as UnsupportedFormat with its fixed message, not as a
// read error.
TEST_F(LoadWorkbook, ContentNoReaderAcceptsIsUnsupported) {
    SpreadsheetContent control;
    try {
        loadWorkbook(control, notAWorkbook, true);
        FAIL() << "loaded";
    } catch (const UnsupportedFormat& e) {
        EXPECT_STREQ(e.what(), "Unsupported document format");
    }
}

} // namespace
