/*
 * Holds the four linked queries of the Checkout window on the KIV connection: the transaction
 * list, the financial document, the commercial document and the commercial document's lines. The
 * list reads log_checkout joined with log_checkout_actions from a start date to today. The
 * constructor links the financial and commercial documents to the current list row, and the lines
 * to the current commercial document, through parameters named like the master fields. A search
 * runs either in one step (search) or in parts: beginSearch sets the date and returns the old one,
 * fetchList fetches on a connection the caller gives, then finishSearch installs the rows or
 * cancelSearch restores the old date. After followDocumentsApart, the window fetches a
 * transaction's documents itself with documentRequests and hands the results to installDocuments.
 */
#include "checkout/CheckoutLogData.h"

#include "diagnostics/Log.h"

#include <initializer_list>
#include <utility>

namespace brindlo::checkout {

using pg::FieldDef;
using pg::FieldKind;

namespace {

// Describes a text field. maxLength is 0 unless a length is given, and fields are optional by
// default.
FieldDef text(const char16_t* name, int maxLength = 0, bool required = false) {
    return {QString::fromUtf16(name), FieldKind::Text, maxLength, required};
}
FieldDef field(const char16_t* name, FieldKind kind, bool required = false) {
    return {QString::fromUtf16(name), kind, 0, required};
}

// The list's fields. The last one, actiune, comes from the joined log_checkout_actions; only
// data_ins_log and uuid_log are required.
QList<FieldDef> logCheckoutFields() {
    return {text(u"action_type"),
            text(u"payment_id"),
            text(u"holding_currency"),
            text(u"breakdown_type"),
            field(u"holding_currency_amount", FieldKind::Double),
            text(u"udf_2"),
            text(u"udf_3"),
            field(u"requested_on_utc", FieldKind::Timestamp),
            field(u"processed_on_utc", FieldKind::Timestamp),
            text(u"compania_aeriana"),
            text(u"nr_bilet"),
            text(u"err_ins_kiv"),
            field(u"data_fin_kiv", FieldKind::Date),
            text(u"tip_fin_kiv", 7),
            text(u"nr_fin_kiv", 15),
            field(u"data_com_kiv", FieldKind::Date),
            text(u"tip_com_kiv", 7),
            text(u"nr_com_kiv", 15),
            field(u"data_ins_log", FieldKind::Timestamp, true),
            field(u"uuid_log", FieldKind::Uuid, true),
            text(u"actiune")};
}

// The fields of a document, in the table's order; `financial` picks the financial document's set.
QList<FieldDef> docFields(bool financial) {
    // Both document kinds share the key and the tail; the flags decide the middle. The financial
    // set comes to 17 fields (deb_cred and da_nu_direct), the commercial set to 20 (the two VAT
    // and goods values and three booleans).
    QList<FieldDef> f{field(u"data_doc", FieldKind::Date, true), text(u"tip_doc", 7, true),
                      text(u"nr_doc", 15, true), text(u"partener", 100)};
    if (financial)
        f << text(u"deb_cred", 100);
    f << field(u"val_mon", FieldKind::Double);
    if (!financial)
        f << field(u"val_mon_tva", FieldKind::Double) << field(u"val_mon_marfa", FieldKind::Double);
    f << text(u"moneda", 3, true) << field(u"curs", FieldKind::Double) << text(u"conts_doc", 7)
      << text(u"conta_doc", 25);
    if (financial)
        f << field(u"da_nu_direct", FieldKind::Boolean, true);
    else
        f << field(u"da_nu_contare", FieldKind::Boolean, true)
          << field(u"da_nu_decl394", FieldKind::Boolean, true)
          << field(u"da_nu_jurnal_tva", FieldKind::Boolean, true);
    f << text(u"obs_txt", 200) << text(u"nr_nir_client") << text(u"reprezentind", 50)
      << text(u"payment_id", 50) << text(u"emitent", 100) << text(u"operator", 100, true);
    return f;
}

QList<FieldDef> docPozFields() {
    return {field(u"data_doc", FieldKind::Date, true),
            text(u"tip_doc", 7, true),
            text(u"nr_doc", 15, true),
            field(u"scv", FieldKind::Integer, true),
            text(u"articol", 200, true),
            field(u"cant", FieldKind::Double),
            text(u"um", 5, true),
            field(u"pret", FieldKind::Double),
            field(u"proc_tva", FieldKind::Double),
            text(u"detaliu_articol", 100),
            text(u"detaliu_text"),
            text(u"activitate", 50),
            text(u"loc", 25)};
}

// Parameters named like the master fields they take their values from.
QList<std::pair<QString, QString>> sameNames(std::initializer_list<const char16_t*> names) {
    // For example, u"nr_fin_kiv" yields the pair ("nr_fin_kiv", "nr_fin_kiv").
    QList<std::pair<QString, QString>> links;
    for (const char16_t* name : names)
        links.append({QString::fromUtf16(name), QString::fromUtf16(name)});
    return links;
}

} // namespace

// The first day of the previous month: step back one day from the first of this month, then take
// that month's first. A day in January gives 1 December of the year before.
QDate defaultStartDate(const QDate& today) {
    const QDate lastOfPreviousMonth = QDate(today.year(), today.month(), 1).addDays(-1);
    return QDate(lastOfPreviousMonth.year(), lastOfPreviousMonth.month(), 1);
}

CheckoutLogData::CheckoutLogData(pg::Connection& conKiv)
    : m_connection(conKiv),
      m_logCheckout(conKiv, QStringLiteral("dsLogCheckout"),
                    QStringLiteral("select log_checkout.*, log_checkout_actions.actiune from log_checkout"
                                   " left outer join log_checkout_actions"
                                   " on log_checkout.action_type = log_checkout_actions.action_type"
                                   " and log_checkout.breakdown_type = log_checkout_actions.breakdown_type"
                                   " where requested_on_utc between :pDataIncep and current_date"
                                   " order by requested_on_utc, payment_id ;"),
                    logCheckoutFields()),
      m_docFinanciar(
          conKiv, QStringLiteral("dsDocFinanciar"),
          QStringLiteral("select data_doc, tip_doc, nr_doc, partener, deb_cred, val_mon, moneda, curs,"
                         " conts_doc, conta_doc, obs_txt, nr_nir_client, reprezentind, payment_id,"
                         " da_nu_direct, emitent, operator from doc where data_doc = :data_fin_kiv"
                         " and tip_doc = :tip_fin_kiv and nr_doc = :nr_fin_kiv ;"),
          docFields(true)),
      m_docComercial(conKiv, QStringLiteral("dsDocComercial"),
                     QStringLiteral("select data_doc, tip_doc, nr_doc, partener, val_mon, val_mon_tva,"
                                    " val_mon_marfa, moneda, curs, conts_doc, conta_doc, da_nu_contare,"
                                    " da_nu_decl394, da_nu_jurnal_tva, obs_txt, nr_nir_client, reprezentind,"
                                    " payment_id, emitent, operator from doc where data_doc = :data_com_kiv"
                                    " and tip_doc = :tip_com_kiv and nr_doc = :nr_com_kiv ;"),
                     docFields(false)),
      m_docPozComercial(
          conKiv, QStringLiteral("dsDocPozComercial"),
          QStringLiteral("select data_doc, tip_doc, nr_doc, scv, articol, cant, um, pret, proc_tva,"
                         " detaliu_articol, detaliu_text, activitate, loc from doc_poz"
                         " where data_doc = :data_doc and tip_doc = :tip_doc and nr_doc = :nr_doc"
                         " order by scv ;"),
          docPozFields()) {
    // The document queries take their keys from the current transaction. The lines follow the
    // commercial document, not the list, so they change whenever that document's current row
    // moves.
    m_docFinanciar.setMaster(&m_logCheckout, sameNames({u"data_fin_kiv", u"tip_fin_kiv", u"nr_fin_kiv"}));
    m_docComercial.setMaster(&m_logCheckout, sameNames({u"data_com_kiv", u"tip_com_kiv", u"nr_com_kiv"}));
    m_docPozComercial.setMaster(&m_docComercial, sameNames({u"data_doc", u"tip_doc", u"nr_doc"}));
}

void CheckoutLogData::search(const QDate& startDate) {
    const pg::Connection::Use use(m_connection); // one connection for the four statements
    // An empty date binds NULL: nothing lies between it and today, so the list opens empty.
    if (startDate.isValid())
        m_logCheckout.setParamValue(QStringLiteral("pDataIncep"), startDate);
    else
        m_logCheckout.setParam(QStringLiteral("pDataIncep"), std::nullopt);
    // The list comes first, ahead of its documents, and the commercial document ahead of its
    // lines, matching the master links. A query that is already open is refreshed, not opened
    // again.
    for (pg::Query* query : {&m_logCheckout, &m_docFinanciar, &m_docComercial, &m_docPozComercial}) {
        if (query->isOpen())
            query->refresh();
        else
            query->open();
    }
}

std::optional<QString> CheckoutLogData::beginSearch(const QDate& startDate) {
    // Returns the previous parameter text so that cancelSearch can put it back; nothing is fetched
    // here.
    const std::optional<QString> previous = m_logCheckout.param(QStringLiteral("pDataIncep"));
    if (startDate.isValid())
        m_logCheckout.setParamValue(QStringLiteral("pDataIncep"), startDate);
    else
        m_logCheckout.setParam(QStringLiteral("pDataIncep"), std::nullopt);
    return previous;
}

pg::Query::Fetched CheckoutLogData::fetchList(pg::Connection& connection,
                                              const std::function<void(std::size_t rows)>& onRows) const {
    // Runs on `connection` rather than the data's own and only fetches. The log entry shows the
    // start date text, or nothing when it is NULL.
    return diagnostics::runLogged(
        QStringLiteral("Lista tranzactiilor"),
        QStringLiteral("de la %1").arg(m_logCheckout.param(QStringLiteral("pDataIncep")).value_or(QString())),
        [&](diagnostics::CommandLog& logged) {
            pg::Query::Fetched rows = m_logCheckout.fetchOn(connection, onRows);
            logged.result(QStringLiteral("%1 randuri").arg(rows.table.rowCount()));
            return rows;
        });
}

void CheckoutLogData::finishSearch(pg::Query::Fetched& rows) {
    const pg::Connection::Use use(m_connection);
    // Installs the list fetched by fetchList. The documents are then refreshed or opened as in
    // search, unless followDocumentsApart was called.
    m_logCheckout.install(rows);
    if (m_documentsApart)
        return; // the window fetches the documents of its focused row itself
    for (pg::Query* query : {&m_docFinanciar, &m_docComercial, &m_docPozComercial}) {
        if (query->isOpen())
            query->refresh();
        else
            query->open();
    }
}

void CheckoutLogData::cancelSearch(const std::optional<QString>& previousStartDate) {
    // An empty optional binds NULL again, as an empty date does in search.
    m_logCheckout.setParam(QStringLiteral("pDataIncep"), previousStartDate);
}

void CheckoutLogData::installList(pg::Query::Fetched& rows) {
    const pg::Connection::Use use(m_connection);
    // Replaces the list's rows only; the document queries are left as they are.
    m_logCheckout.install(rows);
}

void CheckoutLogData::refreshList() {
    const pg::Connection::Use use(m_connection);
    m_logCheckout.refresh();
}

void CheckoutLogData::setCurrentTransaction(int record) {
    const pg::Connection::Use use(m_connection); // the documents and their lines on one connection
    // Moves the list's current row, the master row from which the linked documents take their
    // keys.
    m_logCheckout.setCurrentRow(record);
}

void CheckoutLogData::setCurrentCommercialDocument(int row) {
    const pg::Connection::Use use(m_connection);
    // Moves the current commercial document, the row from which the lines take their keys.
    m_docComercial.setCurrentRow(row);
}

void CheckoutLogData::followDocumentsApart() {
    // After this, finishSearch skips the documents, and the three detail queries no longer follow
    // their masters.
    m_documentsApart = true;
    for (pg::Query* query : {&m_docFinanciar, &m_docComercial, &m_docPozComercial})
        query->setFollowsMaster(false);
}

std::vector<pg::Query::Request> CheckoutLogData::documentRequests(int record) const {
    // The lines are those of the commercial document whose keys the transaction holds: the same keys
    // the lines would take from the commercial document once it is shown (installDocuments blanks
    // them when that document is missing).
    const auto key = [&](const char16_t* field) {
        // The transaction field's value at `record`, as text for a parameter.
        return pg::Parameters::textOf(
            m_logCheckout.value(record, m_logCheckout.fieldIndex(QString::fromUtf16(field))));
    };
    // The three requests come in a fixed order (financial, commercial, lines), and
    // installDocuments reads its results by these indexes. The lines take their keys straight from
    // the transaction, because the commercial document is not installed yet when the requests are
    // made.
    return {{&m_docFinanciar, m_docFinanciar.paramsAtMasterRow(record)},
            {&m_docComercial, m_docComercial.paramsAtMasterRow(record)},
            {&m_docPozComercial, m_docPozComercial.paramsWith({{QStringLiteral("data_doc"), key(u"data_com_kiv")},
                                                               {QStringLiteral("tip_doc"), key(u"tip_com_kiv")},
                                                               {QStringLiteral("nr_doc"), key(u"nr_com_kiv")}})}};
}

// Expects `fetched` to hold the three results in the order of documentRequests, unless `record` is
// negative or `fetched` is empty.
void CheckoutLogData::installDocuments(int record, std::vector<pg::Query::FetchedOrError>& fetched) {
    pg::Query* const queries[] = {&m_docFinanciar, &m_docComercial, &m_docPozComercial};
    // In that case `fetched` is refilled with three empty tables, each bound to the parameters of
    // a missing master row.
    if (record < 0 || fetched.empty()) {
        // No transaction: every view blank, as a detail whose master row is missing binds NULL keys.
        fetched.clear();
        for (pg::Query* query : queries) {
            pg::Query::FetchedOrError blank;
            blank.rows.table = pg::ColumnTable(query->fields());
            blank.rows.params = query->paramsAtMasterRow(-1);
            fetched.push_back(std::move(blank));
        }
    }
    // Any failed fetch is rethrown before anything is installed, so the views keep their old rows.
    for (const auto& one : fetched)
        if (one.error)
            std::rethrow_exception(one.error);
    // An empty commercial result replaces the lines with an empty table, whatever lines were
    // fetched by the transaction's keys.
    if (fetched[1].rows.table.rowCount() == 0) { // no commercial document: no lines either
        fetched[2].rows.table = pg::ColumnTable(m_docPozComercial.fields());
        fetched[2].rows.params = m_docPozComercial.paramsAtMasterRow(-1);
    }
    // The transaction becomes the current row before the documents are installed in the order of
    // `queries`.
    m_logCheckout.setCurrentRow(record);
    for (std::size_t i = 0; i < 3; ++i)
        queries[i]->install(fetched[i].rows);
}

} // namespace brindlo::checkout
