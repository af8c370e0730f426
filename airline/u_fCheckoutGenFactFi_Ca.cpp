#include "airline/u_fCheckoutGenFactFi_Ca.h"

#include "airline/AirlineInvoiceImport.h"
#include "session/u_dmCon.h"
#include "widgets/Dialogs.h"
#include "widgets/WaitCursor.h"

#include "ui_u_fCheckoutGenFactFi_Ca.h"

#include <QResizeEvent>
#include <algorithm>
#include <initializer_list>

TfCheckoutGenFactFi_Ca* fCheckoutGenFactFi_Ca = nullptr;

namespace {
// The design: dxSpreadSheet1 is anchored to all four sides, Memo1 to the left, right and bottom.
constexpr int kSideMargin = 8;
constexpr int kSpreadsheetTop = 59;
constexpr int kMemoHeight = 88;
constexpr int kMemoBottomMargin = 8;
constexpr int kGap = 6; // between the spreadsheet and the memo
} // namespace

TfCheckoutGenFactFi_Ca::TfCheckoutGenFactFi_Ca(QWidget* owner)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TfCheckoutGenFactFi_Ca>()) {
    ui->setupUi(this);
    // Where Segoe UI is missing, a wider substitute must not cut the captions off: the title and the
    // button grow to their text (nothing else shares their rows).
    for (QWidget* caption : std::initializer_list<QWidget*>{ui->Label1, ui->ButtonAlegeFisier})
        caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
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

void TfCheckoutGenFactFi_Ca::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width() - 2 * kSideMargin;
    const int memoTop = height() - kMemoBottomMargin - kMemoHeight;
    ui->Memo1->setGeometry(kSideMargin, memoTop, w, kMemoHeight);
    ui->dxSpreadSheet1->setGeometry(kSideMargin, kSpreadsheetTop, w, memoTop - kGap - kSpreadsheetTop);
}
