/*
 * Runs the login dialog over a LoginAttempt bound to one data module. The constructor wires the
 * generated widgets, shrinks captions that do not fit and sets the default path and title
 * providers. Each non-spontaneous show refills the company and user from the remembered file and
 * starts the directory connection. The Login button runs the attempt through runHandler and, only
 * when it returns normally, clears the password, prepares a pooled connection to the company and
 * accepts the dialog.
 */
#include "session/u_frmLogin.h"

#include "pg/ConnectionPool.h"
#include "platform/ApplicationTitle.h"
#include "session/RememberedLogin.h"
#include "session/u_dmCon.h"
#include "session/ui_u_frmLogin.h"
#include "widgets/Dialogs.h"
#include "widgets/Help.h"

#include <QFontMetrics>
#include <QShowEvent>

TfrmLogin* frmLogin = nullptr;

static TdmCon& globalDataModule() {
    // Q_ASSERT_X is active only in debug builds; in a release build a null dmCon is dereferenced.
    Q_ASSERT_X(dmCon, "TfrmLogin", "dmCon is created before frmLogin");
    return *dmCon;
}

TfrmLogin::TfrmLogin(QWidget* parent) : TfrmLogin(globalDataModule(), parent) {}

TfrmLogin::TfrmLogin(TdmCon& dm, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfrmLogin>()), m_login(dm) {
    m_ui->setupUi(this);
    brindlo::ui::installHelpKey(this, brindlo::ui::guide::kLogin); // F1: this window's page of the guide
    Label1 = m_ui->Label1;
    Label2 = m_ui->Label2;
    Label3 = m_ui->Label3;
    Edit1 = m_ui->Edit1;
    Edit2 = m_ui->Edit2;
    Edit3 = m_ui->Edit3;
    Button1 = m_ui->Button1;
    setFixedSize(362, 158);
    // Where Tahoma is missing, a wider substitute must not cut the captions off at the boxes.
    for (QLabel* label : {Label1, Label2, Label3}) {
        QFont font = label->font();
        // Room is the gap from the label's left edge to the first box, less 2 pixels. The size
        // drops in 0.5-point steps until the caption fits or the size reaches 6 or below: a
        // caption too wide at 9 and 8.5 points but fitting at 8 ends at 8.
        const int room = Edit1->x() - label->x() - 2;
        while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(label->text()) > room)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
        label->resize(room, label->height());
    }
    // These are public, so a caller can replace them after construction; each one is called at
    // every use.
    rememberedLoginPathProvider = [] { return brindlo::session::rememberedLoginPath(); };
    applicationTitleProvider = [] { return brindlo::platform::applicationTitle(); };
    connect(Button1, &QPushButton::clicked, this, &TfrmLogin::Button1Click);
}

TfrmLogin::~TfrmLogin() {
    if (frmLogin == this)
        frmLogin = nullptr;
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) // not when the window system merely restores it
        FormShow();
}

void TfrmLogin::FormShow() {
    // The boxes are cleared first, so a missing file leaves them empty; the password box is left
    // as it is.
    Edit1->clear();
    Edit2->clear();
    brindlo::ui::runHandler(this, [this] {
        // A file that cannot be read throws inside runHandler, so the boxes stay empty.
        if (const auto remembered = brindlo::session::loadRememberedLogin(rememberedLoginPathProvider())) {
            Edit1->setText(remembered->company);
            Edit2->setText(remembered->username);
        }
    });
    Edit3->setFocus();
    // prepare is called after the boxes are filled, at each show.
    m_login.prepare();
}

void TfrmLogin::Button1Click() {
    brindlo::ui::runHandler(this, [this] {
        m_login.run({Edit1->text(), Edit2->text(), Edit3->text()}, applicationTitleProvider(),
                    rememberedLoginPathProvider());
        // Reached only when run returned normally; after a failure the typed password stays in its
        // box.
        Edit3->clear();
        // A connection for the work windows, opened while the user moves on to them.
        brindlo::pg::ConnectionPool::shared().prepare(m_login.dataModule().conKiv.settings());
        accept();
    });
}
