#include "airline/u_fCheckoutGenFactFi_Ca.h"

#include "ui_u_fCheckoutGenFactFi_Ca.h"

TfCheckoutGenFactFi_Ca* fCheckoutGenFactFi_Ca = nullptr;

TfCheckoutGenFactFi_Ca::TfCheckoutGenFactFi_Ca(QWidget* owner)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TfCheckoutGenFactFi_Ca>()) {
    ui->setupUi(this);
}

TfCheckoutGenFactFi_Ca::~TfCheckoutGenFactFi_Ca() = default;
