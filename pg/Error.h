#pragma once
// Errors of the PostgreSQL layer. what() is UTF-8 text meant for the user: the server's or libpq's own
// message, or one of the layer's own sentences about a declared field.
#include <QString>
#include <stdexcept>

namespace brindlo::pg {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The server cannot be reached, or the connection broke during a statement.
class ConnectionError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The server does not speak SSL while the connection's sslmode requires an encrypted connection: the
// connection was refused before any password was sent.
class NotEncryptedError : public ConnectionError {
public:
    using ConnectionError::ConnectionError;
};

// A declared field that the result lacks, delivers with an incompatible type, or whose value cannot be
// read as the declared kind.
class FieldError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A statement names a parameter that the query does not have, or the like: a programming error.
class UsageError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace brindlo::pg
