#pragma once
// Ends both directions of a connected socket, so that a thread blocked on it returns with an error.

namespace brindlo::platform {

// `socket` is the descriptor libpq reports (PQsocket); negative values are ignored.
void shutdownSocket(int socket);

} // namespace brindlo::platform
