#include "session/LoginAttempt.h"

#include "session/Config.h"
#include "session/RememberedLogin.h"
#include "session/SessionError.h"
#include "session/u_dmCon.h"

#include <QCryptographicHash>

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

void LoginAttempt::run(const LoginInput& input, const QString& applicationTitle,
                       const QString& rememberedLoginPath) {
    TdmCon& dm = *m_dm;

    // Remembered before any check, so that a failed attempt is remembered too.
    if (!rememberedLoginPath.isEmpty())
        saveRememberedLogin(rememberedLoginPath, {input.company, input.user});
    dm.glNumeFirma = input.company;
    // The directory's address, the password, and the sslmode and CA of both connections (by default
    // require, or verify-full with a CA), read again at each attempt.
    dm.applyConfiguration(readSessionConfig());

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
    dm.dsEmitent.open();
    if (dm.dsEmitent.isEmpty())
        throw SessionError(QStringLiteral("User, Password eronate"));

    dm.dsAplicatieMobEmitent.close();
    dm.dsAplicatieMobEmitent.setParam(QStringLiteral("pEmitent"), input.user);
    dm.dsAplicatieMobEmitent.setParam(QStringLiteral("pAplicatieMob"), applicationTitle);
    dm.dsAplicatieMobEmitent.open();
    if (dm.dsAplicatieMobEmitent.isEmpty())
        throw SessionError(QStringLiteral("Aplicatia %1 nu este disponibila pentru user-ul %2")
                               .arg(applicationTitle, input.user));

    dm.glUser = input.user;
    dm.glUserPass = input.password;
    dm.glDataBase = dbName;
    dm.glUserRol = dm.dsAplicatieMobEmitent.text(QStringLiteral("rol"));
    dm.glEuPL = dm.dsEmitent.text(QStringLiteral("eu_punct_lucru"));

    if (dm.dsEu.isOpen())
        dm.dsEu.refresh();
    else
        dm.dsEu.open();
    dm.dsEu.first();
    dm.glJasIP = dm.dsEu.text(QStringLiteral("jas_ip"));
    dm.glJasProtocol = jasProtocolFor(dm.glJasIP);
}

} // namespace brindlo::session
