#pragma once
// The named text parameters of one statement.
#include "pg/Connection.h"
#include "pg/NamedParameters.h"

#include <QVariant>
#include <optional>
#include <string>
#include <vector>

namespace brindlo::pg {

class Parameters {
public:
    explicit Parameters(const QString& sql);

    const std::string& positionalSql() const { return m_parsed.sql; }
    const QStringList& names() const { return m_parsed.names; }

    // Looks the name up case-insensitively (a leading ':' is ignored). Unknown name: UsageError.
    // nullopt binds NULL; a parameter never set is NULL too.
    void set(const QString& name, const std::optional<QString>& value);
    // Sets a parameter to text already in UTF-8, kept as it is (no conversion to QString and back);
    // for large values. A later set() of the same parameter replaces it.
    void setUtf8(const QString& name, std::string value);
    std::optional<QString> get(const QString& name) const;
    void clear();

    const TextParams& values() const { return m_values; }
    // The values as UTF-8 for Connection::executeUtf8 (null pointer: NULL); `storage` keeps the
    // converted texts alive for as long as the pointers are used.
    std::vector<const char*> utf8Values(std::vector<QByteArray>& storage) const;

    // The text PostgreSQL reads for a typed value: numbers in C notation, ISO dates, true/false;
    // a null QVariant gives NULL.
    static std::optional<QString> textOf(const QVariant& value);

private:
    qsizetype indexOf(const QString& name) const;

    PositionalSql m_parsed;
    TextParams m_values;
    std::vector<std::optional<std::string>> m_utf8; // set by setUtf8; takes precedence over m_values
};

} // namespace brindlo::pg
