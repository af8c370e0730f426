#include "checkout/u_fCheckoutLog.h"

#include "ui_u_fCheckoutLog.h"

TfCheckoutLog* fCheckoutLog = nullptr;

TfCheckoutLog::TfCheckoutLog(QWidget* owner)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TfCheckoutLog>()) {
    ui->setupUi(this);
}

TfCheckoutLog::~TfCheckoutLog() = default;
