#include "airline/u_fCheckoutGenFactFi_Ca.h"

#include "airline/AirlineInvoiceImport.h"
#include "pg/ConnectionPool.h"
#include "session/u_dmCon.h"
#include "sheetimport/SheetImport.h"
#include "widgets/Anchors.h"
#include "widgets/Dialogs.h"
#include "widgets/WindowCommands.h"

#include "ui_u_fCheckoutGenFactFi_Ca.h"
#include "widgets/Help.h"

#include <QCloseEvent>
#include <algorithm>
#include <initializer_list>

TfCheckoutGenFactFi_Ca* fCheckoutGenFactFi_Ca = nullptr;

TfCheckoutGenFactFi_Ca::TfCheckoutGenFactFi_Ca(QWidget* owner)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TfCheckoutGenFactFi_Ca>()) {
    ui->setupUi(this);
    brindlo::ui::installHelpKey(this, brindlo::ui::guide::kAirline); // F1: this window's page of the guide
    // Where Segoe UI is missing, a wider substitute must not cut the captions off: the title and the
    // button grow to their text (nothing else shares their rows).
    for (QWidget* caption : std::initializer_list<QWidget*>{ui->Label1, ui->ButtonAlegeFisier})
        caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
    // As designed: dxSpreadSheet1 takes up the window's growth, Memo1 stays at the bottom and widens.
    using brindlo::ui::Anchor;
    auto* anchors = new brindlo::ui::Anchors(this);
    anchors->anchor(ui->dxSpreadSheet1, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    anchors->anchor(ui->Memo1, Anchor::Left | Anchor::Right | Anchor::Bottom);
    m_commands = new brindlo::ui::WindowCommands(this, {ui->ButtonAlegeFisier});
    connect(ui->ButtonAlegeFisier, &QPushButton::clicked, this,
            &TfCheckoutGenFactFi_Ca::ButtonAlegeFisierClick);
}

TfCheckoutGenFactFi_Ca::~TfCheckoutGenFactFi_Ca() {
    delete m_commands; // a running import is cancelled and waited for first
}

brindlo::work::CommandRunner& TfCheckoutGenFactFi_Ca::runner() {
    return m_commands->runner();
}

void TfCheckoutGenFactFi_Ca::ButtonAlegeFisierClick() {
    if (m_commands->isRunning())
        return;
    brindlo::ui::runHandler(this, [this] {
        const std::string path = brindlo::sheet::chooseWorkbookFile([this]() -> std::optional<std::string> {
            const QString chosen = brindlo::ui::chooseOpenFileName(this);
            if (chosen.isEmpty())
                return std::nullopt;
            return chosen.toStdString();
        });
        // A connection borrowed for the import's thread, kept open from one command to the next.
        const brindlo::pg::ConnectionSettings settings = dmCon->conKiv.settings();
        const QString user = dmCon->glUser;
        m_commands->run(
            [this, path, settings, user](brindlo::work::Job& job) {
                const brindlo::pg::ConnectionPool::Lease connection =
                    brindlo::pg::ConnectionPool::shared().borrow(settings);
                brindlo::airline::importInvoiceWorkbook(
                    job, path, ui->dxSpreadSheet1->content(), *connection, user,
                    brindlo::platform::systemRegionalSettings(),
                    [this](const QString& line) { ui->Memo1->appendPlainText(line); });
            },
            QString::fromUtf8(brindlo::airline::kCancelledLine));
    });
}

void TfCheckoutGenFactFi_Ca::closeEvent(QCloseEvent* event) {
    if (!m_commands->finishBeforeClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
