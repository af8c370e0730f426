#pragma once
// A parameterised query with declared, typed fields. Opening runs the statement, fetches the whole
// result, checks every declared field against the result's columns and converts the values; the
// connection is not needed again until the next open or refresh.
#include "pg/Connection.h"
#include "pg/Fields.h"
#include "pg/Parameters.h"

#include <QList>
#include <QVariant>
#include <utility>
#include <vector>

namespace brindlo::pg {

class Query {
public:
    // name: the query's component name, quoted in its error messages ("dsEmitent").
    Query(Connection& connection, QString name, const QString& sql, QList<FieldDef> fields);

    const QString& name() const { return m_name; }
    const QString& sql() const { return m_sql; }
    Connection& connection() const { return *m_connection; }
    const QList<FieldDef>& fields() const { return m_fields; }
    QStringList paramNames() const { return m_params.names(); }

    // Parameters by name, case-insensitive, bound as text; nullopt (or a parameter never set) is NULL.
    void setParam(const QString& name, const std::optional<QString>& value) { m_params.set(name, value); }
    void setParamValue(const QString& name, const QVariant& value) {
        m_params.set(name, Parameters::textOf(value));
    }
    std::optional<QString> param(const QString& name) const { return m_params.get(name); }

    // Master-detail: at each open or refresh, each listed parameter takes the value of the master's
    // field on the master's current row (NULL when the master is closed or empty).
    void setMaster(const Query* master, QList<std::pair<QString, QString>> paramFromMasterField);
    const Query* master() const { return m_master; }

    // Opening an open query does nothing. On failure the query stays closed. Throws DatabaseError
    // (server message) or FieldError (declared field missing, of an incompatible type, or unreadable).
    void open();
    void close();
    // Runs the statement again with the current parameter values (opens a closed query). On failure
    // the query keeps the rows it had.
    void refresh();
    bool isOpen() const { return m_open; }

    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    // Row navigation; the current row is the first after each open or refresh (-1 when empty).
    int currentRow() const { return m_current; }
    bool setCurrentRow(int row);
    bool first() { return setCurrentRow(0); }
    bool last() { return setCurrentRow(recordCount() - 1); }
    bool next() { return setCurrentRow(m_current + 1); }
    bool prior() { return setCurrentRow(m_current - 1); }

    // Index of a declared field by name (case-insensitive), -1 when not declared.
    int fieldIndex(const QString& name) const;
    // Typed value: QString (text, uuid without braces), double, int, bool, QDate, QDateTime;
    // a null QVariant for NULL.
    const QVariant& value(int row, int field) const;
    // The value of a declared field on the current row; null when the query is closed or empty.
    // An undeclared name throws UsageError.
    QVariant value(const QString& fieldName) const;
    QString text(const QString& fieldName) const { return value(fieldName).toString(); }
    bool isNull(const QString& fieldName) const { return value(fieldName).isNull(); }

private:
    void run(); // executes and replaces the rows; strong guarantee

    Connection* m_connection;
    QString m_name;
    QString m_sql;
    QList<FieldDef> m_fields;
    Parameters m_params;
    const Query* m_master = nullptr;
    QList<std::pair<QString, QString>> m_masterLinks;

    bool m_open = false;
    std::vector<std::vector<QVariant>> m_rows;
    int m_current = -1;
};

// A statement whose result is not read: a stored-function call "SELECT * FROM f(:p1, :p2)".
class Command {
public:
    Command(Connection& connection, QString name, const QString& sql);
    const QString& name() const { return m_name; }
    void setParam(const QString& name, const std::optional<QString>& value) { m_params.set(name, value); }
    // A parameter given as UTF-8 text, handed to the server without conversion (a large JSON text).
    void setParamUtf8(const QString& name, std::string value) { m_params.setUtf8(name, std::move(value)); }
    // Throws DatabaseError with the server's message (an exception raised in the function included).
    void execute();

private:
    Connection* m_connection;
    QString m_name;
    Parameters m_params;
};

} // namespace brindlo::pg
