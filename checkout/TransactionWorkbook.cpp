#include "checkout/TransactionWorkbook.h"

#include "gridengine/DisplayText.h"
#include "gridengine/ViewSnapshot.h"
#include "platform/AppDataFolders.h"
#include "platform/NumericLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRandomGenerator>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace brindlo::checkout {

using ui::DisplayFormat;
using ui::ViewSnapshot;

QString proposedExportFileName(const QDate& today, const platform::RegionalSettings& settings) {
    const QString date = today.toString(QString::fromStdString(settings.shortDateFormat));
    return platform::joinFolderAndFile(platform::publicAppDataFolder(),
                                       QStringLiteral("Export_tranzactii_Checkout_") + date +
                                           QStringLiteral(".xlsx"));
}

QString exportTargetPath(const QString& chosenName, PathSyntax syntax) {
    QString path = chosenName;
    if (syntax == PathSyntax::Windows)
        path.replace(u'/', u'\\');
    const qsizetype nameStart = syntax == PathSyntax::Windows
                                    ? std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':')) + 1
                                    : path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot >= nameStart)
        path.truncate(dot);
    return path + QStringLiteral(".xlsx");
}

namespace {

[[noreturn]] void failToCreate(const QString& target, const QString& reason) {
    throw ExportError(
        QStringLiteral("Cannot create the file \"%1\": %2").arg(QDir::toNativeSeparators(target), reason));
}

std::filesystem::path fsPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(path.toStdString());
#endif
}

// An empty file created beside the target under a name of its own; it replaces the target when the
// caller commits it and is removed otherwise.
class SiblingFile {
public:
    explicit SiblingFile(const QString& target) : m_target(target) {
        for (int attempt = 0;; ++attempt) {
            m_path = target + QStringLiteral(".~") +
                     QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')) +
                     QStringLiteral(".tmp");
            QFile file(m_path);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return;
            // Another file of that name: try another; any other failure is the target's.
            if (!QFile::exists(m_path) || attempt == 8)
                failToCreate(m_target, file.errorString());
        }
    }
    ~SiblingFile() {
        if (!m_committed)
            QFile::remove(m_path);
    }
    SiblingFile(const SiblingFile&) = delete;
    SiblingFile& operator=(const SiblingFile&) = delete;

    const QString& path() const { return m_path; }

    void replaceTarget() {
        std::error_code error;
        std::filesystem::rename(fsPath(m_path), fsPath(m_target), error);
        if (error)
            failToCreate(m_target, QString::fromLocal8Bit(error.message()));
        m_committed = true;
    }

private:
    QString m_target;
    QString m_path;
    bool m_committed = false;
};

// Serial day numbers of the workbook: days since 30 December 1899, the fraction the time of day.
// Before 1 March 1900 spreadsheet programs count a 29 February 1900 that never was, and years after
// 9999 they cannot show: such values are written as their display text.
constexpr std::int64_t kSerialEpochJulianDay = 2'415'019; // 30 December 1899
constexpr double kUnixEpochSerial = 25'569;               // 1 January 1970
constexpr double kFirstSafeSerial = 61;                   // 1 March 1900
constexpr double kEndSerial = 2'958'466;                  // 1 January 10000
constexpr double kMicrosPerDay = 86'400'000'000.0;

constexpr lxw_row_t kSheetRows = 1'048'576;
constexpr lxw_col_t kSheetColumns = 16'384;
constexpr std::size_t kCellCharacters = 32'767;
constexpr int kOutlineLevels = 7;

constexpr const char* kAmountFormat = "#,###0.00#########";
constexpr const char* kCountFormat = "#,##0";
constexpr const char* kDateTimeFormat = "yyyy-mm-dd hh:mm:ss";
constexpr int kShortDateFormatIndex = 14; // built in: the reader's short date format

// The first `limit` characters of UTF-8 text.
std::string_view firstCharacters(std::string_view utf8, std::size_t limit) {
    if (utf8.size() <= limit)
        return utf8;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && characters++ == limit)
            return utf8.substr(0, i);
    return utf8;
}

