#pragma once
// The session data module: the two PostgreSQL connections, the company-database queries of the login,
// the grid style sheet and the session variables that the login fills.
#include "gridengine/GridStyleSheet.h"
#include "pg/Connection.h"
#include "pg/Query.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

namespace brindlo::session {
struct SessionConfig;
}

// The grid style sheet's types, named as the data module has always named them.
using TcxStyle = brindlo::grid::TcxStyle;
using TcxGridTableViewStyleSheet = brindlo::grid::TcxGridTableViewStyleSheet;

class TdmCon : public QObject {
    Q_OBJECT
public:
    // Creation connects to nothing and reads no configuration.
    explicit TdmCon(QObject* parent = nullptr);
    ~TdmCon() override;

    // Company database: re-pointed by each login attempt; kept open between statements and closed once
    // it has been idle for the configured while (so are the connections the work windows' commands
    // borrow, pg::ConnectionPool::shared()).
    brindlo::pg::Connection conKiv;
    // Company directory (kiv_mob): stays connected once connected.
    brindlo::pg::Connection conKivMob;

    // Queries of the login, on conKiv.
    brindlo::pg::Query dsEmitent;
    brindlo::pg::Query dsAplicatieMobEmitent;
    brindlo::pg::Query dsEu;

    // The styles cxStyle1..cxStyle14 as the sheet uses them.
    TcxGridTableViewStyleSheet GridTableViewStyleSheetDevExpress;

    // Session variables: empty until a login attempt writes them.
    QString glNumeFirma;
    QString glUser;
    QString glUserPass;
    QString glDataBase;
    QString glUserRol;
    QString glEuPL;
    QString glJasIP;
    QString glJasProtocol;
    QString glUserDocsPath;

    // Takes the directory's address, the password of the database user and the TLS settings of both
    // connections from the configuration.
    void applyConfiguration(const brindlo::session::SessionConfig& config);

    // How long an unused company connection stays open (a minute unless configured).
    void setIdleClose(std::chrono::milliseconds idle);
    std::chrono::milliseconds idleClose() const { return m_idleClose; }

private:
    void closeIdleConnections();

    std::chrono::milliseconds m_idleClose{std::chrono::minutes(1)};
    QTimer m_idleTimer;
};

extern TdmCon* dmCon;
