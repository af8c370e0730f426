// F1 in each window asks the shell to open that window's page of the users' guide, and the page is
// there: the guide built with the program (docs/ghid, into the build folder).
#include "airline/u_fCheckoutGenFactFi_Ca.h"
#include "app/Startup.h"
#include "app/u_fMenuCheckout.h"
#include "checkout/u_fCheckoutLog.h"
#include "platform/ShellOpen.h"
#include "session/u_frmLogin.h"
#include "widgets/Dialogs.h"
#include "widgets/Help.h"
#include "widgets/grid/DataGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture that swaps the shell-open handler for one that records each requested path, so F1 can be
// checked without launching a viewer.
class HelpKey : public ::testing::Test {
protected:
    // Kept for the whole test so the application's windows exist while F1 is pressed in them.
    ApplicationObjects objects;
    // Paths the handler received, in order; pressF1 clears it first, so each press is judged
    // alone.
    QStringList opened;
    void SetUp() override {
        // The lambda captures this, so TearDown must remove it before the fixture and its list are
        // destroyed.
        brindlo::platform::setShellOpenHandler([this](const QString& path) { opened << path; });
    }
    void TearDown() override { brindlo::platform::setShellOpenHandler({}); }

    // Shows the window, gives `focus` the focus and presses F1 there; what the shell was asked to open.
    QStringList pressF1(QWidget* window, QWidget* focus) {
        // Without the clear, a path left by the previous case would make the size check below
        // fail.
        opened.clear();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << qPrintable(window->objectName());
        // Key events reach the focus widget only in the active window, so F1 would be lost without
        // activation and the test would see no request.
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }))
            << qPrintable(window->objectName());
        focus->setFocus();
        // F1 goes to the focused child, so the page chosen can depend on which widget has the
        // focus: the date edit and the grid rows of fCheckoutLog must both lead to
        // tranzactii.html.
        QTest::keyClick(focus, Qt::Key_F1);
        // Hidden again so the next case's window can become active with nothing on top of it.
        window->hide();
        return opened;
    }
};

} // namespace

TEST_F(HelpKey, F1InEachWindowOpensItsPageOfTheGuide) {
    // The item view inside the grid is what takes keyboard focus, so that view is the focus target
    // for the rows case.
    QWidget* checkoutRows = fCheckoutLog->cxGrid1()->findChild<QAbstractItemView*>();
    ASSERT_NE(checkoutRows, nullptr);
    const struct {
        QWidget* window;
        QWidget* focus;
        QString page;
        QString title; // the page's title, as the guide's Markdown gives it
    } cases[] = {
        {fMenuCheckout, fMenuCheckout->findChild<QPushButton*>(QStringLiteral("ButtonLogin")),
         QStringLiteral("index.html"), QStringLiteral("Ghidul utilizatorului Brindlo")},
        {frmLogin, frmLogin->Edit3, QStringLiteral("autentificare.html"), QStringLiteral("Autentificarea")},
        {fCheckoutLog, fCheckoutLog->findChild<QDateEdit*>(QStringLiteral("cxDateEditDataIncep")),
         QStringLiteral("tranzactii.html"), QStringLiteral("Lista tranzacțiilor Checkout")},
        {fCheckoutLog, checkoutRows, QStringLiteral("tranzactii.html"),
         QStringLiteral("Lista tranzacțiilor Checkout")},
        {fCheckoutGenFactFi_Ca, fCheckoutGenFactFi_Ca->findChild<QPushButton*>(QStringLiteral("ButtonAlegeFisier")),
         QStringLiteral("facturi-companii-aeriene.html"), QStringLiteral("Facturile companiilor aeriene (FactFI)")},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.focus, nullptr) << qPrintable(c.page);
        const QStringList asked = pressF1(c.window, c.focus);
        // Exactly one open request per press; zero means F1 was not handled.
        ASSERT_EQ(asked.size(), 1) << qPrintable(c.window->objectName()) << ": " << qPrintable(asked.join(u' '));
        // Separators are normalised so fileName() finds the last part whichever separators the
        // handler was given.
        const QFileInfo page(QDir::fromNativeSeparators(asked.first()));
        EXPECT_EQ(page.fileName(), c.page) << qPrintable(c.window->objectName());
        QFile file(page.filePath());
        // The file must really exist at that path, so a guide that was not built fails here, not
        // only a wrong name.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(page.filePath());
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("<h1 class=\"title\">") + c.title))
            << qPrintable(page.filePath());
    }
}

TEST_F(HelpKey, ATopicWithoutAPageOfItsOwnOpensTheGuidesFirstPage) {
    // guidePage falls back to the guide's first page for a topic that has no page.
    EXPECT_EQ(QFileInfo(brindlo::ui::guidePage(QStringLiteral("no-such-topic"))).fileName(),
              QStringLiteral("index.html"));
}
