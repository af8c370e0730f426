// The login dialog, offscreen: its controls, the remembered login, and attempts that fail and succeed.
#include "session/u_dmCon.h"
#include "session/u_frmLogin.h"
#include "tests/session/SessionTestSupport.h"
#include "widgets/Dialogs.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// dm is declared before dialog, so it is built first and dialog is given a finished object. The
// remembered login goes to a file under a folder with a unique name, so each test starts without a
// remembered login, and the title is fixed whatever the executable is called.
struct DialogUnderTest {
    TdmCon dm;
    TfrmLogin dialog{dm};
    QString rememberedPath = QString::fromStdString(test::privateHome()) + u'/' +
                             test::uniqueName(QStringLiteral("roaming")) + QStringLiteral("/KivMirvel.json");
    DialogUnderTest() {
        dialog.rememberedLoginPathProvider = [this] { return rememberedPath; };
        dialog.applicationTitleProvider = [] { return QStringLiteral("Brindlo"); };
    }
};

} // namespace

TEST(LoginDialog, ControlsTabOrderAndDefaultButton) {
    DialogUnderTest t;
    TfrmLogin& d = t.dialog;
    EXPECT_EQ(d.objectName(), QStringLiteral("frmLogin"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("frmLogin"));
    EXPECT_EQ(d.size(), QSize(362, 158));
    EXPECT_EQ(d.Label1->text(), QStringLiteral("Company"));
    EXPECT_EQ(d.Label2->text(), QStringLiteral("UserName"));
    EXPECT_EQ(d.Label3->text(), QStringLiteral("Password"));
    EXPECT_EQ(d.Button1->text(), QStringLiteral("Login"));
    EXPECT_TRUE(d.Button1->isDefault());
    EXPECT_EQ(d.Edit3->echoMode(), QLineEdit::Password);
    // The password field must show '*' for each character, as the style reports it.
    EXPECT_EQ(d.Edit3->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, d.Edit3), u'*');
    // Tab order: Password, Login, Company, UserName.
    const QList<QWidget*> order{d.Edit3, d.Button1, d.Edit1, d.Edit2, d.Edit3};
    // Widgets that take no tab focus, such as the labels, are skipped; the list ends with Edit3
    // again, so the check also covers the wrap from UserName back to Password.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << order[i]->objectName().toStdString();
    }
}

TEST(LoginDialog, RemembersTheLastAttemptAndReportsAnUnreadableFile) {
    // With a missing configuration file the login fails before any database is reached, so this
    // test needs no server.
    qputenv("BRINDLO_CONFIG",
            QByteArray("/nonexistent/Brindlo.ini")); // the attempt stops at the configuration
    ui::TestAnswers answers;
    DialogUnderTest t;
    TfrmLogin& d = t.dialog;

    d.show();
    EXPECT_TRUE(d.Edit1->text().isEmpty() && d.Edit2->text().isEmpty() && d.Edit3->text().isEmpty());
    EXPECT_TRUE(answers.shown.isEmpty());
    QTest::keyClicks(d.Edit1, QStringLiteral("Firma X"));
    QTest::keyClicks(d.Edit2, QStringLiteral("ion"));
    QTest::keyClicks(d.Edit3, QStringLiteral("secret"));
    d.Button1->click();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text,
              QStringLiteral("Fisierul de configurare /nonexistent/Brindlo.ini nu exista."));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Edit3->text(), QStringLiteral("secret"));
    d.close(); // the window's close button
    EXPECT_EQ(d.result(), QDialog::Rejected);

    // The fields are cleared by hand: refilled on show, they prove the failed attempt above was
    // remembered anyway.
    d.Edit1->clear();
    d.Edit2->clear();
    d.show();
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("Firma X"));
    EXPECT_EQ(d.Edit2->text(), QStringLiteral("ion"));
    d.close();

    // An unreadable remembered file must not stop the dialog: showing it reports one message
    // naming the file's path and leaves the fields empty.
    QFile file(t.rememberedPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not json");
    file.close();
    d.show();
    ASSERT_EQ(answers.shown.size(), 2);
    EXPECT_TRUE(answers.shown[1].text.contains(t.rememberedPath));
    EXPECT_TRUE(d.Edit1->text().isEmpty() && d.Edit2->text().isEmpty());
    d.close();
    qunsetenv("BRINDLO_CONFIG");
}

TEST(LoginDialog, FailedAttemptKeepsTheDialogOpenAndSuccessAcceptsIt) {
    BRINDLO_REQUIRE_TEST_SERVER();
    // Unlike the test above, this one writes a real configuration, so the attempts reach the test
    // server.
    test::writeTestConfig();
    ui::TestAnswers answers;
    DialogUnderTest t;
    TfrmLogin& d = t.dialog;
    d.show();
    QTest::keyClicks(d.Edit1, QStringLiteral("Demo"));
    QTest::keyClicks(d.Edit2, QStringLiteral("demo"));
    QTest::keyClicks(d.Edit3, QStringLiteral("gresit"));
    QTest::keyClick(d.Edit3, Qt::Key_Return); // Enter presses the default button
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].kind, ui::TestAnswers::Shown::Error);
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("User, Password eronate."));
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);

    d.Edit3->clear();
    QTest::keyClicks(d.Edit3, QStringLiteral("demo"));
    d.Button1->click();
    // A successful login shows no message: the count stays at the one error from the wrong
    // password.
    EXPECT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    // After success the password field is emptied, while the data module keeps the user, the
    // password and the database; the company Demo is expected to yield kiv_demo.
    EXPECT_TRUE(d.Edit3->text().isEmpty());
    EXPECT_EQ(t.dm.glUser, QStringLiteral("demo"));
    EXPECT_EQ(t.dm.glUserPass, QStringLiteral("demo"));
    EXPECT_EQ(t.dm.glDataBase, QStringLiteral("kiv_demo"));
}
