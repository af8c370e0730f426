#pragma once
// The airline supplier invoice window: imports a workbook of airline supplier invoices and has the
// company database create the FactFI invoices it lists. The workbook stays shown in dxSpreadSheet1 and
// Memo1 collects one line per run.
#include <QWidget>
#include <memory>

namespace Ui {
class TfCheckoutGenFactFi_Ca;
}
namespace brindlo::ui {
class WindowCommands;
}
namespace brindlo::work {
class CommandRunner;
}

class TfCheckoutGenFactFi_Ca : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by `owner` (the main window); closing it only hides it.
    explicit TfCheckoutGenFactFi_Ca(QWidget* owner = nullptr);
    ~TfCheckoutGenFactFi_Ca() override;

public slots:
    // "Alege fisier Excel si genereaza FactFI": choose, load and import a workbook on dmCon's conKiv in
    // the name of glUser. Errors end in the standard error box.
    void ButtonAlegeFisierClick();

public:
    // Runs the import's long part on a worker thread; the button is disabled meanwhile.
    brindlo::work::CommandRunner& runner();

protected:
    // During an import: asks whether to cancel it (see ui::WindowCommands::finishBeforeClose).
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::TfCheckoutGenFactFi_Ca> ui;
    brindlo::ui::WindowCommands* m_commands = nullptr;
};

extern TfCheckoutGenFactFi_Ca* fCheckoutGenFactFi_Ca;
