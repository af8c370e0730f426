#pragma once
// The session data module: the two PostgreSQL connections, the company-database queries of the login,
// the grid style sheet and the session variables that the login fills.
#include "pg/Connection.h"
#include "pg/Query.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <optional>

namespace brindlo::session {
struct SessionConfig;
}

// One named style of the grid style sheet; an absent value leaves the grid's own.
struct TcxStyle {
    QString name;
    std::optional<QColor> color; // background
    std::optional<QColor> textColor;
    std::optional<QFont> font;
};

// The table-view style sheet of the data grids: one style per element of the grid.
struct TcxGridTableViewStyleSheet {
    QString caption;
    TcxStyle background, content, contentEven, contentOdd, filterBox, incSearch, footer, group, groupByBox,
        header, inactive, indicator, preview, selection;
};

class TdmCon : public QObject {
    Q_OBJECT
public:
    // Creation connects to nothing and reads no configuration.
    explicit TdmCon(QObject* parent = nullptr);
    ~TdmCon() override;

    // Company database: re-pointed by each login attempt; released after each operation.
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

    // Takes the directory's address and the password of the database user from the configuration.
    void applyConfiguration(const brindlo::session::SessionConfig& config);
};

extern TdmCon* dmCon;
