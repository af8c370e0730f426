#pragma once
// The Checkout transaction window: imports Checkout reports, lists the imported transactions with the
// documents generated for them, generates the documents and exports the list.
#include <QWidget>
#include <memory>

namespace Ui {
class TfCheckoutLog;
}

class TfCheckoutLog : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by `owner` (the main window): it stays in front of it and has no
    // taskbar button of its own. Closing it only hides it.
    explicit TfCheckoutLog(QWidget* owner = nullptr);
    ~TfCheckoutLog() override;

private:
    std::unique_ptr<Ui::TfCheckoutLog> ui;
};

extern TfCheckoutLog* fCheckoutLog;
