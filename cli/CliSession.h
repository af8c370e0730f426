#pragma once
// The login of every command that works on a company database: one attempt as the login dialog makes
// it (directory, company database, user and password, the user's right to use the application), with
// the company and user from the options and the password from BRINDLO_PASSWORD, the terminal (typed
// without echo) or standard input (--password-stdin); never from an argument. The remembered-login
// file is neither read nor written.
#include "cli/CliArguments.h"
#include "session/u_dmCon.h"

namespace brindlo::cli {

class CliSession {
public:
    // Logs in; throws the login's own errors (pg::ConnectionError when a server cannot be reached).
    explicit CliSession(const Arguments& args);

    TdmCon& dm() { return m_dm; }

private:
    TdmCon m_dm;
};

// Whether progress may be shown: standard error is a terminal.
bool showProgress();
// A progress line on standard error, replaced by the next one, when standard error is a terminal.
void progress(std::string_view text);

} // namespace brindlo::cli
