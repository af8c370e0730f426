/*
 * Holds query results column by column. Each Column keeps one null flag per row and one array
 * chosen by its kind: 64-bit integers for integers, booleans, dates and timestamps; doubles; or,
 * for text and UUIDs, one byte buffer with each row's end offset. Each append adds one row to the
 * null flags and to the kind's array, so row i is at index i in both. value() turns a row back
 * into a QVariant. ColumnTable owns the columns, finds them by name regardless of case, and
 * reserves or frees their memory together.
 */
#include "pg/ColumnTable.h"

#include "pg/Error.h"

#include <limits>

namespace brindlo::pg {

namespace {
constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;
// The Julian day number of 1970-01-01, so day 0 of the stored counts is the Unix epoch.
constexpr std::int64_t kUnixEpochJulianDay = 2'440'588;
} // namespace

// Division truncates toward zero, so negative counts are moved down one day. For example, -1 µs
// gives day -1 with a rest of 86,399,999,999 µs, which is 23:59:59.999 on 1969-12-31.
// Sub-millisecond parts are dropped.
QDateTime Column::timestampOf(std::int64_t microseconds) {
    std::int64_t day = microseconds / kMicrosPerDay;
    std::int64_t rest = microseconds % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        --day;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest / 1000));
    return QDateTime(QDate::fromJulianDay(kUnixEpochJulianDay + day), time);
}

// Only milliseconds are kept, so a value read through timestampOf comes back the same to the
// millisecond.
std::int64_t Column::microsecondsOf(const QDateTime& wallClock) {
    const std::int64_t day = wallClock.date().toJulianDay() - kUnixEpochJulianDay;
    return day * kMicrosPerDay + std::int64_t{wallClock.time().msecsSinceStartOfDay()} * 1000;
}

// A null row gives an empty QVariant, whatever placeholder is stored. Integer values are returned
// as int.
QVariant Column::value(std::size_t row) const {
    if (isNull(row))
        return {};
    switch (m_kind) {
    case FieldKind::Text:
    case FieldKind::Uuid:
        return qtext(row);
    case FieldKind::Double:
        return m_double[row];
    case FieldKind::Integer:
        return static_cast<int>(m_int[row]);
    case FieldKind::Boolean:
        return m_int[row] != 0;
    case FieldKind::Date:
        return dateOf(m_int[row]);
    case FieldKind::Timestamp:
        return timestampOf(m_int[row]);
    }
    return {};
}

void Column::reserve(std::size_t rows, std::size_t textBytes) {
    m_null.reserve(rows);
    switch (m_kind) {
    case FieldKind::Text:
    case FieldKind::Uuid:
        m_textEnd.reserve(rows);
        m_bytes.reserve(textBytes);
        break;
    case FieldKind::Double:
        m_double.reserve(rows);
        break;
    // Integer, Boolean, Date and Timestamp all use m_int.
    default:
        m_int.reserve(rows);
        break;
    }
}

// The placeholder keeps the kind's array aligned with m_null. For text, repeating the previous end
// gives the row an empty span.
void Column::appendNull() {
    m_null.push_back(1);
    switch (m_kind) {
    case FieldKind::Text:
    case FieldKind::Uuid:
        m_textEnd.push_back(static_cast<std::uint32_t>(m_bytes.size()));
        break;
    case FieldKind::Double:
        m_double.push_back(0);
        break;
    default:
        m_int.push_back(0);
        break;
    }
}

void Column::appendText(std::string_view utf8) {
    // Offsets are 32-bit, so the total text must fit in them. The throw comes before any change,
    // which leaves the column's arrays aligned.
    if (m_bytes.size() + utf8.size() > std::numeric_limits<std::uint32_t>::max())
        throw DatabaseError(QStringLiteral("Coloana %1 depaseste 4 GiB de text").arg(m_name));
    m_null.push_back(0);
    m_bytes.append(utf8);
    m_textEnd.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

void Column::appendNumber(double value) {
    m_null.push_back(0);
    m_double.push_back(value);
}

void Column::appendInteger(std::int64_t value) {
    m_null.push_back(0);
    m_int.push_back(value);
}

void Column::clear() {
    // Give the memory back: a refreshed list may be much smaller than the one before.
    std::vector<std::uint8_t>().swap(m_null);
    std::vector<std::int64_t>().swap(m_int);
    std::vector<double>().swap(m_double);
    std::vector<std::uint32_t>().swap(m_textEnd);
    std::string().swap(m_bytes);
}

ColumnTable::ColumnTable(const QList<FieldDef>& fields) {
    m_columns.reserve(static_cast<std::size_t>(fields.size()));
    for (const FieldDef& field : fields)
        m_columns.emplace_back(field.name, field.kind);
}

// Returns the first column whose name matches regardless of case, or -1.
int ColumnTable::columnIndex(const QString& name) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void ColumnTable::reserve(std::size_t rows) {
    for (Column& column : m_columns)
        column.reserve(rows);
}

// Columns are matched by position, up to the shorter list, and get a quarter more room than
// before. For example, 1000 rows and 8000 text bytes reserve 1250 and 10000.
void ColumnTable::reserveLike(const ColumnTable& previous) {
    const auto roomFor = [](std::size_t size) { return size + size / 4; };
    for (std::size_t i = 0; i < m_columns.size() && i < previous.m_columns.size(); ++i) {
        const Column& before = previous.m_columns[i];
        m_columns[i].reserve(roomFor(before.size()), roomFor(before.m_bytes.size()));
    }
}

// The columns, with their names and kinds, are kept; only their data is freed.
void ColumnTable::clear() {
    for (Column& column : m_columns)
        column.clear();
}

} // namespace brindlo::pg
