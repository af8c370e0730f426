#include "pg/Query.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <charconv>
#include <cmath>
#include <limits>

namespace brindlo::pg {

namespace {

// The values come in each type's binary form (ResultFormat::Binary), which no setting of the server
// session changes: not DateStyle (the text form of a date may be 2024-02-29, 02/29/2024, 29.02.2024 or
// Thu Feb 29 2024), not TimeZone (the text form of a timestamp with time zone names the session's zone),
// not extra_float_digits. So a server or a pooler whose sessions were set otherwise is read alike.
constexpr Oid kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kFloat4Oid = 700, kFloat8Oid = 701,
              kDateOid = 1082, kTimestampOid = 1114, kTimestamptzOid = 1184,
              kNumericOid = 1700;
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr std::int64_t kUnixEpochJulianDay = 2'440'588;
constexpr std::int64_t kPostgresEpochJulianDay = 2'451'545; // 2000-01-01, day 0 of a binary date
constexpr std::int64_t kPostgresEpochMicros = (kPostgresEpochJulianDay - kUnixEpochJulianDay) * kMicrosPerDay;

// A big-endian integer of the value's whole length (1, 2, 4 or 8 bytes), sign-extended.
std::optional<std::int64_t> signedOf(std::string_view bytes, std::size_t size) {
    if (bytes.size() != size)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : bytes)
        value = (value << 8) | static_cast<unsigned char>(c);
    const unsigned bits = static_cast<unsigned>(size * 8);
    if (bits < 64 && (value >> (bits - 1)) != 0)
        value |= ~std::uint64_t{0} << bits;
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> integerOf(Oid oid, std::string_view bytes) {
    switch (oid) {
    case kInt2Oid:
        return signedOf(bytes, 2);
    case kInt4Oid:
        return signedOf(bytes, 4);
    case kInt8Oid:
        return signedOf(bytes, 8);
    default:
        return std::nullopt;
    }
}

// numeric: digit count, weight (of the first base-10000 digit), sign, display scale, then the digits.
// Read through its decimal text, so that the double is the nearest one, as for the text form.
std::optional<double> numericOf(std::string_view bytes) {
    const auto count = signedOf(bytes.substr(0, std::min<std::size_t>(bytes.size(), 2)), 2);
    const auto weight = bytes.size() >= 4 ? signedOf(bytes.substr(2, 2), 2) : std::nullopt;
    const auto sign = bytes.size() >= 6 ? signedOf(bytes.substr(4, 2), 2) : std::nullopt;
    if (!count || !weight || !sign || *count < 0 || bytes.size() != 8 + 2 * static_cast<std::size_t>(*count))
        return std::nullopt;
    switch (static_cast<std::uint16_t>(*sign)) {
    case 0xC000:
        return std::numeric_limits<double>::quiet_NaN();
    case 0xD000:
        return std::numeric_limits<double>::infinity();
    case 0xF000:
        return -std::numeric_limits<double>::infinity();
    case 0x0000:
    case 0x4000:
        break;
    default:
        return std::nullopt;
    }
    std::string text = static_cast<std::uint16_t>(*sign) == 0x4000 ? "-0" : "0";
    for (std::int64_t i = 0; i < *count; ++i) {
        const auto digit = signedOf(bytes.substr(8 + 2 * static_cast<std::size_t>(i), 2), 2);
        if (!digit || *digit < 0 || *digit > 9999)
            return std::nullopt;
        char group[5];
        std::snprintf(group, sizeof group, "%04d", static_cast<int>(*digit));
        text += group;
    }
    text += 'e' + std::to_string((*weight - *count + 1) * 4);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt; // beyond a double's range: refused rather than made an infinity
    return value;
}

std::optional<double> doubleOf(Oid oid, std::string_view bytes) {
    switch (oid) {
    case kFloat8Oid:
        if (const auto bits = signedOf(bytes, 8))
            return std::bit_cast<double>(*bits);
        return std::nullopt;
    case kFloat4Oid:
        if (const auto bits = signedOf(bytes, 4))
            return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(*bits)));
        return std::nullopt;
    case kNumericOid:
        return numericOf(bytes);
    default:
        if (const auto value = integerOf(oid, bytes))
            return static_cast<double>(*value);
        return std::nullopt;
    }
}

