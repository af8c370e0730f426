#pragma once
// Named parameters (:pName) in SQL text, turned into PostgreSQL's positional $1..$n.
#include <QString>
#include <QStringList>
#include <string>

namespace brindlo::pg {

struct PositionalSql {
    std::string sql;   // UTF-8, with $1..$n in place of the names
    QStringList names; // names[i] is the parameter sent as $(i+1); first spelling kept
};

// A name is a colon followed by a letter or underscore and then letters, digits or underscores.
// Quoted strings ('..', E'..'), quoted identifiers, dollar-quoted bodies, comments and `::` casts are
// left alone. The same name used twice (compared case-insensitively) becomes the same $n.
PositionalSql toPositional(const QString& sql);

} // namespace brindlo::pg
