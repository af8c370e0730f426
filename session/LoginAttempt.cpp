#include "session/LoginAttempt.h"

#include "diagnostics/Log.h"
#include "diagnostics/Program.h"
#include "session/Config.h"
#include "session/RememberedLogin.h"
#include "session/SessionError.h"
#include "session/u_dmCon.h"

#include <QCryptographicHash>
#include <QDir>
#include <utility>

namespace brindlo::session {

using pg::FieldKind;

QString passwordTextToSend(const QString& password, const QVariant& pwHashType) {
    if (!pwHashType.isNull() && pwHashType.toString() == QLatin1String("HashSHA2"))
        return QString::fromLatin1(
            QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
    return password;
}

QString jasProtocolFor(const QString& jasIp) {
    return jasIp.contains(QLatin1String("8080")) ? QStringLiteral("http") : QStringLiteral("https");
}

namespace {

QList<pg::FieldDef> kivMobilFields() {
    return {
        {QStringLiteral("nume_firma"), FieldKind::Text, 200},
        {QStringLiteral("ip"), FieldKind::Text, 0},
        {QStringLiteral("port"), FieldKind::Integer, 0},
        {QStringLiteral("db_name"), FieldKind::Text, 0},
        {QStringLiteral("activ"), FieldKind::Boolean, 0},
        {QStringLiteral("m_site"), FieldKind::Boolean, 0},
        {QStringLiteral("pw_hash_type"), FieldKind::Text, 23},
    };
}

// Runs its action when the scope ends, however it ends.
template <class F> class AtScopeEnd {
public:
    explicit AtScopeEnd(F f) : m_f(std::move(f)) {}
    ~AtScopeEnd() { m_f(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    F m_f;
};

} // namespace

LoginAttempt::LoginAttempt(TdmCon& dm)
    : dsKivMobil(dm.conKivMob, QStringLiteral("dsKivMobil"),
                 QStringLiteral("select * from m_firma where nume_firma = :pNumeFirma ;"), kivMobilFields()),
      m_dm(&dm) {}

LoginAttempt::~LoginAttempt() {
    finishPreparing();
}

void LoginAttempt::prepare() {
    if (m_preparing.joinable() || m_dm->conKivMob.isConnected())
        return;
    try {
        m_dm->applyConfiguration(readSessionConfig());
    } catch (const std::exception&) {
        return; // the attempt reads the configuration again and reports it
    }
    pg::Connection& directory = m_dm->conKivMob;
    m_prepareError = nullptr;
    m_preparedSettings = directory.settings();
    m_preparing = std::thread([this, &directory] {
        try {
            directory.connect();
        } catch (const pg::DatabaseError&) {
            m_prepareError = std::current_exception(); // read by the attempt after the join
        }
    });
}

void LoginAttempt::finishPreparing() {
    if (m_preparing.joinable())
        m_preparing.join();
}

void LoginAttempt::run(const LoginInput& input, const QString& applicationTitle,
                       const QString& rememberedLoginPath) {
    finishPreparing(); // the directory connection is this thread's again
    // In the support log: who logs in where, and how it ended; never the password nor its digest.
    diagnostics::runLogged(QStringLiteral("Autentificare"),
                           QStringLiteral("firma \"%1\", utilizator \"%2\", aplicatia %3")
                               .arg(input.company, input.user, applicationTitle),
                           [&](diagnostics::CommandLog& logged) {
                               attempt(input, applicationTitle, rememberedLoginPath);
                               const pg::ConnectionSettings& company = m_dm->conKiv.settings();
                               logged.result(QStringLiteral("baza %1 pe serverul %2:%3")
                                                 .arg(company.database, company.server)
                                                 .arg(company.port));
                           });
}

void LoginAttempt::attempt(const LoginInput& input, const QString& applicationTitle,
                           const QString& rememberedLoginPath) {
    TdmCon& dm = *m_dm;

    // Remembered before any check, so that a failed attempt is remembered too.
    if (!rememberedLoginPath.isEmpty())
        saveRememberedLogin(rememberedLoginPath, {input.company, input.user});
    dm.glNumeFirma = input.company;
    // The directory's address, the password, and the sslmode and CA of both connections (by default
    // require, or verify-full with a CA), read again at each attempt.
    const SessionConfig config = readSessionConfig();
    diagnostics::logInfo(QStringLiteral("Configurare citita din %1; directorul de firme: %2:%3")
                             .arg(QDir::toNativeSeparators(config.path), config.directoryHost)
                             .arg(config.directoryPort));
    diagnostics::logStatementTimings(config.logStatements);
    dm.applyConfiguration(config);
    // The directory the preparation could not reach, with the settings read now: its own failure, at
    // once, not a second wait for the same server.
    if (const std::exception_ptr failed = std::exchange(m_prepareError, nullptr);
        failed && !dm.conKivMob.isConnected() && dm.conKivMob.settings() == m_preparedSettings)
        std::rethrow_exception(failed);

    dsKivMobil.close();
    dsKivMobil.setParam(QStringLiteral("pNumeFirma"), input.company);
    dsKivMobil.open();
    AtScopeEnd closeQueries([&] {
        dm.dsEmitent.close();
        dsKivMobil.close();
    });
    if (dsKivMobil.isEmpty())
        throw SessionError(QStringLiteral("Companie inexistenta"));

    const QString dbName = dsKivMobil.text(QStringLiteral("db_name"));
    const QVariant port = dsKivMobil.value(QStringLiteral("port"));
    dm.conKiv.setServer(dsKivMobil.text(QStringLiteral("ip")));
    dm.conKiv.setPort(port.isNull() ? 5432 : port.toInt()); // a row without a port means the default
    dm.conKiv.setDatabase(dbName); // with the configured sslmode: a server without SSL is refused

    dm.dsEmitent.close();
    dm.dsEmitent.setParam(QStringLiteral("pEmitent"), input.user);
    dm.dsEmitent.setParam(
        QStringLiteral("pP"),
        passwordTextToSend(input.password, dsKivMobil.value(QStringLiteral("pw_hash_type"))));
    dm.dsAplicatieMobEmitent.setParam(QStringLiteral("pEmitent"), input.user);
    dm.dsAplicatieMobEmitent.setParam(QStringLiteral("pAplicatieMob"), applicationTitle);

    // The three company queries depend on none of the others' results: they go to the server together,
    // in one round trip (the first one connects conKiv to the company database). Their rows are taken
    // in the order of the checks, each only once the check before it passed, so that a failed attempt
    // leaves the queries as the checks one by one would.
    std::vector<pg::Query::FetchedOrError> fetched = pg::Query::fetchTogether(
        dm.conKiv, {{&dm.dsEmitent, dm.dsEmitent.paramsWith({})},
                    {&dm.dsAplicatieMobEmitent, dm.dsAplicatieMobEmitent.paramsWith({})},
                    {&dm.dsEu, dm.dsEu.paramsWith({})}});
    const auto take = [&](pg::Query& query, pg::Query::FetchedOrError& rows) {
        if (rows.error)
            std::rethrow_exception(rows.error);
        query.install(rows.rows);
    };

    take(dm.dsEmitent, fetched[0]);
    if (dm.dsEmitent.isEmpty())
        throw SessionError(QStringLiteral("User, Password eronate"));

    dm.dsAplicatieMobEmitent.close();
    take(dm.dsAplicatieMobEmitent, fetched[1]);
    if (dm.dsAplicatieMobEmitent.isEmpty())
        throw SessionError(QStringLiteral("Aplicatia %1 nu este disponibila pentru user-ul %2")
                               .arg(applicationTitle, input.user));

    dm.glUser = input.user;
    dm.glUserPass = input.password;
    dm.glDataBase = dbName;
    dm.glUserRol = dm.dsAplicatieMobEmitent.text(QStringLiteral("rol"));
    dm.glEuPL = dm.dsEmitent.text(QStringLiteral("eu_punct_lucru"));

    take(dm.dsEu, fetched[2]); // opens dsEu, or refreshes it when it was open
    dm.dsEu.first();
    dm.glJasIP = dm.dsEu.text(QStringLiteral("jas_ip"));
    dm.glJasProtocol = jasProtocolFor(dm.glJasIP);
}

} // namespace brindlo::session
