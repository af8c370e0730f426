#include "airline/u_fCheckoutGenFactFi_Ca.h"

#include "airline/AirlineInvoiceImport.h"
#include "session/u_dmCon.h"
#include "widgets/Anchors.h"
#include "widgets/Dialogs.h"
#include "widgets/WaitCursor.h"

#include "ui_u_fCheckoutGenFactFi_Ca.h"

#include <algorithm>
#include <initializer_list>

TfCheckoutGenFactFi_Ca* fCheckoutGenFactFi_Ca = nullptr;

TfCheckoutGenFactFi_Ca::TfCheckoutGenFactFi_Ca(QWidget* owner)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TfCheckoutGenFactFi_Ca>()) {
    ui->setupUi(this);
    // Where Segoe UI is missing, a wider substitute must not cut the captions off: the title and the
    // button grow to their text (nothing else shares their rows).
    for (QWidget* caption : std::initializer_list<QWidget*>{ui->Label1, ui->ButtonAlegeFisier})
        caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
    // As designed: dxSpreadSheet1 takes up the window's growth, Memo1 stays at the bottom and widens.
    using brindlo::ui::Anchor;
    auto* anchors = new brindlo::ui::Anchors(this);
    anchors->anchor(ui->dxSpreadSheet1, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    anchors->anchor(ui->Memo1, Anchor::Left | Anchor::Right | Anchor::Bottom);
    connect(ui->ButtonAlegeFisier, &QPushButton::clicked, this,
            &TfCheckoutGenFactFi_Ca::ButtonAlegeFisierClick);
}

TfCheckoutGenFactFi_Ca::~TfCheckoutGenFactFi_Ca() = default;

void TfCheckoutGenFactFi_Ca::ButtonAlegeFisierClick() {
    brindlo::ui::runHandler(this, [this] {
        const brindlo::ui::WaitCursor wait;
        brindlo::airline::importInvoiceWorkbook(
            ui->dxSpreadSheet1->content(),
            [this]() -> std::optional<std::string> {
                const QString path = brindlo::ui::chooseOpenFileName(this);
                if (path.isEmpty())
                    return std::nullopt;
                return path.toStdString();
            },
            dmCon->conKiv, dmCon->glUser, brindlo::platform::systemRegionalSettings(),
            [this](const QString& line) { ui->Memo1->appendPlainText(line); });
    });
}