// A date as a Julian day; the infinities are not read.
std::optional<std::int64_t> julianDayOf(std::string_view bytes) {
    const auto days = signedOf(bytes, 4);
    if (!days || *days == std::numeric_limits<std::int32_t>::min() ||
        *days == std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return *days + kPostgresEpochJulianDay;
}

// Wall-clock microseconds since 1970 (ColumnTable's form); a timestamp with time zone becomes the local
// wall-clock time of its instant, a date its midnight. The infinities are not read.
std::optional<std::int64_t> timestampOf(Oid oid, std::string_view bytes) {
    if (oid == kDateOid) {
        const auto day = julianDayOf(bytes);
        return day ? std::optional((*day - kUnixEpochJulianDay) * kMicrosPerDay) : std::nullopt;
    }
    const auto micros = signedOf(bytes, 8);
    if (!micros || *micros == std::numeric_limits<std::int64_t>::min() ||
        *micros == std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    const std::int64_t sinceUnixEpoch = *micros + kPostgresEpochMicros;
    if (oid == kTimestampOid)
        return sinceUnixEpoch;
    if (oid != kTimestamptzOid)
        return std::nullopt;
    std::int64_t remainder = sinceUnixEpoch % 1000;
    if (remainder < 0)
        remainder += 1000;
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch((sinceUnixEpoch - remainder) / 1000, QTimeZone::utc()).toLocalTime();
    return Column::microsecondsOf(local) + remainder;
}

// A uuid's 16 bytes in its 36-character text form (lower case, without braces).
std::optional<std::string> uuidTextOf(std::string_view bytes) {
    if (bytes.size() != 16)
        return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

// What an error message shows of a value that cannot be read as its field's kind: a number, a date's or
// a timestamp's infinity, a text as it is, anything else in hexadecimal.
QString valueText(Oid oid, std::string_view bytes) {
    if (oid == kDateOid || oid == kTimestampOid || oid == kTimestamptzOid) {
        const auto value = signedOf(bytes, oid == kDateOid ? 4 : 8);
        const bool date = oid == kDateOid;
        if (value && *value == (date ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int64_t>::max()))
            return QStringLiteral("infinity");
        if (value && *value == (date ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int64_t>::min()))
            return QStringLiteral("-infinity");
    }
    if (const auto value = integerOf(oid, bytes))
        return QString::number(*value);
    if (accepts(FieldKind::Text, oid, {}))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QStringLiteral("\\x") +
           QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex());
}

// Appends one value, in its type's binary form, converted to the column's kind; false when it cannot be
// read so.
bool appendConverted(Column& column, Oid oid, std::string_view bytes) {
    switch (column.kind()) {
    case FieldKind::Text: // the character types' binary form is their text
        column.appendText(bytes);
        return true;
    case FieldKind::Uuid:
        if (const auto text = uuidTextOf(bytes)) {
            column.appendText(*text);
            return true;
        }
        return false;
    case FieldKind::Double:
        if (const auto value = doubleOf(oid, bytes)) {
            column.appendNumber(*value);
            return true;
        }
        return false;
    case FieldKind::Integer:
        if (const auto value = integerOf(oid, bytes);
            value && *value >= std::numeric_limits<std::int32_t>::min() &&
            *value <= std::numeric_limits<std::int32_t>::max()) {
            column.appendInteger(*value);
            return true;
        }
        return false;
    case FieldKind::Boolean:
        if (bytes.size() == 1 && (bytes[0] == 0 || bytes[0] == 1)) {
            column.appendInteger(bytes[0]);
            return true;
        }
        return false;
    case FieldKind::Date:
        if (const auto value = julianDayOf(bytes)) {
            column.appendInteger(*value);
            return true;
        }
        return false;
    case FieldKind::Timestamp:
        if (const auto value = timestampOf(oid, bytes)) {
            column.appendInteger(*value);
            return true;
        }
        return false;
    }
    return false;
}

} // namespace

Query::Query(Connection& connection, QString name, const QString& sql, QList<FieldDef> fields)
    : m_connection(&connection), m_name(std::move(name)), m_sql(sql), m_fields(std::move(fields)),
      m_params(sql), m_table(m_fields) {}

Query::~Query() {
    if (m_master)
        std::erase(m_master->m_details, this);
    for (Query* detail : m_details)
        detail->m_master = nullptr;
}

void Query::setMaster(Query* master, QList<std::pair<QString, QString>> paramFromMasterField) {
    for (const auto& link : paramFromMasterField)
        (void)m_params.get(link.first); // an unknown parameter is a mistake in the declaration
    if (m_master)
        std::erase(m_master->m_details, this);
    m_master = master;
    m_masterLinks = std::move(paramFromMasterField);
    if (m_master)
        m_master->m_details.push_back(this);
}

void Query::open() {
    if (!m_open) {
        bindFromMaster();
        run();
    }
}

void Query::close() {
    m_open = false;
    m_table.clear();
    m_current = -1;
    if (m_changeHandler)
        m_changeHandler(Change::Rows);
}

void Query::refresh() {
    bindFromMaster();
    run();
}

void Query::bindFromMaster() {
    if (m_master)
        for (const auto& [param, field] : m_masterLinks)
            m_params.set(param, Parameters::textOf(m_master->value(field)));
}

void Query::masterMoved() {
    if (!m_open || !m_followsMaster)
        return;
    bindFromMaster();
    if (m_params.values() != m_lastRunParams)
        run();
}

void Query::changed(Change change) {
    const int current = m_current;
    if (m_changeHandler)
        m_changeHandler(change);
    if (m_current == current) // otherwise the handler's move has made the details follow already
        for (Query* detail : m_details)
            detail->masterMoved();
}

namespace {
// Thrown while the rows stream in, when a column's type must be looked up in the catalogue first.
struct TypeNamesNeeded {
    std::vector<Oid> oids;
};
} // namespace

Query::Fetched Query::fetchOn(Connection& connection, const std::function<void(std::size_t)>& onRows) const {
    Connection::Use use(connection);
    for (int attempt = 0;; ++attempt) {
        try {
            return {fetchTable(connection, onRows), m_params.values()};
        } catch (const TypeNamesNeeded& needed) {
            if (attempt > 0)
                throw DatabaseError(
                    QStringLiteral("Tipurile coloanelor interogarii %1 nu pot fi citite").arg(m_name));
            for (const Oid oid : needed.oids)
                (void)connection.typeName(oid); // remembered by the connection for the next attempt
        }
    }
}

void Query::install(Fetched& rows) {
    std::swap(m_table, rows.table);
    std::swap(m_lastRunParams, rows.params);
    m_open = true;
    m_current = m_table.rowCount() == 0 ? -1 : 0;
    changed(Change::Rows);
}

void Query::run() {
    Fetched rows = fetchOn(*m_connection);
    install(rows);
}

// Takes the results of one statement: checks the columns of the first against the declared fields
// (TypeNamesNeeded when a type must be looked up in the catalogue first), then converts the rows.
class Query::TableFiller {
public:
    TableFiller(const Query& query, Connection& connection)
        : m_query(query), m_connection(connection), m_table(query.m_fields) {}

    ColumnTable& table() { return m_table; }
    std::size_t fetched() const { return m_fetched; }

    void add(const Result& result) {
        if (!m_described)
            describe(result);
        const int rows = result.rowCount();
        m_fetched += static_cast<std::size_t>(rows);
        for (int r = 0; r < rows; ++r)
            for (std::size_t f = 0; f < m_columns.size(); ++f) {
                Column& column = m_table.column(static_cast<int>(f));
                if (result.isNull(r, m_columns[f])) {
                    column.appendNull();
                    continue;
                }
                const std::string_view bytes = result.bytes(r, m_columns[f]);
                if (!appendConverted(column, m_types[f], bytes)) {
                    const FieldDef& field = m_query.m_fields[static_cast<qsizetype>(f)];
                    throw FieldError(
                        QStringLiteral(
                            "Valoarea \"%1\" a campului %2 al interogarii %3 nu se poate citi ca %4")
                            .arg(valueText(m_types[f], bytes), field.name, m_query.m_name, kindName(field)));
                }
            }
    }

private:
    void describe(const Result& result) {
        // The statement may still be streaming: no other statement can run now. Type names the
        // connection does not know yet are looked up once it ended, and the statement re-run.
        TypeNamesNeeded needed;
        const QList<FieldDef>& fields = m_query.m_fields;
        for (const FieldDef& field : fields) {
            const int column = result.columnIndex(field.name);
            if (column < 0)
                throw FieldError(QStringLiteral("Campul %1 lipseste din rezultatul interogarii %2")
                                     .arg(field.name, m_query.m_name));
            const Oid oid = result.columnType(column);
            const QString typeName = m_connection.knownTypeName(oid);
            if (typeName.isEmpty() && (oid >= firstNormalObjectId || !accepts(field.kind, oid, typeName)))
                needed.oids.push_back(oid);
            m_columns.push_back(column);
            m_types.push_back(oid);
        }
        if (!needed.oids.empty())
            throw needed;
        for (qsizetype f = 0; f < fields.size(); ++f) {
            const FieldDef& field = fields[f];
            const Oid oid = m_types[static_cast<std::size_t>(f)];
            const QString typeName = m_connection.knownTypeName(oid);
            if (!accepts(field.kind, oid, typeName))
                throw FieldError(QStringLiteral("Campul %1 al interogarii %2 este de tipul PostgreSQL %3, "
                                                "incompatibil cu tipul declarat %4")
                                     .arg(field.name, m_query.m_name, typeName, kindName(field)));
        }
        m_described = true;
    }

    const Query& m_query;
    Connection& m_connection;
    ColumnTable m_table;
    std::vector<int> m_columns; // result column of each declared field
    std::vector<Oid> m_types;
    bool m_described = false;
    std::size_t m_fetched = 0;
};

ColumnTable Query::fetchTable(Connection& connection, const std::function<void(std::size_t)>& onRows) const {
    TableFiller filler(*this, connection);
    filler.table().reserveLike(m_table); // a refresh usually brings about as many rows as before
    connection.stream(m_params.positionalSql(), m_params.values(), [&](const Result& result) {
        filler.add(result);
        if (onRows && result.rowCount() > 0 && filler.fetched() % 4096 == 0)
            onRows(filler.fetched());
    }, ResultFormat::Binary);
    return std::move(filler.table());
}

std::vector<Query::FetchedOrError> Query::fetchTogether(Connection& connection,
                                                        const std::vector<Request>& requests) {
    std::vector<Statement> statements;
    for (const Request& request : requests)
        statements.push_back({request.query->m_params.positionalSql(), request.params, ResultFormat::Binary});
    for (int attempt = 0;; ++attempt) {
        std::vector<Outcome> outcomes = connection.executeTogether(statements);
        std::vector<FetchedOrError> fetched(requests.size());
        std::vector<Oid> unknownTypes;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            fetched[i].rows.params = requests[i].params;
            try {
                TableFiller filler(*requests[i].query, connection);
                filler.add(outcomes[i].get());
                fetched[i].rows.table = std::move(filler.table());
            } catch (const TypeNamesNeeded& needed) {
                unknownTypes.insert(unknownTypes.end(), needed.oids.begin(), needed.oids.end());
            } catch (...) {
                fetched[i].error = std::current_exception();
            }
        }
        if (unknownTypes.empty())
            return fetched;
        if (attempt > 0)
            throw DatabaseError(QStringLiteral("Tipurile coloanelor interogarilor nu pot fi citite"));
        for (const Oid oid : unknownTypes)
            (void)connection.typeName(oid); // remembered by the connection for the next attempt
    }
}

