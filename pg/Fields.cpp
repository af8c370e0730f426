#include "pg/Fields.h"

namespace brindlo::pg {

namespace {

// Kind -> the PostgreSQL types it accepts. Every value a listed type can carry reads as the kind
// without loss, except where noted:
// - text takes the character types (and citext, an extension type found by name); values are
//   read whole, never cut to the declared length.
// - double takes the floating types and numeric (rounded to the nearest double, which is what a
//   double field means; an out-of-range numeric fails when read) and the 16/32-bit integers.
// - integer (32-bit) takes int2 and int4, and int8 when every value fits: an int8 column is checked
//   value by value when the query opens and a value beyond 32 bits fails the open, never wraps.
// - date takes only date: a timestamp would lose its time of day.
// - timestamp takes timestamp, timestamptz (shown in local time) and date (midnight).
// - boolean and uuid take only their own type.
constexpr AcceptedType kTable[] = {
    {FieldKind::Text, 25, "text"},
    {FieldKind::Text, 1043, "varchar"},
    {FieldKind::Text, 1042, "bpchar"},
    {FieldKind::Text, 19, "name"},
    {FieldKind::Text, 18, "char"},
    {FieldKind::Text, 0, "citext"},
    {FieldKind::Double, 701, "float8"},
    {FieldKind::Double, 700, "float4"},
    {FieldKind::Double, 1700, "numeric"},
    {FieldKind::Double, 23, "int4"},
    {FieldKind::Double, 21, "int2"},
    {FieldKind::Integer, 23, "int4"},
    {FieldKind::Integer, 21, "int2"},
    {FieldKind::Integer, 20, "int8"},
    {FieldKind::Boolean, 16, "bool"},
    {FieldKind::Date, 1082, "date"},
    {FieldKind::Timestamp, 1114, "timestamp"},
    {FieldKind::Timestamp, 1184, "timestamptz"},
    {FieldKind::Timestamp, 1082, "date"},
    {FieldKind::Uuid, 2950, "uuid"},
};

// Names of other common built-in types, for error messages.
struct NamedOid {
    Oid oid;
    const char* name;
};
constexpr NamedOid kOtherNames[] = {
    {17, "bytea"},    {20, "int8"},     {26, "oid"},        {114, "json"},    {142, "xml"},
    {790, "money"},   {1083, "time"},   {1186, "interval"}, {1266, "timetz"}, {1560, "bit"},
    {1562, "varbit"}, {3802, "jsonb"},  {869, "inet"},      {650, "cidr"},    {829, "macaddr"},
    {1000, "bool[]"}, {1007, "int4[]"}, {1009, "text[]"},   {2249, "record"}, {705, "unknown"},
};

} // namespace

std::span<const AcceptedType> compatibilityTable() {
    return kTable;
}

bool accepts(FieldKind kind, Oid oid, const QString& typeName) {
    for (const AcceptedType& row : kTable) {
        if (row.kind != kind)
            continue;
        if (row.oid != 0 ? row.oid == oid
                         : (oid >= firstNormalObjectId && typeName == QLatin1String(row.name)))
            return true;
    }
    return false;
}

QString builtinTypeName(Oid oid) {
    for (const AcceptedType& row : kTable)
        if (row.oid == oid && row.oid != 0)
            return QString::fromLatin1(row.name);
    for (const NamedOid& row : kOtherNames)
        if (row.oid == oid)
            return QString::fromLatin1(row.name);
    return {};
}

QString kindName(const FieldDef& field) {
    switch (field.kind) {
    case FieldKind::Text:
        return field.maxLength > 0 ? QStringLiteral("text(%1)").arg(field.maxLength) : QStringLiteral("text");
    case FieldKind::Double:
        return QStringLiteral("double");
    case FieldKind::Integer:
        return QStringLiteral("integer");
    case FieldKind::Boolean:
        return QStringLiteral("boolean");
    case FieldKind::Date:
        return QStringLiteral("date");
    case FieldKind::Timestamp:
        return QStringLiteral("timestamp");
    case FieldKind::Uuid:
        return QStringLiteral("uuid");
    }
    return {};
}

} // namespace brindlo::pg
