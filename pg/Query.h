#pragma once
// A parameterised query with declared, typed fields. Opening runs the statement, checks every declared
// field against the result's columns and converts the values straight into a column table as the rows
// arrive; the connection is not needed again until the next open or refresh.
#include "pg/ColumnTable.h"
#include "pg/Connection.h"
#include "pg/Fields.h"
#include "pg/Parameters.h"

#include <QList>
#include <QVariant>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace brindlo::pg {

class Query {
public:
    // name: the query's component name, quoted in its error messages ("dsEmitent").
    Query(Connection& connection, QString name, const QString& sql, QList<FieldDef> fields);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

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

    // Master-detail: this query becomes a detail of `master`. Each listed parameter takes the value of
    // the master's field on the master's current row (NULL when the master is closed or empty) at
    // every open and refresh of the detail, and whenever the master's current row changes (a move, or
    // the master's open or refresh) while the detail is open: the detail then runs again at once, and
    // moves to its first row, only when one of the values differs from those it last ran with.
    // A detail follows its master's moves (and its own details follow it) until either is destroyed.
    void setMaster(Query* master, QList<std::pair<QString, QString>> paramFromMasterField);
    const Query* master() const { return m_master; }

    // Opening an open query does nothing. On failure the query stays closed. Throws DatabaseError
    // (server message) or FieldError (declared field missing, of an incompatible type, or unreadable).
    void open();
    void close();
    // Runs the statement again with the current parameter values (opens a closed query). On failure
    // the query keeps the rows it had.
    void refresh();
    bool isOpen() const { return m_open; }

    // A refresh in two steps, for a statement that runs on another thread while this query stays as it
    // is: fetchOn runs the statement with the current parameter values on `connection` (a connection
    // of that thread; the query itself is only read, and its parameters must not change meanwhile),
    // telling `onRows` the number of rows fetched so far every few thousand rows (it may throw to stop
    // the statement); install then takes the rows as the query's own in one step, as refresh does, and
    // leaves the query's former rows in `rows`, for the caller to free (on its own thread).
    struct Fetched {
        ColumnTable table;
        TextParams params;
    };
    Fetched fetchOn(Connection& connection, const std::function<void(std::size_t)>& onRows = {}) const;
    void install(Fetched& rows);

    // Several queries in one round trip (Connection::executeTogether), each with the parameter values
    // given (`params`, positional, see paramsWith), on any thread; the queries themselves are only read.
    // What became of each, in order: its rows, or the error it raised (a field that does not match
    // included).
    struct Request {
        const Query* query;
        TextParams params;
    };
    struct FetchedOrError {
        Fetched rows;
        std::exception_ptr error;
    };
    static std::vector<FetchedOrError> fetchTogether(Connection& connection, const std::vector<Request>& requests);
    // The query's current parameter values with some of them replaced by name.
    TextParams paramsWith(const std::vector<std::pair<QString, std::optional<QString>>>& values) const;
    // The values the parameters linked to the master take from the master's row `masterRow` (the rest
    // as they are now): what the query would run with once the master stands on that row.
    TextParams paramsAtMasterRow(int masterRow) const;
    // Whether the query runs again by itself when its master's current row moves (the default). A view
    // that fetches the details on a thread of its own turns it off and installs them itself.
    void setFollowsMaster(bool on) { m_followsMaster = on; }

    int recordCount() const { return static_cast<int>(m_table.rowCount()); }
    bool isEmpty() const { return m_table.rowCount() == 0; }
    // The rows, one column per declared field in declared order; empty while closed. The object stays
    // the same for the query's life, so a view may keep a pointer to it and re-read it after a change.
    const ColumnTable& table() const { return m_table; }

    // Row navigation; the current row is the first after each open or refresh (-1 when empty).
    // A move to another row makes the open details follow (see setMaster); their errors are passed on.
    int currentRow() const { return m_current; }
    bool setCurrentRow(int row);
    bool first() { return setCurrentRow(0); }
    bool last() { return setCurrentRow(recordCount() - 1); }
    bool next() { return setCurrentRow(m_current + 1); }
    bool prior() { return setCurrentRow(m_current - 1); }

    // Told after each change: the rows were replaced (open, refresh, following the master) or cleared
    // (close), or the current row moved. Views re-read the table or the current row then. The handler
    // runs before the details follow the new current row, so it may move the current row itself.
    enum class Change { Rows, CurrentRow };
    void setChangeHandler(std::function<void(Change)> handler) { m_changeHandler = std::move(handler); }

    // Index of a declared field by name (case-insensitive), -1 when not declared.
    int fieldIndex(const QString& name) const;
    // Typed value: QString (text, uuid without braces), double, int, bool, QDate, QDateTime;
    // a null QVariant for NULL.
    QVariant value(int row, int field) const;
    // The value of a declared field on the current row; null when the query is closed or empty.
    // An undeclared name throws UsageError.
    QVariant value(const QString& fieldName) const;
    QString text(const QString& fieldName) const { return value(fieldName).toString(); }
    bool isNull(const QString& fieldName) const { return value(fieldName).isNull(); }

private:
    void bindFromMaster();
    void run(); // executes and replaces the rows; strong guarantee for this query's rows
    ColumnTable fetchTable(Connection& connection, const std::function<void(std::size_t)>& onRows) const;
    class TableFiller; // checks a result's columns against the declared fields and converts its rows
    void masterMoved();
    void changed(Change change); // tells the handler, then the details follow

    Connection* m_connection;
    QString m_name;
    QString m_sql;
    QList<FieldDef> m_fields;
    Parameters m_params;
    Query* m_master = nullptr;
    QList<std::pair<QString, QString>> m_masterLinks;
    std::vector<Query*> m_details;
    std::function<void(Change)> m_changeHandler;
    TextParams m_lastRunParams; // the values the rows were fetched with
    bool m_followsMaster = true;

    bool m_open = false;
    ColumnTable m_table;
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
    // `onSent`: see Connection::executeUtf8.
    void execute(const std::function<void()>& onSent = {});

private:
    Connection* m_connection;
    QString m_name;
    Parameters m_params;
};

} // namespace brindlo::pg
