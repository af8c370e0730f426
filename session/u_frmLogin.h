#pragma once
// The login dialog: Company, UserName and Password boxes and the Login button. The company and user
// name of the last attempt are remembered in KivMirvel.json and filled in again when it is shown.
#include "session/LoginAttempt.h"

#include <QDialog>
#include <functional>
#include <memory>

class TdmCon;
class QLineEdit;
class QPushButton;
class QLabel;

namespace Ui {
class TfrmLogin;
}

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    // Works on the global dmCon, which must exist already (it is created before the dialog).
    explicit TfrmLogin(QWidget* parent = nullptr);
    // dm: the session data module the attempts fill.
    explicit TfrmLogin(TdmCon& dm, QWidget* parent = nullptr);
    ~TfrmLogin() override;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QPushButton* Button1;

    brindlo::session::LoginAttempt& login() { return m_login; }

    // Where the remembered login is kept and which application title the attempt uses; by default
    // rememberedLoginPath() and the running program's title, asked afresh at each use.
    std::function<QString()> rememberedLoginPathProvider;
    std::function<QString()> applicationTitleProvider;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Button1Click();

    std::unique_ptr<Ui::TfrmLogin> m_ui;
    brindlo::session::LoginAttempt m_login;
};

extern TfrmLogin* frmLogin;
