/*
 * Builds the long-lived windows and the session object in a fixed order, publishes each through
 * its global pointer, and takes them down in reverse.
 */
#include "app/Startup.h"

#include "airline/u_fCheckoutGenFactFi_Ca.h"
#include "app/u_fMenuCheckout.h"
#include "checkout/u_fCheckoutLog.h"
#include "session/u_dmCon.h"
#include "session/u_frmLogin.h"

// The menu comes first because the other windows are created with it as their owner.
ApplicationObjects::ApplicationObjects() {
    m_menu = std::make_unique<TfMenuCheckout>();
    fMenuCheckout = m_menu.get();
    m_dmCon = std::make_unique<TdmCon>();
    dmCon = m_dmCon.get();
    m_login = std::make_unique<TfrmLogin>(fMenuCheckout);
    frmLogin = m_login.get();
    m_checkoutLog = std::make_unique<TfCheckoutLog>(fMenuCheckout);
    fCheckoutLog = m_checkoutLog.get();
    m_airline = std::make_unique<TfCheckoutGenFactFi_Ca>(fMenuCheckout);
    fCheckoutGenFactFi_Ca = m_airline.get();
}

// The owned windows go before the menu, so the menu never deletes them as children a second time.
// Each global pointer is cleared right after its object goes.
ApplicationObjects::~ApplicationObjects() {
    m_airline.reset();
    fCheckoutGenFactFi_Ca = nullptr;
    m_checkoutLog.reset();
    fCheckoutLog = nullptr;
    m_login.reset();
    frmLogin = nullptr;
    m_dmCon.reset();
    dmCon = nullptr;
    m_menu.reset();
    fMenuCheckout = nullptr;
}
