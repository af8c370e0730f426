#pragma once
// Rows of a query result kept column by column: one typed array per column and no object per cell,
// so that a million rows stay compact and a grid can sort, filter and group them quickly.
#include "pg/Fields.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlo::pg {

// One column of values of a single kind. Every kind keeps a null mark per row; the value of a null
// row is 0 or empty.
//   Text, Uuid: UTF-8 bytes (a uuid in its 36-character text form)
//   Double:     double
//   Integer:    the integer value; Boolean: 0 or 1
//   Date:       Julian day number (QDate::toJulianDay)
//   Timestamp:  microseconds since 1970-01-01 00:00 of the wall clock (no time zone: a timestamp with
//               time zone is kept as the local wall-clock time it denotes)
class Column {
    friend class ColumnTable;

public:
    Column(QString name, FieldKind kind) : m_name(std::move(name)), m_kind(kind) {}

    const QString& name() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    std::size_t size() const { return m_null.size(); }

    bool isNull(std::size_t row) const { return m_null[row] != 0; }
    std::string_view text(std::size_t row) const {
        const std::uint32_t begin = row == 0 ? 0 : m_textEnd[row - 1];
        return std::string_view(m_bytes).substr(begin, m_textEnd[row] - begin);
    }
    QString qtext(std::size_t row) const {
        const std::string_view t = text(row);
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    // Text and Uuid columns whole: the bytes of every row one after the other, and each row's end
    // offset in them (a row begins where the one before it ends).
    std::string_view textBytes() const { return m_bytes; }
    const std::vector<std::uint32_t>& textEnds() const { return m_textEnd; }
    double number(std::size_t row) const { return m_double[row]; }
    // Integer, Boolean, Date and Timestamp values.
    std::int64_t integer(std::size_t row) const { return m_int[row]; }

    // The typed value as the query layer hands it out: QString (Text, Uuid), double, int, bool, QDate,
    // QDateTime (local time); a null QVariant for null.
    QVariant value(std::size_t row) const;

    void reserve(std::size_t rows, std::size_t textBytes = 0);
    void appendNull();
    void appendText(std::string_view utf8); // Text, Uuid
    void appendNumber(double value);        // Double
    void appendInteger(std::int64_t value); // Integer, Boolean, Date, Timestamp
    void clear();

    // Conversions of the stored Date and Timestamp values.
    static QDate dateOf(std::int64_t julianDay) { return QDate::fromJulianDay(julianDay); }
    static QDateTime timestampOf(std::int64_t microseconds);
    static std::int64_t microsecondsOf(const QDateTime& wallClock);

private:
    QString m_name;
    FieldKind m_kind;
    std::vector<std::uint8_t> m_null;
    std::vector<std::int64_t> m_int;
    std::vector<double> m_double;
    std::vector<std::uint32_t> m_textEnd; // end offset of each row's text in m_bytes
    std::string m_bytes;
};

// The columns of one result, all of the same length.
class ColumnTable {
public:
    ColumnTable() = default;
    explicit ColumnTable(const QList<FieldDef>& fields);

    std::size_t rowCount() const { return m_columns.empty() ? 0 : m_columns.front().size(); }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const Column& column(int index) const { return m_columns[static_cast<std::size_t>(index)]; }
    Column& column(int index) { return m_columns[static_cast<std::size_t>(index)]; }
    // Index of the column of that name (case-insensitive), -1 when there is none.
    int columnIndex(const QString& name) const;

    void reserve(std::size_t rows);
    // Room for somewhat more rows (and text) than `previous` holds, column by column: a result fetched
    // again grows in place instead of being copied as it grows. Room never written takes no memory.
    void reserveLike(const ColumnTable& previous);
    void clear();

private:
    std::vector<Column> m_columns;
};

} // namespace brindlo::pg
