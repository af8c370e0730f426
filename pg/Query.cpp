#include "pg/Query.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace brindlo::pg {

namespace {

constexpr Oid kDateOid = 1082;
constexpr Oid kTimestampTzOid = 1184;

std::optional<QDate> parseDate(QStringView text) {
    // DateStyle ISO: YYYY-MM-DD (years beyond 9999 and BC dates are not read).
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const QDate date = QDate::fromString(text.toString(), Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QDateTime> parseTimestamp(const QString& text, Oid oid) {
    if (oid == kDateOid) {
        const auto date = parseDate(text);
        return date ? std::optional(QDateTime(*date, QTime(0, 0))) : std::nullopt;
    }
    // YYYY-MM-DD HH:MM:SS[.ffffff][(+|-)HH[:MM[:SS]]]
    if (text.size() < 19 || text[10] != u' ')
        return std::nullopt;
    const auto date = parseDate(QStringView(text).left(10));
    if (!date)
        return std::nullopt;
    QStringView rest = QStringView(text).mid(11);
    qsizetype zone = -1;
    for (qsizetype i = 8; i < rest.size(); ++i)
        if (rest[i] == u'+' || rest[i] == u'-') {
            zone = i;
            break;
        }
    const QStringView timeText = zone < 0 ? rest : rest.left(zone);
    if (timeText.size() < 8 || timeText[2] != u':' || timeText[5] != u':')
        return std::nullopt;
    bool okH = false, okM = false, okS = false;
    const int h = timeText.mid(0, 2).toInt(&okH);
    const int m = timeText.mid(3, 2).toInt(&okM);
    const int s = timeText.mid(6, 2).toInt(&okS);
    int ms = 0;
    if (timeText.size() > 8) {
        if (timeText[8] != u'.')
            return std::nullopt;
        const QString fraction = (timeText.mid(9).toString() + QStringLiteral("000")).left(3);
        bool okF = false;
        ms = fraction.toInt(&okF);
        if (!okF)
            return std::nullopt;
    }
    const QTime time(h, m, s, ms);
    if (!okH || !okM || !okS || !time.isValid())
        return std::nullopt;
    if (zone < 0)
        return QDateTime(*date, time);
    const QStringView zoneText = rest.mid(zone + 1);
    const QList<QStringView> parts = zoneText.split(u':');
    int offset = 0;
    int factor = 3600;
    for (const QStringView part : parts) {
        bool ok = false;
        offset += part.toInt(&ok) * factor;
        if (!ok || factor == 0)
            return std::nullopt;
        factor /= 60;
    }
    if (rest[zone] == u'-')
        offset = -offset;
    return QDateTime(*date, time, QTimeZone(offset)).toLocalTime();
}

std::optional<double> parseDouble(const QString& text) {
    if (text == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("Infinity"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QVariant convert(const FieldDef& field, Oid oid, const QString& text, bool& ok) {
    ok = true;
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::Uuid:
        return text;
    case FieldKind::Double:
        if (const auto value = parseDouble(text))
            return *value;
        break;
    case FieldKind::Integer: {
        bool converted = false;
        const int value = text.toInt(&converted);
        if (converted)
            return value;
        break;
    }
    case FieldKind::Boolean:
        if (text == QLatin1String("t"))
            return true;
        if (text == QLatin1String("f"))
            return false;
        break;
    case FieldKind::Date:
        if (const auto value = parseDate(text))
            return *value;
        break;
    case FieldKind::Timestamp:
        if (const auto value = parseTimestamp(text, oid))
            return *value;
        break;
    }
    ok = false;
    return {};
}

const QVariant kNull;

} // namespace

Query::Query(Connection& connection, QString name, const QString& sql, QList<FieldDef> fields)
    : m_connection(&connection), m_name(std::move(name)), m_sql(sql), m_fields(std::move(fields)),
      m_params(sql) {}

void Query::setMaster(const Query* master, QList<std::pair<QString, QString>> paramFromMasterField) {
    for (const auto& link : paramFromMasterField)
        (void)m_params.get(link.first); // an unknown parameter is a mistake in the declaration
    m_master = master;
    m_masterLinks = std::move(paramFromMasterField);
}

void Query::open() {
    if (!m_open)
        run();
}

void Query::close() {
    m_open = false;
    m_rows.clear();
    m_current = -1;
}

void Query::refresh() {
    run();
}

void Query::run() {
    if (m_master)
        for (const auto& [param, field] : m_masterLinks)
            m_params.set(param, Parameters::textOf(m_master->value(field)));

    Connection::Use use(*m_connection);
    const Result result = m_connection->execute(m_params.positionalSql(), m_params.values());

    std::vector<int> columns;
    std::vector<Oid> types;
    for (const FieldDef& field : m_fields) {
        const int column = result.columnIndex(field.name);
        if (column < 0)
            throw FieldError(
                QStringLiteral("Campul %1 lipseste din rezultatul interogarii %2").arg(field.name, m_name));
        const Oid oid = result.columnType(column);
        const QString typeName = oid >= firstNormalObjectId ? m_connection->typeName(oid) : QString();
        if (!accepts(field.kind, oid, typeName))
            throw FieldError(QStringLiteral("Campul %1 al interogarii %2 este de tipul PostgreSQL %3, "
                                            "incompatibil cu tipul declarat %4")
                                 .arg(field.name, m_name,
                                      typeName.isEmpty() ? m_connection->typeName(oid) : typeName,
                                      kindName(field)));
        columns.push_back(column);
        types.push_back(oid);
    }

    std::vector<std::vector<QVariant>> rows(static_cast<size_t>(result.rowCount()));
    for (int r = 0; r < result.rowCount(); ++r) {
        auto& row = rows[static_cast<size_t>(r)];
        row.reserve(columns.size());
        for (size_t f = 0; f < columns.size(); ++f) {
            if (result.isNull(r, columns[f])) {
                row.emplace_back();
                continue;
            }
            const FieldDef& field = m_fields[static_cast<qsizetype>(f)];
            const QString text = result.text(r, columns[f]);
            bool ok = false;
            row.push_back(convert(field, types[f], text, ok));
            if (!ok)
                throw FieldError(
                    QStringLiteral("Valoarea \"%1\" a campului %2 al interogarii %3 nu se poate citi ca %4")
                        .arg(text, field.name, m_name, kindName(field)));
        }
    }
    m_rows = std::move(rows);
    m_open = true;
    m_current = m_rows.empty() ? -1 : 0;
}

bool Query::setCurrentRow(int row) {
    if (row < 0 || row >= recordCount())
        return false;
    m_current = row;
    return true;
}

int Query::fieldIndex(const QString& name) const {
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const QVariant& Query::value(int row, int field) const {
    if (row < 0 || row >= recordCount() || field < 0 || field >= m_fields.size())
        return kNull;
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(field)];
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

void Command::execute() {
    std::vector<QByteArray> storage;
    (void)m_connection->executeUtf8(m_params.positionalSql(), m_params.utf8Values(storage));
}

} // namespace brindlo::pg
