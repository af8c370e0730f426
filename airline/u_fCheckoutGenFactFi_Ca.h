#pragma once
// The airline supplier invoice window: imports a workbook of airline supplier invoices and has the
// company database create the FactFI invoices it lists.
#include <QWidget>
#include <memory>

namespace Ui {
class TfCheckoutGenFactFi_Ca;
}

class TfCheckoutGenFactFi_Ca : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by `owner` (the main window); closing it only hides it.
    explicit TfCheckoutGenFactFi_Ca(QWidget* owner = nullptr);
    ~TfCheckoutGenFactFi_Ca() override;

private:
    std::unique_ptr<Ui::TfCheckoutGenFactFi_Ca> ui;
};

extern TfCheckoutGenFactFi_Ca* fCheckoutGenFactFi_Ca;
