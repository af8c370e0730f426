#pragma once
// One login attempt, without widgets: looks the company up in the directory, points conKiv at the
// company database, checks the user and the user's right to use this application, and fills the
// session variables of the data module.
#include "pg/Query.h"

#include <QString>
#include <QVariant>
#include <exception>
#include <thread>

class TdmCon;

namespace brindlo::session {

// The password text the company database compares with the stored one: the lower-case hex SHA-256 of
// the UTF-8 password when pwHashType is exactly "HashSHA2", otherwise the password as typed (a null or
// empty pwHashType included).
QString passwordTextToSend(const QString& password, const QVariant& pwHashType);

// "http" when jasIp contains "8080" anywhere, else "https".
QString jasProtocolFor(const QString& jasIp);

struct LoginInput {
    QString company;  // the Company box, as typed
    QString user;     // the UserName box, as typed
    QString password; // the Password box, as typed
};

class LoginAttempt {
public:
    explicit LoginAttempt(TdmCon& dm);
    ~LoginAttempt(); // waits for a directory connection being opened
    LoginAttempt(const LoginAttempt&) = delete;
    LoginAttempt& operator=(const LoginAttempt&) = delete;

    // Opens the directory connection on a thread of its own while the user types (the dialog is
    // shown), so that the attempt finds it open. Quiet: a configuration that fails here is read again,
    // and reported, by the attempt itself; a directory that cannot be reached is reported by the next
    // attempt, which does not try again (the user would wait for two connect timeouts), unless the
    // configuration changed meanwhile. The attempt after that connects anew.
    void prepare();

    // The directory query, on dm.conKivMob.
    brindlo::pg::Query dsKivMobil;

    // Runs one attempt; returns normally only when the user may work. Any failure is thrown with the
    // message the user sees; the data module keeps what the attempt had changed up to that point.
    // applicationTitle: the name sent to the per-user rights lookup and quoted in its message.
    // rememberedLoginPath: where the company and user name are remembered first of all; empty: nowhere
    // (the command line keeps no remembered login).
    // Configuration (directory address, database password) is read from the configuration file.
    void run(const LoginInput& input, const QString& applicationTitle, const QString& rememberedLoginPath);

    // The data module the attempts fill.
    TdmCon& dataModule() const { return *m_dm; }

private:
    void attempt(const LoginInput& input, const QString& applicationTitle, const QString& rememberedLoginPath);
    void finishPreparing();

    TdmCon* m_dm;
    std::thread m_preparing; // opens dm.conKivMob; the attempt waits for it before using it
    // What the last preparation met, and with which settings of dm.conKivMob (read by the attempt once
    // the thread has ended).
    std::exception_ptr m_prepareError;
    brindlo::pg::ConnectionSettings m_preparedSettings;
};

} // namespace brindlo::session
