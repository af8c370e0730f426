#pragma once
// Asks a PostgreSQL server whether it speaks SSL, as a client does before its startup message: an
// SSLRequest, answered with one byte, 'S' or 'N'. Nothing else is sent, no password in particular.
#include <QString>
#include <optional>

namespace brindlo::pg {

// true: the server answered 'S'; false: 'N'; nullopt: no answer within timeoutMs (unreachable, closed,
// or anything else than those two bytes). host: a name or an address (not a socket folder).
std::optional<bool> serverSpeaksSsl(const QString& host, int port, int timeoutMs);

} // namespace brindlo::pg