TextParams Query::paramsWith(const std::vector<std::pair<QString, std::optional<QString>>>& values) const {
    Parameters params = m_params;
    for (const auto& [name, value] : values)
        params.set(name, value);
    return params.values();
}

TextParams Query::paramsAtMasterRow(int masterRow) const {
    std::vector<std::pair<QString, std::optional<QString>>> values;
    for (const auto& [param, field] : m_masterLinks) {
        const int index = m_master ? m_master->fieldIndex(field) : -1;
        values.emplace_back(param, Parameters::textOf(m_master ? m_master->value(masterRow, index) : QVariant()));
    }
    return paramsWith(values);
}

bool Query::setCurrentRow(int row) {
    if (row < 0 || row >= recordCount())
        return false;
    if (row != m_current) {
        m_current = row;
        changed(Change::CurrentRow);
    }
    return true;
}

int Query::fieldIndex(const QString& name) const {
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QVariant Query::value(int row, int field) const {
    if (row < 0 || row >= recordCount() || field < 0 || field >= m_fields.size())
        return {};
    return m_table.column(field).value(static_cast<std::size_t>(row));
}

QVariant Query::value(const QString& fieldName) const {
    const int field = fieldIndex(fieldName);
    if (field < 0)
        throw UsageError(
            QStringLiteral("Campul %1 nu este declarat in interogarea %2").arg(fieldName, m_name));
    return value(m_current, field);
}

Command::Command(Connection& connection, QString name, const QString& sql)
    : m_connection(&connection), m_name(std::move(name)), m_params(sql) {}

void Command::execute(const std::function<void()>& onSent) {
    std::vector<QByteArray> storage;
    (void)m_connection->executeUtf8(m_params.positionalSql(), m_params.utf8Values(storage), onSent);
}

} // namespace brindlo::pg
