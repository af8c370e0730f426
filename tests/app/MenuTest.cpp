#include "airline/u_fCheckoutGenFactFi_Ca.h"
#include "app/Startup.h"
#include "app/u_fMenuCheckout.h"
#include "checkout/u_fCheckoutLog.h"
#include "session/u_dmCon.h"
#include "session/u_frmLogin.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

template <class T> T* child(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class Menu : public ::testing::Test {
protected:
    ApplicationObjects objects;
    void SetUp() override { fMenuCheckout->show(); }
    void click(const char* button) {
        QTest::mouseClick(child<QPushButton>(fMenuCheckout, button), Qt::LeftButton);
    }
    bool shown(const char* name) { return child<QWidget>(fMenuCheckout, name)->isVisible(); }
};

// "Brindlo v. " and the project's version as the top CMakeLists.txt writes it, the one place it is
// written (2026.01.28 gives the label "Brindlo v. 2026.01.28").
QString versionLabel() {
    QFile file(QStringLiteral(BRINDLO_SOURCE_DIR "/CMakeLists.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(project\(Brindlo VERSION ([0-9.]+))"))
            .match(QString::fromUtf8(file.readAll()));
    EXPECT_TRUE(match.hasMatch());
    return QStringLiteral("Brindlo v. ") + match.captured(1);
}

} // namespace

TEST_F(Menu, CreatesTheObjectsInOrderWithNoDatabaseWork) {
    ASSERT_NE(fMenuCheckout, nullptr);
    ASSERT_NE(dmCon, nullptr);
    ASSERT_NE(frmLogin, nullptr);
    ASSERT_NE(fCheckoutLog, nullptr);
    ASSERT_NE(fCheckoutGenFactFi_Ca, nullptr);
    EXPECT_EQ(fMenuCheckout->windowTitle(), QStringLiteral("fMenuCheckout"));
    EXPECT_FALSE(frmLogin->isVisible());
    EXPECT_FALSE(fCheckoutLog->isVisible());
    EXPECT_TRUE(dmCon->glUser.isEmpty());
    EXPECT_TRUE(dmCon->glDataBase.isEmpty());
}

TEST_F(Menu, LoggedOutUntilTheDialogSaysOk) {
    EXPECT_TRUE(shown("ButtonLogin"));
    EXPECT_TRUE(shown("Label1"));
    EXPECT_EQ(child<QLabel>(fMenuCheckout, "Label1")->text(), versionLabel());
    EXPECT_FALSE(shown("PanelMenu"));

    int asked = 0;
    fMenuCheckout->setLoginDialog([&] { return ++asked == 3; });
    click("ButtonLogin"); // closed with the window's close button
    click("ButtonLogin"); // a failed login never says OK either
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(shown("PanelLogin"));
    EXPECT_FALSE(shown("PanelMenu"));

    dmCon->glDataBase = QStringLiteral("kiv_demo");
    dmCon->glUser = QStringLiteral("Ion Popescu");
    click("ButtonLogin");
    EXPECT_FALSE(shown("PanelLogin"));
    EXPECT_TRUE(shown("PanelMenu"));
    EXPECT_TRUE(shown("Label2"));
    EXPECT_EQ(child<QLabel>(fMenuCheckout, "Label2")->text(), versionLabel());
    EXPECT_EQ(child<QLabel>(fMenuCheckout, "LabelDataBase")->text(), QStringLiteral("kiv_demo"));
    EXPECT_EQ(child<QLabel>(fMenuCheckout, "LabelUser")->text(), QStringLiteral("User Ion Popescu"));
}

TEST_F(Menu, WorkWindowsAreSingleAndOnlyHideWhenClosed) {
    fMenuCheckout->setLoginDialog([] { return true; });
    click("ButtonLogin");

    click("ButtonImportCheckoutLog");
    EXPECT_TRUE(fCheckoutLog->isVisible());
    click("ButtonImportCheckoutLog");
    EXPECT_EQ(QApplication::topLevelWidgets().count(fCheckoutLog), 1);

    fCheckoutLog->setProperty("marker", 7);
    fCheckoutLog->close();
    EXPECT_FALSE(fCheckoutLog->isVisible());
    click("ButtonImportCheckoutLog");
    EXPECT_TRUE(fCheckoutLog->isVisible());
    EXPECT_EQ(fCheckoutLog->property("marker").toInt(), 7);

    click("Button1");
    EXPECT_TRUE(fCheckoutGenFactFi_Ca->isVisible());
    EXPECT_EQ(fCheckoutGenFactFi_Ca->windowTitle(), QStringLiteral("fCheckoutGenFactFi_Ca"));
    // Owned by the main window: no taskbar button of their own.
    EXPECT_EQ(fCheckoutGenFactFi_Ca->parentWidget(), fMenuCheckout);
}

// The whole road on the real server: the Login button, the dialog typed into, the directory and the
// company database, and the menu switched to show what the directory returned.
TEST_F(Menu, LogsInThroughTheRealDialogAndDatabases) {
    BRINDLO_REQUIRE_TEST_SERVER();
    brindlo::test::writeTestConfig();
    brindlo::ui::TestAnswers answers;
    // This test binary is not named Brindlo; answer as the program would.
    frmLogin->applicationTitleProvider = [] { return QStringLiteral("Brindlo"); };

    QStringList typedInto;
    QTimer::singleShot(0, frmLogin, [&] {
        // The dialog runs its own modal loop; answer it from inside that loop.
        QTRY_VERIFY(frmLogin->isVisible());
        typedInto << (frmLogin->focusWidget() ? frmLogin->focusWidget()->objectName() : QString());
        frmLogin->Edit1->setText(QStringLiteral("Demo"));
        frmLogin->Edit2->setText(QStringLiteral("demo"));
        QTest::keyClicks(frmLogin->Edit3, QStringLiteral("demo"));
        QTest::keyClick(frmLogin->Edit3, Qt::Key_Return); // the default button
        if (frmLogin->isVisible()) // the attempt failed: end the modal loop instead of hanging
            frmLogin->reject();
    });
    click("ButtonLogin");

    ASSERT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
    EXPECT_EQ(typedInto, QStringList{QStringLiteral("Edit3")}); // the Password box has the focus
    EXPECT_FALSE(frmLogin->isVisible());
    EXPECT_TRUE(frmLogin->Edit3->text().isEmpty());
    EXPECT_TRUE(shown("PanelMenu"));
    EXPECT_EQ(child<QLabel>(fMenuCheckout, "LabelDataBase")->text(), QStringLiteral("kiv_demo"));
    EXPECT_EQ(child<QLabel>(fMenuCheckout, "LabelUser")->text(), QStringLiteral("User demo"));
}
