#pragma once
// What each of Brindlo's programs does first, before its windows or commands: it names itself on
// every database connection (application_name "Brindlo 2026.01.28"), starts the support log and installs
// the crash reports beside it.
#include <QString>

namespace brindlo::diagnostics {

// `program`: "Brindlo" or "brindlo-cli". Never fails: a log or a report folder that cannot be made
// is done without.
void startProgram(const QString& program);

// The statements' timings in the log (the configuration's [log] statements=1, for a support case):
// each statement's SQL text, time and rows, never its parameters' values.
void logStatementTimings(bool on);

#ifdef BRINDLO_CRASH_SWITCH
// Only in the builds that run the tests: when $BRINDLO_CRASH_FOR_TEST is "segv" (a write through a null
// pointer) or "throw" (an exception nobody catches), crashes this way, here, so that a test can follow
// a crash report back to this function.
void crashIfAskedForTest();
#endif

} // namespace brindlo::diagnostics
