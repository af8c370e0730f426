#pragma once
// An error of the session layer whose message (UTF-8) is shown to the user as it is.
#include <QString>
#include <stdexcept>

namespace brindlo::session {

class SessionError : public std::runtime_error {
public:
    explicit SessionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace brindlo::session
