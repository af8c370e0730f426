#pragma once
// The objects that live for the whole run, created in a fixed order and reached through one global
// pointer each. None of them touches a database when it is created.
#include <memory>

class TfMenuCheckout;
class TdmCon;
class TfrmLogin;
class TfCheckoutLog;
class TfCheckoutGenFactFi_Ca;

class ApplicationObjects {
public:
    // Creates fMenuCheckout, dmCon, frmLogin, fCheckoutLog and fCheckoutGenFactFi_Ca, in this order.
    // The main window owns the others' windows, so they stay in front of it and have no taskbar button.
    ApplicationObjects();
    // Destroys them in the reverse order and clears the global pointers.
    ~ApplicationObjects();
    ApplicationObjects(const ApplicationObjects&) = delete;
    ApplicationObjects& operator=(const ApplicationObjects&) = delete;

private:
    std::unique_ptr<TfMenuCheckout> m_menu;
    std::unique_ptr<TdmCon> m_dmCon;
    std::unique_ptr<TfrmLogin> m_login;
    std::unique_ptr<TfCheckoutLog> m_checkoutLog;
    std::unique_ptr<TfCheckoutGenFactFi_Ca> m_airline;
};
