#include "pg/Query.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace brindlo::pg {

namespace {

constexpr Oid kDateOid = 1082;
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr std::int64_t kUnixEpochJulianDay = 2'440'588;

// Reads `count` decimal digits at `pos`.
bool readDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// DateStyle ISO: YYYY-MM-DD, as a Julian day (years beyond 9999 and BC dates are not read).
std::optional<std::int64_t> parseDate(std::string_view text) {
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !readDigits(text, 0, 4, y) ||
        !readDigits(text, 5, 2, m) || !readDigits(text, 8, 2, d))
        return std::nullopt;
    const QDate date(y, m, d);
    return date.isValid() ? std::optional(date.toJulianDay()) : std::nullopt;
}

// YYYY-MM-DD HH:MM:SS[.ffffff][(+|-)HH[:MM[:SS]]] as wall-clock microseconds since 1970; a time zone
// offset is turned into the local wall-clock time of that instant. A date column gives its midnight.
std::optional<std::int64_t> parseTimestamp(std::string_view text, Oid oid) {
    if (oid == kDateOid) {
        const auto day = parseDate(text);
        return day ? std::optional((*day - kUnixEpochJulianDay) * kMicrosPerDay) : std::nullopt;
    }
    if (text.size() < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto day = parseDate(text.substr(0, 10));
    int h = 0, m = 0, s = 0;
    if (!day || !readDigits(text, 11, 2, h) || !readDigits(text, 14, 2, m) || !readDigits(text, 17, 2, s) ||
        h > 23 || m > 59 || s > 59)
        return std::nullopt;
    std::int64_t micros = (*day - kUnixEpochJulianDay) * kMicrosPerDay +
                          ((std::int64_t{h} * 60 + m) * 60 + s) * kMicrosPerSecond;
    std::size_t pos = 19;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::int64_t fraction = 0;
        std::int64_t scale = kMicrosPerSecond;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (scale > 1) {
                scale /= 10;
                fraction += (text[pos] - '0') * scale;
            }
            ++pos;
        }
        if (pos == start)
            return std::nullopt;
        micros += fraction;
    }
    if (pos == text.size())
        return micros;
    // The time zone offset of a timestamp with time zone.
    const char sign = text[pos++];
    if (sign != '+' && sign != '-')
        return std::nullopt;
    int offset = 0;
    int factor = 3600;
    for (;;) {
        int part = 0;
        if (factor == 0 || !readDigits(text, pos, 2, part))
            return std::nullopt;
        offset += part * factor;
        factor /= 60;
        pos += 2;
        if (pos == text.size())
            break;
        if (text[pos++] != ':')
            return std::nullopt;
    }
    const std::int64_t utc = micros - (sign == '-' ? -offset : offset) * kMicrosPerSecond;
    std::int64_t remainder = utc % 1000;
    if (remainder < 0)
        remainder += 1000;
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch((utc - remainder) / 1000, QTimeZone::utc()).toLocalTime();
    return Column::microsecondsOf(local) + remainder;
}

std::optional<double> parseDouble(std::string_view text) {
    // PostgreSQL writes NaN, Infinity and -Infinity; from_chars reads those too. An out-of-range
    // value is refused rather than turned into an infinity.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() ||
        value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

// Appends one value's text, converted to the column's kind; false when it cannot be read so.
bool appendConverted(Column& column, Oid oid, std::string_view text) {
    switch (column.kind()) {
    case FieldKind::Text:
    case FieldKind::Uuid:
        column.appendText(text);
        return true;
    case FieldKind::Double:
        if (const auto value = parseDouble(text)) {
            column.appendNumber(*value);
            return true;
        }
        return false;
    case FieldKind::Integer:
        if (const auto value = parseInteger(text)) {
            column.appendInteger(*value);
            return true;
        }
        return false;
    case FieldKind::Boolean:
        if (text == "t" || text == "f") {
            column.appendInteger(text == "t" ? 1 : 0);
            return true;
        }
        return false;
    case FieldKind::Date:
        if (const auto value = parseDate(text)) {
            column.appendInteger(*value);
            return true;
        }
        return false;
    case FieldKind::Timestamp:
        if (const auto value = parseTimestamp(text, oid)) {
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
                const std::string_view text = result.bytes(r, m_columns[f]);
                if (!appendConverted(column, m_types[f], text)) {
                    const FieldDef& field = m_query.m_fields[static_cast<qsizetype>(f)];
                    throw FieldError(
                        QStringLiteral(
                            "Valoarea \"%1\" a campului %2 al interogarii %3 nu se poate citi ca %4")
                            .arg(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                 field.name, m_query.m_name, kindName(field)));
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
    });
    return std::move(filler.table());
}

std::vector<Query::FetchedOrError> Query::fetchTogether(Connection& connection,
                                                        const std::vector<Request>& requests) {
    std::vector<Statement> statements;
    for (const Request& request : requests)
        statements.push_back({request.query->m_params.positionalSql(), request.params});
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