class SheetWriter {
public:
    SheetWriter(lxw_workbook* workbook, const ViewSnapshot& view, const platform::RegionalSettings& settings)
        : m_view(view), m_settings(settings), m_sheet(workbook_add_worksheet(workbook, "Tranzactii")),
          m_columns(view.columns) {
        if (!m_sheet)
            throw ExportError(QStringLiteral("Foaia de calcul nu poate fi creata"));
        if (static_cast<std::size_t>(m_columns.size()) > kSheetColumns)
            throw ExportError(QStringLiteral("Tabelul are mai multe coloane decat incap intr-o foaie Excel"));
        m_bold = workbook_add_format(workbook);
        format_set_bold(m_bold);
        m_dateTime = workbook_add_format(workbook);
        format_set_num_format(m_dateTime, kDateTimeFormat);
        m_shortDate = workbook_add_format(workbook);
        format_set_num_format_index(m_shortDate, kShortDateFormatIndex);
        m_amount = workbook_add_format(workbook);
        format_set_num_format(m_amount, kAmountFormat);
        for (const ViewSnapshot::Column& column : m_columns)
            m_plans.push_back(planOf(column));
        if (view.footerShown || view.hasSums) {
            m_amountBold = workbook_add_format(workbook);
            format_set_bold(m_amountBold);
            format_set_num_format(m_amountBold, kAmountFormat);
            m_countBold = workbook_add_format(workbook);
            format_set_bold(m_countBold);
            format_set_num_format(m_countBold, kCountFormat);
            m_amountColumn = view.columnOf(view.amountField);
            m_currencyColumn = view.columnOf(view.currencyField);
        }
    }

    void write(const std::function<void(std::size_t)>& onRows) {
        writeHeader();
        m_view.forEachRow([&](const ui::ViewRow& row, const ViewSnapshot::Group* group) {
            writeRow(row, group);
            if (onRows && (m_row & 0xFFF) == 0)
                onRows(m_row - 1);
        });
        if (!m_columns.isEmpty())
            check(
                worksheet_autofilter(m_sheet, 0, 0, m_row - 1, static_cast<lxw_col_t>(m_columns.size() - 1)));
        if (m_view.footerShown && !m_columns.isEmpty())
            writeTotals();
    }

    std::size_t rowsWritten() const { return m_row > 0 ? m_row - 1 : 0; }

    // libxlsxwriter keeps the rows in a temporary file and, when the workbook is closed, copies them
    // into a second one, without checking either write: on a full disk it would give a workbook cut
    // short and report success. So the first file is checked here and the room for the copy before
    // the workbook is closed. Returns the system's reason, empty when all is well.
    QString rowStorageProblem(const QString& tempFolder) const {
        FILE* rows = m_sheet->optimize_tmpfile;
        if (!rows)
            return {};
        errno = 0;
        if (std::fflush(rows) != 0 || std::ferror(rows))
            return QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        const long size = std::ftell(rows);
        std::error_code error;
        const std::filesystem::space_info space = std::filesystem::space(fsPath(tempFolder), error);
        constexpr std::uintmax_t kMargin = 16u << 20;
        if (!error && size > 0 && space.available < static_cast<std::uintmax_t>(size) + kMargin)
            return QString::fromLocal8Bit(std::strerror(ENOSPC));
        return {};
    }

private:
    enum class CellKind { Missing, Text, Number, Boolean, Date, DateTime };
    struct ColumnPlan {
        const pg::Column* data;
        CellKind kind;
        lxw_format* format; // of typed cells
    };

    ColumnPlan planOf(const ViewSnapshot::Column& column) const {
        if (!column.data) // a column whose field the table lacks: blank, as in the grid
            return {nullptr, CellKind::Missing, nullptr};
        switch (column.data->kind()) {
        case pg::FieldKind::Double:
        case pg::FieldKind::Integer:
            return {column.data, CellKind::Number,
                    column.format == DisplayFormat::Amount ? m_amount : nullptr};
        case pg::FieldKind::Boolean:
            return {column.data, CellKind::Boolean, nullptr};
        case pg::FieldKind::Date:
            return {column.data, CellKind::Date,
                    column.format == DisplayFormat::DateTime ? m_dateTime : m_shortDate};
        case pg::FieldKind::Timestamp:
            return {column.data, CellKind::DateTime,
                    column.format == DisplayFormat::ShortDate ? m_shortDate : m_dateTime};
        case pg::FieldKind::Text:
        case pg::FieldKind::Uuid:
            break;
        }
        return {column.data, CellKind::Text, nullptr};
    }

    void check(lxw_error error) const {
        if (error != LXW_NO_ERROR)
            throw ExportError(QString::fromUtf8(lxw_strerror(error)));
    }

