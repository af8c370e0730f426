#pragma once
// The socket of a database connection as the PostgreSQL layer handles it beside libpq: a duplicate of its
// own for cutting the connection from another thread, and a bounded wait while a connection is opened.

namespace brindlo::platform {

// Ends both directions of a connected socket, so that a thread blocked on it (through any descriptor of
// the same socket) returns with an error. `socket` is a descriptor as libpq reports them (PQsocket);
// negative values are ignored.
void shutdownSocket(int socket);

// A second descriptor of the same socket, which stays valid (and keeps its number from being given to
// another socket) until closeSocket, whatever becomes of the first; -1 when it cannot be made.
int duplicateSocket(int socket);
// Closes a descriptor made by duplicateSocket; negative values are ignored.
void closeSocket(int socket);

// Waits at most `timeoutMs` until the socket can be read (`forWrite` false) or written: 1 when it can,
// 0 when the time ran out, -1 on an error (which the next operation on the socket reports).
int waitForSocket(int socket, bool forWrite, int timeoutMs);

} // namespace brindlo::platform
