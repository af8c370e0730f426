#pragma once
// The main window: a Login button until a login succeeds, then the company database, the user and
// the two work windows.
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TfMenuCheckout;
}

class TfMenuCheckout : public QWidget {
    Q_OBJECT
public:
    explicit TfMenuCheckout(QWidget* parent = nullptr);
    ~TfMenuCheckout() override;

    // How the Login button shows the login dialog; true when the dialog ended with OK. By default it
    // shows frmLogin modally; tests answer in its place.
    void setLoginDialog(std::function<bool()> showLogin);

    void ButtonLoginClick();
    void ButtonImportCheckoutLogClick();
    void Button1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void keepTopRight();

    std::unique_ptr<Ui::TfMenuCheckout> ui;
    std::function<bool()> m_showLogin;
};

extern TfMenuCheckout* fMenuCheckout;

// Shows a work window non-modally: makes it visible and brings it to the front.
void showWorkWindow(QWidget* window);