    void writeHeader() {
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            check(worksheet_set_column_pixels(m_sheet, column, column, m_columns[c].width, nullptr));
            writeText(column, m_columns[c].caption.toStdString(), m_bold);
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        worksheet_outline_settings(m_sheet, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
        ++m_row;
    }

    void writeRow(const ui::ViewRow& row, const ViewSnapshot::Group* group) {
        if (m_row == kSheetRows)
            throw ExportError(QStringLiteral("Tabelul are mai multe randuri decat incap intr-o foaie Excel "
                                             "(%1 cu tot cu capul de tabel)")
                                  .arg(kSheetRows));
        if (row.level > 0) {
            lxw_row_col_options options{};
            options.level = static_cast<uint8_t>(std::min(row.level, kOutlineLevels));
            check(worksheet_set_row_opt(m_sheet, m_row, LXW_DEF_ROW_HEIGHT, nullptr, &options));
        }
        if (group)
            writeGroupCaption(*group);
        else
            for (std::size_t c = 0; c < m_plans.size(); ++c)
                writeCell(static_cast<lxw_col_t>(c), m_plans[c], static_cast<std::size_t>(row.record));
        ++m_row;
    }

    // The group row's text as the grid shows it, "caption : value (count)", in the first column. With
    // the footer's sums, a group of one currency has its sum as a number under the amounts (and the
    // currency under the currencies); a group of several has its sums after the caption, as text.
    void writeGroupCaption(const ViewSnapshot::Group& group) {
        if (m_columns.isEmpty())
            return;
        QString caption = group.caption;
        if (m_view.hasSums) {
            const ui::RowTotals& totals = group.totals;
            if (totals.sums.size() == 1 && m_amountColumn > 0) {
                writeSum(static_cast<lxw_col_t>(m_amountColumn), totals.sums.front());
                if (m_currencyColumn > 0 && m_currencyColumn != m_amountColumn &&
                    !totals.sums.front().currency.empty())
                    writeText(static_cast<lxw_col_t>(m_currencyColumn), totals.sums.front().currency, m_bold);
            } else if (!totals.sums.empty()) {
                caption += QStringLiteral(" \u2014 ") +
                           ui::sumsText(totals, !m_view.currencyField.isEmpty(), m_settings);
            }
        }
        writeText(0, caption.toStdString(), m_bold);
    }

    // Under the rows, after an empty row, the footer's totals: the number of rows and the sum of each
    // currency, as numbers under the amounts (or in the second column when the amounts are not
    // shown), each captioned in the column before.
    void writeTotals() {
        const ui::RowTotals& totals = m_view.totals;
        const std::size_t lines = 1 + totals.sums.size();
        if (m_row + 1 + lines > kSheetRows)
            throw ExportError(QStringLiteral("Totalurile nu mai incap sub randurile foii Excel"));
        const int valueColumn = m_amountColumn >= 0 ? m_amountColumn : (m_columns.size() > 1 ? 1 : 0);
        const auto value = static_cast<lxw_col_t>(valueColumn);
        const auto caption = static_cast<lxw_col_t>(valueColumn > 0 ? valueColumn - 1 : valueColumn + 1);
        ++m_row;
        writeText(caption, "Numar tranzactii", m_bold);
        check(worksheet_write_number(m_sheet, m_row, value, totals.count, m_countBold));
        for (const ui::CurrencySum& sum : totals.sums) {
            ++m_row;
            writeText(caption, "Total " + (sum.currency.empty() ? std::string("fara moneda") : sum.currency),
                      m_bold);
            writeSum(value, sum);
        }
        ++m_row;
    }

    void writeSum(lxw_col_t column, const ui::CurrencySum& sum) {
        const double value = sum.value();
        if (std::isfinite(value))
            check(worksheet_write_number(m_sheet, m_row, column, value, m_amountBold));
        else
            writeText(column, sum.text(m_settings).toStdString(), m_bold);
    }

    void writeCell(lxw_col_t column, const ColumnPlan& plan, std::size_t record) {
        if (plan.kind == CellKind::Missing || plan.data->isNull(record))
            return;
        const pg::Column& data = *plan.data;
        switch (plan.kind) {
        case CellKind::Missing:
            return;
        case CellKind::Text:
            writeText(column, data.text(record), nullptr);
            return;
        case CellKind::Number: {
            const double value = data.kind() == pg::FieldKind::Double
                                     ? data.number(record)
                                     : static_cast<double>(data.integer(record));
            if (std::isfinite(value))
                check(worksheet_write_number(m_sheet, m_row, column, value, plan.format));
            else
                writeDisplayText(column, data, record);
            return;
        }
        case CellKind::Boolean:
            check(worksheet_write_boolean(m_sheet, m_row, column, data.integer(record) != 0, nullptr));
            return;
        case CellKind::Date:
            writeSerial(column, static_cast<double>(data.integer(record) - kSerialEpochJulianDay), plan,
                        record);
            return;
        case CellKind::DateTime: {
            const std::int64_t micros = data.integer(record);
            const double days = std::floor(static_cast<double>(micros) / kMicrosPerDay);
            const double serial = kUnixEpochSerial + days +
                                  (static_cast<double>(micros) - days * kMicrosPerDay) / kMicrosPerDay;
            writeSerial(column, serial, plan, record);
            return;
        }
        }
    }

    void writeSerial(lxw_col_t column, double serial, const ColumnPlan& plan, std::size_t record) {
        if (serial >= kFirstSafeSerial && serial < kEndSerial)
            check(worksheet_write_number(m_sheet, m_row, column, serial, plan.format));
        else
            writeDisplayText(column, *plan.data, record);
    }

    void writeDisplayText(lxw_col_t column, const pg::Column& data, std::size_t record) {
        const ViewSnapshot::Column& view = m_columns[static_cast<qsizetype>(column)];
        writeText(column, ui::displayText(data, record, view.format, m_settings).toStdString(), nullptr);
    }

    // A cell holds at most 32,767 characters; a longer text keeps its beginning.
    void writeText(lxw_col_t column, std::string_view utf8, lxw_format* format) {
        m_text.assign(firstCharacters(utf8, kCellCharacters));
        check(worksheet_write_string(m_sheet, m_row, column, m_text.c_str(), format));
    }

    const ViewSnapshot& m_view;
    const platform::RegionalSettings& m_settings;
    lxw_worksheet* m_sheet;
    const QList<ViewSnapshot::Column>& m_columns;
    std::vector<ColumnPlan> m_plans;
    lxw_format* m_bold = nullptr;
    lxw_format* m_dateTime = nullptr;
    lxw_format* m_shortDate = nullptr;
    lxw_format* m_amount = nullptr;
    lxw_format* m_amountBold = nullptr;
    lxw_format* m_countBold = nullptr;
    int m_amountColumn = -1; // among m_columns, -1 when not shown
    int m_currencyColumn = -1;
    lxw_row_t m_row = 0;
    std::string m_text;
};

struct WorkbookDeleter {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

} // namespace

void writeGridWorkbook(const ViewSnapshot& view, const QString& path,
                       const platform::RegionalSettings& settings,
                       const std::function<void(std::size_t)>& onRows) {
    // libxlsxwriter prints numbers with printf: under Romanian settings they would get a decimal comma,
    // which no reader takes.
    const platform::ClassicNumbers classicNumbers;
    SiblingFile file(path);

    // The rows wait in a temporary file of the system's temporary folder until the workbook is closed
    // (libxlsxwriter's default on Windows is the root of the current drive, which users cannot write).
    const QString tempFolder = QDir::toNativeSeparators(QDir::tempPath());
    const QByteArray tempFolderUtf8 = tempFolder.toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tempFolderUtf8.constData());
    std::unique_ptr<lxw_workbook, WorkbookDeleter> workbook(
        workbook_new_opt(file.path().toUtf8().constData(), &options));
    if (!workbook)
        failToCreate(path, QString::fromLocal8Bit(std::strerror(ENOMEM)));

    SheetWriter sheet(workbook.get(), view, settings);
    sheet.write(onRows);
    if (const QString problem = sheet.rowStorageProblem(tempFolder); !problem.isEmpty())
        failToCreate(path, problem);

    errno = 0;
    const lxw_error error = workbook_close(workbook.release());
    if (error != LXW_NO_ERROR) {
        const int systemError = errno;
        failToCreate(path, systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError))
                                            : QString::fromUtf8(lxw_strerror(error)));
    }
    if (onRows)
        onRows(sheet.rowsWritten()); // the last moment to stop: the target is not touched yet
    file.replaceTarget();
}

} // namespace brindlo::checkout
