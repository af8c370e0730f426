/*
 * Builds the session data module and gives it its live behaviour. The constructor creates both
 * connections from fixed design settings and binds the three login queries to conKiv, each with
 * its column list. It also builds the grid style sheet and starts the idle timer, and it connects
 * nothing. applyConfiguration later sets the directory's address, the shared password, TLS, idle
 * time and TCP liveness. On each tick the timer closes conKiv and the shared pool's connections
 * once they have gone unused for m_idleClose; conKivMob is never closed by it.
 */
#include "session/u_dmCon.h"

#include "pg/ConnectionPool.h"
#include "session/Config.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

using brindlo::pg::FieldDef;
using brindlo::pg::FieldKind;

// The destructor clears this pointer only when it still points at the module being destroyed, so a
// newer module assigned to it is left alone.
TdmCon* dmCon = nullptr;

namespace {

using Texts = std::initializer_list<std::pair<const char16_t*, int>>;
using Names = std::initializer_list<const char16_t*>;

// Each pair is a column name, written as a UTF-16 literal, and its text length.
void addTexts(QList<FieldDef>& fields, Texts texts) {
    for (const auto& [name, length] : texts)
        fields.append({QString::fromUtf16(name), FieldKind::Text, length});
}

// Non-text kinds get length 0.
void addKind(QList<FieldDef>& fields, FieldKind kind, Names names) {
    for (const char16_t* name : names)
        fields.append({QString::fromUtf16(name), kind, 0});
}

// Column list of dsEmitent, in this order: text columns with their lengths, then booleans, dates,
// timestamps, integers and one double.
QList<FieldDef> emitentFields() {
    QList<FieldDef> f;
    addTexts(f, {{u"emitent", 100},
                 {u"emitent_corect", 100},
                 {u"operator_parola", 256},
                 {u"cod_casier_pos", 10},
                 {u"banca_eu_default", 100},
                 {u"cont_banca_eu_default", 28},
                 {u"casa", 50},
                 {u"moneda", 3},
                 {u"magazie_sursa_default", 5},
                 {u"magazie_dest_default", 5},
                 {u"functie", 30},
                 {u"eu_punct_lucru", 50},
                 {u"com_int", 25},
                 {u"loc", 25},
                 {u"nr_obiect", 20},
                 {u"ci_nume", 30},
                 {u"ci_serie", 3},
                 {u"ci_nr", 25},
                 {u"ci_elib", 25},
                 {u"cnp", 25},
                 {u"transport_mijloc", 25},
                 {u"transport_nr", 25},
                 {u"em_email_adr", 50},
                 {u"tel_fix", 30},
                 {u"tel_mobil", 30},
                 {u"em_outgoing_email_server", 50},
                 {u"em_outgoing_email_user", 50},
                 {u"em_outgoing_email_psw", 50},
                 {u"lang", 15},
                 {u"rol_web", 25},
                 {u"rol_win", 25},
                 {u"web_theme", 25}});
    addKind(f, FieldKind::Boolean,
            {u"este_emitent",
             u"este_operator",
             u"este_comisionar",
             u"este_sofer",
             u"da_nu_schimbare_pl",
             u"da_nu_adaugare_partener",
             u"da_nu_adaugare_articol",
             u"da_nu_acces_la_politica_pret",
             u"da_nu_modif_data_listare",
             u"da_nu_acces_limita_creditare",
             u"prez_of_stoc_fact_cl",
             u"prez_of_stoc_av_exp",
             u"prez_of_stoc_bte",
             u"prez_of_stoc_bc",
             u"pret_fact_cl_cu_tva",
             u"da_nu_fact_pe_calc",
             u"da_nu_modif_nr_fact_pe_calc",
             u"da_nu_fact_autocopy",
             u"da_nu_aviz_autocopy",
             u"da_nu_modif_data_livrare",
             u"da_nu_fact_ci_rosu",
             u"em_outgoing_email_secure",
             u"em_outlook",
             u"discontinued",
             u"vede_pret_stoc",
             u"da_nu_generare_op"});
    addKind(f, FieldKind::Date, {u"ci_data_elib", u"data_ins"});
    addKind(f, FieldKind::Timestamp, {u"data_export", u"data_import"});
    addKind(f, FieldKind::Integer, {u"nr_zile_prezentare_doc", u"em_outgoing_email_port"});
    addKind(f, FieldKind::Double, {u"proc_comisionar"});
    return f;
}

// Column list of dsAplicatieMobEmitent; "rol" is appended directly with length 0, the same length
// jas_ip gets through addTexts.
QList<FieldDef> aplicatieMobEmitentFields() {
    QList<FieldDef> f;
    addTexts(f, {{u"aplicatie_mob", 100}, {u"emitent", 100}});
    f.append({QStringLiteral("rol"), FieldKind::Text, 0});
    return f;
}

QList<FieldDef> euFields() {
    QList<FieldDef> f;
    addTexts(f, {{u"cod_cci", 20},
                 {u"atribut_fiscal", 3},
                 {u"tip_societate", 20},
                 {u"reg_comert_jud", 5},
                 {u"reg_comert_nr", 7},
                 {u"reg_comert_jud_suc", 5},
                 {u"reg_comert_nr_suc", 7},
                 {u"cnp_a", 13},
                 {u"eu", 100},
                 {u"eu_sediu", 30},
                 {u"trezoreria", 100},
                 {u"trezoreria_cont", 28},
                 {u"tara", 3},
                 {u"localit", 30},
                 {u"adresa", 100},
                 {u"telefon", 50},
                 {u"fax", 50},
                 {u"email_adr", 50},
                 {u"web_adr", 50},
                 {u"nr_insp_munca", 15},
                 {u"formula_calcul_co", 30},
                 {u"formula_calcul_avans_q", 30},
                 {u"nr_autorizatie_alcool", 30},
                 {u"metoda_stoc", 4},
                 {u"tip_contabilitate", 20},
                 {u"strada", 50},
                 {u"nr_strada", 10},
                 {u"bloc", 10},
                 {u"scara", 5},
                 {u"etaj", 5},
                 {u"apt", 5},
                 {u"sector", 1},
                 {u"cod_postal_adresa", 6},
                 {u"sup_eu_denumire", 100},
                 {u"sup_eu_cui", 13},
                 {u"eu_cui", 13},
                 {u"eu_cif", 13},
                 {u"eu_reprezentant_legal", 100},
                 {u"cod_caen", 6},
                 {u"tip_administrare_soc", 50},
                 {u"capital_social", 100},
                 {u"casa_asig_sanatate", 2},
                 {u"nr_licenta_turism", 20},
                 {u"mod_plata_tva", 20},
                 {u"gln", 13},
                 {u"reges_cod_tip_angajator", 20},
                 {u"reges_cod_forma_organizare", 70},
                 {u"reges_cod_forma_juridica", 48},
                 {u"reges_cod_tip_societate", 30},
                 {u"reges_cod_forma_proprietate", 8},
                 {u"reges_cod_act_id_pf", 25}});
    // A second addTexts call, so jas_ip and jas_ip_ext come after reges_cod_act_id_pf, both with
    // length 0.
    addTexts(f, {{u"jas_ip", 0}, {u"jas_ip_ext", 0}});
    addKind(f, FieldKind::Boolean,
            {u"da_nu_modif_ore_prez",
             u"da_nu_dimin_avans_cu_ret",
             u"da_nu_scadere_stoc_in_viitor",
             u"da_nu_impozit_profit",
             u"da_nu_nevoi_firma",
             u"da_nu_platitor_tva_in_vama",
             u"prez_of_stoc_fact_cl",
             u"da_nu_postcalcul",
             u"prez_of_stoc_av_exp",
             u"prez_of_stoc_bte",
             u"prez_of_stoc_bc",
             u"pret_fact_cl_cu_tva",
             u"pret_nir_cu_tva",
             u"pret_cmd_client_cu_tva",
             u"da_nu_tva_neexigibil",
             u"da_nu_list_fact_pr_ctl",
             u"da_nu_list_fact_neop_stoc",
             u"da_nu_bon_pe_calc",
             u"da_nu_cmd_pe_extrasb",
             u"da_nu_fact_pe_calc",
             u"da_nu_fact_autocopy",
             u"da_nu_aviz_autocopy",
             u"da_nu_nir_in_mag_dest",
             u"da_nu_politica_pret_punct_lucru",
             u"da_nu_nota_c_fara_restrictie",
             u"da_nu_mon_cont_tip_doc",
             u"da_nu_balanta_pe_obiective",
             u"da_nu_rezervare_stoc",
             u"da_nu_contare_avz_c",
             u"da_nu_contare_nirad",
             u"da_nu_autoinchidere_cmd_client",
             u"da_nu_autoinchidere_cmd_furn",
             u"da_nu_institutie_publica",
             u"da_nu_balanta_pe_subunitati",
             u"da_nu_b_casa_stoc",
             u"da_nu_b_casa_articol",
             u"da_nu_salarii_in_postcalcul",
             u"da_nu_turism_in_comision",
             u"da_nu_confirmare_comanda",
             u"da_nu_micro_intreprindere",
             u"da_nu_tva_nededus_cont_separat"});
    addKind(f, FieldKind::Date,
            {u"reg_comert_data", u"reg_comert_data_suc", u"data_incep_activitate", u"data_gen_fact",
             u"data_denominare", u"data_avans", u"data_lichidare"});
    addKind(f, FieldKind::Integer,
            {u"formula_calcul_penalitati", u"rotunjire_avans", u"rotunjire_lichidare"});
    addKind(f, FieldKind::Double,
            {u"nr_pers_hand_suta_ang", u"proc_avans_co", u"proc_avans", u"proc_diminuare_bugetari",
             u"proc_impozit_profit", u"proc_deductibilitate", u"norma", u"val_limita_casa_lei",
             u"proc_penaliz_intirziere", u"cod_forma_proprietate", u"cod_forma_organizare",
             u"cod_tip_societate", u"cod_siruta"});
    return f;
}

// Starting settings of conKiv: TLS required and a 15-second connect timeout; the password is set
// by applyConfiguration.
brindlo::pg::ConnectionSettings conKivDesign() {
    brindlo::pg::ConnectionSettings s;
    s.server = QStringLiteral("192.168.1.100"); // design address; each login replaces it
    s.port = 5432;
    s.database = QStringLiteral("kiv1");
    s.user = QStringLiteral("kiv");
    s.sslMode = brindlo::pg::SslMode::Require;
    s.connectTimeoutSeconds = 15;
    return s;
}

// The same as conKivDesign except the database, and no server is set; applyConfiguration supplies
// the server and port.
brindlo::pg::ConnectionSettings conKivMobDesign() {
    brindlo::pg::ConnectionSettings s;
    s.port = 5432;
    s.database = QStringLiteral("kiv_mob");
    s.user = QStringLiteral("kiv");
    s.sslMode = brindlo::pg::SslMode::Require;
    s.connectTimeoutSeconds = 15;
    return s;
}

using brindlo::ui::StyleColor;
using brindlo::ui::StyleFont;

// The colours and font are optional, so a style can set only its background, as cxStyle1 does; the
// name is read as Latin-1.
TcxStyle style(const char* name, std::optional<StyleColor> color, std::optional<StyleColor> textColor = {},
               std::optional<StyleFont> font = {}) {
    return {QString::fromLatin1(name), color, textColor, font};
}

// 8-point MS Sans Serif, bold or regular.
StyleFont msSansSerif8(bool bold) {
    return {QStringLiteral("MS Sans Serif"), 8, bold};
}

// Fills each slot of the sheet with a named style. Content and header use the 8-point font,
// regular for content and bold for footer, header and preview. The even and odd content rows
// alternate two light blues. The cxStyle numbers do not follow slot order: incSearch is cxStyle11,
// between inactive (cxStyle10) and indicator (cxStyle12).
TcxGridTableViewStyleSheet devExpressStyleSheet() {
    const StyleColor black{0, 0, 0}, white{255, 255, 255}, navy{0, 0, 128};
    const StyleColor lightYellow{255, 255, 225}, gold{254, 213, 71}, blue{49, 106, 197}, lightBlue{164, 196, 235};
    TcxGridTableViewStyleSheet sheet;
    sheet.caption = QStringLiteral("DevExpress");
    sheet.background = style("cxStyle1", StyleColor{255, 251, 240});
    sheet.content = style("cxStyle2", StyleColor{217, 234, 247}, black, msSansSerif8(false));
    sheet.contentEven = style("cxStyle3", StyleColor{217, 234, 247}, black);
    sheet.contentOdd = style("cxStyle4", StyleColor{234, 243, 251}, black);
    sheet.filterBox = style("cxStyle5", lightYellow, black);
    sheet.incSearch = style("cxStyle11", gold, black);
    sheet.footer = style("cxStyle6", lightYellow, navy, msSansSerif8(true));
    sheet.group = style("cxStyle7", StyleColor{241, 239, 226});
    sheet.groupByBox = style("cxStyle8", gold, black);
    sheet.header = style("cxStyle9", blue, white, msSansSerif8(true));
    sheet.inactive = style("cxStyle10", lightBlue);
    sheet.indicator = style("cxStyle12", lightBlue);
    sheet.preview = style("cxStyle13", lightYellow, navy, msSansSerif8(true));
    sheet.selection = style("cxStyle14", blue, white);
    return sheet;
}

} // namespace

