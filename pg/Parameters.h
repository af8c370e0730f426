#pragma once
// The named text parameters of one statement.
#include "pg/Connection.h"
#include "pg/NamedParameters.h"

#include <QVariant>

namespace brindlo::pg {

class Parameters {
public:
    explicit Parameters(const QString& sql);

    const std::string& positionalSql() const { return m_parsed.sql; }
    const QStringList& names() const { return m_parsed.names; }

    // Looks the name up case-insensitively (a leading ':' is ignored). Unknown name: UsageError.
    // nullopt binds NULL; a parameter never set is NULL too.
    void set(const QString& name, const std::optional<QString>& value);
    std::optional<QString> get(const QString& name) const;
    void clear();

    const TextParams& values() const { return m_values; }

    // The text PostgreSQL reads for a typed value: numbers in C notation, ISO dates, true/false;
    // a null QVariant gives NULL.
    static std::optional<QString> textOf(const QVariant& value);

private:
    qsizetype indexOf(const QString& name) const;

    PositionalSql m_parsed;
    TextParams m_values;
};

} // namespace brindlo::pg
