#include "app/u_fMenuCheckout.h"

#include "BrindloVersion.h"
#include "airline/u_fCheckoutGenFactFi_Ca.h"
#include "checkout/u_fCheckoutLog.h"
#include "session/u_dmCon.h"
#include "session/u_frmLogin.h"
#include "ui_u_fMenuCheckout.h"
#include "widgets/Dialogs.h"
#include "widgets/Help.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <algorithm>

TfMenuCheckout* fMenuCheckout = nullptr;

namespace {
// Distance of the version labels' right end from the window's right edge, and of the word-wrapped
// database name from the labels, as designed for the 389-pixel client area.
constexpr int kVersionLabelRightMargin = 389 - (234 + 140);
constexpr int kVersionLabelRightGap = 389 - 234;
} // namespace

TfMenuCheckout::TfMenuCheckout(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfMenuCheckout>()) {
    ui->setupUi(this);
    // The version label, twice (one per state of the menu), from the project's version.
    for (QLabel* label : {ui->Label1, ui->Label2})
        label->setText(QStringLiteral("Brindlo v. " BRINDLO_VERSION));
    brindlo::ui::installHelpKey(this, brindlo::ui::guide::kStart); // F1: this window's page of the guide
    connect(ui->ButtonLogin, &QPushButton::clicked, this,
            [this] { brindlo::ui::runHandler(this, [this] { ButtonLoginClick(); }); });
    connect(ui->ButtonImportCheckoutLog, &QPushButton::clicked, this,
            [this] { brindlo::ui::runHandler(this, [this] { ButtonImportCheckoutLogClick(); }); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { brindlo::ui::runHandler(this, [this] { Button1Click(); }); });
    m_showLogin = [] { return frmLogin->exec() == QDialog::Accepted; };
    FormCreate();
}

TfMenuCheckout::~TfMenuCheckout() = default;

void TfMenuCheckout::setLoginDialog(std::function<bool()> showLogin) {
    m_showLogin = std::move(showLogin);
}

void TfMenuCheckout::FormCreate() {
    ui->PanelMenu->hide();
}

void TfMenuCheckout::ButtonLoginClick() {
    if (!m_showLogin())
        return;
    ui->PanelLogin->hide();
    ui->PanelMenu->show();
    ui->LabelDataBase->setText(dmCon->glDataBase);
    ui->LabelDataBase->adjustSize();
    ui->LabelUser->setText(QStringLiteral("User ") + dmCon->glUser);
    ui->LabelUser->adjustSize();
    keepTopRight();
}

void TfMenuCheckout::ButtonImportCheckoutLogClick() {
    showWorkWindow(fCheckoutLog);
}

void TfMenuCheckout::Button1Click() {
    showWorkWindow(fCheckoutGenFactFi_Ca);
}

void TfMenuCheckout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    keepTopRight();
}

void TfMenuCheckout::keepTopRight() {
    // The version labels stay in the top right corner and the line spans the whole width.
    for (QLabel* label : {ui->Label1, ui->Label2}) {
        label->adjustSize(); // the whole text, whatever the font
        label->move(width() - kVersionLabelRightMargin - label->width(), label->y());
    }
    ui->Shape1->setGeometry(0, ui->Shape1->y(), width(), 1);
    const int wrapWidth = std::max(40, width() - kVersionLabelRightGap - 12);
    ui->LabelDataBase->setFixedWidth(wrapWidth);
    ui->LabelDataBase->setFixedHeight(std::max(ui->LabelDataBase->heightForWidth(wrapWidth), 17));
}

void TfMenuCheckout::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also while work windows are open. A work window that
    // runs a command asks first whether to cancel it; when the user keeps it, the program goes on.
    for (QWidget* window : std::initializer_list<QWidget*>{fCheckoutLog, fCheckoutGenFactFi_Ca}) {
        if (window && !window->close()) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
    if (event->isAccepted())
        QApplication::quit();
}

void showWorkWindow(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}