// Members are built in the header's declaration order, so conKiv exists before the queries that
// take it by reference. dsAplicatieMobEmitent compares :pAplicatieMob through lower() on both
// sides, so the application name matches regardless of letter case.
TdmCon::TdmCon(QObject* parent)
    : QObject(parent), conKiv(conKivDesign(), /*disconnectedMode=*/false),
      conKivMob(conKivMobDesign(), /*disconnectedMode=*/false),
      dsEmitent(conKiv, QStringLiteral("dsEmitent"),
                QStringLiteral("select * from emitent where emitent = :pEmitent and operator_parola = :pP ;"),
                emitentFields()),
      dsAplicatieMobEmitent(
          conKiv, QStringLiteral("dsAplicatieMobEmitent"),
          QStringLiteral("select * from aplicatie_mob_emitent where emitent = :pEmitent and "
                         "lower(aplicatie_mob) = lower(:pAplicatieMob) ;"),
          aplicatieMobEmitentFields()),
      dsEu(conKiv, QStringLiteral("dsEu"), QStringLiteral("select * from eu ;"), euFields()),
      GridTableViewStyleSheetDevExpress(devExpressStyleSheet()) {
    setObjectName(QStringLiteral("dmCon"));
    // The timer is connected first, so its first tick, started by setIdleClose, already closes
    // idle connections.
    connect(&m_idleTimer, &QTimer::timeout, this, &TdmCon::closeIdleConnections);
    // With the default of one minute, this starts the timer at a 15-second interval.
    setIdleClose(m_idleClose);
}

