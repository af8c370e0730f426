#pragma once
// Declared, typed fields of a query and the PostgreSQL types each kind accepts.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

namespace brindlo::pg {

enum class FieldKind { Text, Double, Integer, Boolean, Date, Timestamp, Uuid };

struct FieldDef {
    QString name; // the result column's name
    FieldKind kind = FieldKind::Text;
    int maxLength = 0;     // text(n): n characters; 0 = unbounded text (or not a text kind)
    bool required = false; // the column is declared NOT NULL (informative: queries are read-only)
};

// Shorthands for declaring fields.
inline FieldDef textField(const QString& name, int maxLength) {
    return {name, FieldKind::Text, maxLength};
}
inline FieldDef memoField(const QString& name) {
    return {name, FieldKind::Text, 0};
}
inline FieldDef fieldOf(const QString& name, FieldKind kind) {
    return {name, kind, 0};
}

// "text", "text(100)", "double", "integer", "boolean", "date", "timestamp", "uuid".
QString kindName(const FieldDef& field);

using Oid = std::uint32_t;

// One row of the compatibility table: a PostgreSQL type a kind accepts.
struct AcceptedType {
    FieldKind kind;
    Oid oid;          // built-in type OID; 0 when the type is found by name (extension types)
    const char* name; // PostgreSQL's type name
};
std::span<const AcceptedType> compatibilityTable();

// Whether a result column of type `oid` (named `typeName`, needed only for extension types) can be
// read as `kind`.
bool accepts(FieldKind kind, Oid oid, const QString& typeName);

// PostgreSQL's name of a built-in type, empty when the OID is not one the layer knows.
QString builtinTypeName(Oid oid);

// First OID a database may give to types it creates itself (extensions, domains, user types).
constexpr Oid firstNormalObjectId = 16384;

} // namespace brindlo::pg
