#pragma once
// An error of the session layer whose message (UTF-8) is shown to the user as it is.
#include <QString>
#include <stdexcept>

namespace brindlo::session {

class SessionError : public std::runtime_error {
public:
    explicit SessionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The configuration file is missing, unreadable or holds a key or value that is not allowed: the
// message names the file, the section and the key. Raised before any connection is made.
class ConfigError : public SessionError {
public:
    using SessionError::SessionError;
};

} // namespace brindlo::session