// Each call restarts the timer with the new interval.
void TdmCon::setIdleClose(std::chrono::milliseconds idle) {
    m_idleClose = idle;
    // Looked at a few times per period: a connection closes between 1 and 1.25 periods after its use.
    m_idleTimer.start(std::max(idle / 4, std::chrono::milliseconds(100)));
}

// conKiv is checked on its own; the shared pool closes each connection it holds that has been
// unused that long.
void TdmCon::closeIdleConnections() {
    conKiv.closeIfIdleFor(m_idleClose);
    brindlo::pg::ConnectionPool::shared().closeIdle(m_idleClose);
}

TdmCon::~TdmCon() {
    // Leaves dmCon untouched when it already points at another module.
    if (dmCon == this)
        dmCon = nullptr;
}

void TdmCon::applyConfiguration(const brindlo::session::SessionConfig& config) {
    // Only conKivMob gets a server and port here; conKiv keeps its design address until a login
    // attempt points it at a company.
    conKivMob.setServer(config.directoryHost);
    conKivMob.setPort(config.directoryPort);
    // The same configured password is used for both the directory and the company database.
    conKivMob.setPassword(config.kivPassword);
    conKiv.setPassword(config.kivPassword);

    // TLS: what each server must offer, and what the refusal of a server without SSL advises.
    conKivMob.setSslMode(config.directoryTls.sslMode);
    conKivMob.setSslRootCert(config.directoryTls.sslRootCert);
    // The advice quotes the configuration file's path, so the user is told which file to edit.
    conKivMob.setNotEncryptedAdvice(
        QStringLiteral("Directorul de firme trebuie sa accepte SSL: de el depinde la ce server pleaca "
                       "parola. Doar intr-o retea de incredere, sslmode=prefer in sectiunea [directory] a "
                       "fisierului de configurare %1 ar accepta o conexiune necriptata.")
            .arg(config.path));
    conKiv.setSslMode(config.kivTls.sslMode);
    conKiv.setSslRootCert(config.kivTls.sslRootCert);
    conKiv.setNotEncryptedAdvice(
        QStringLiteral("Daca serverul firmei nu poate folosi SSL si reteaua pana la el este de incredere, "
                       "scrieti sslmode=prefer in sectiunea [kiv] a fisierului de configurare %1.")
            .arg(config.path));
    // The value is configured in seconds and converted to milliseconds; this also restarts the
    // timer.
    setIdleClose(std::chrono::seconds(config.kivIdleCloseSeconds));
    // Pairs each connection with its own liveness block, the directory's and the company's, and
    // passes the same five values to each.
    for (const auto& [connection, liveness] :
         {std::pair{&conKivMob, &config.directoryLiveness}, {&conKiv, &config.kivLiveness}})
        connection->setTcpLiveness(liveness->keepalives, liveness->idleSeconds, liveness->intervalSeconds,
                                   liveness->count, liveness->userTimeoutMs);
}
