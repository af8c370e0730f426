/*
 * Builds a row of four arrow buttons followed by a record-information label. Each button emits
 * moved with its own Move value, and the label text comes from setRecordInfo. The four buttons are
 * defined in one table of name, tooltip, arrow, bar flag and Move, and one loop builds them.
 * applyLook copies the look's background and content-text colours into the palette.
 */
#include "widgets/grid/Navigator.h"

#include "widgets/grid/DataGridTexts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace brindlo::ui {

namespace {

// The icon of a navigator button: an arrow, with a bar for first and last.
QIcon navigatorIcon(Qt::ArrowType arrow, bool bar) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // With a bar, the 8 px arrow shifts aside: a left arrow starts at x = 5, beside a bar at 3 to
    // 5, and a right arrow starts at 3, beside a bar at 11 to 13. Without a bar it sits at x = 4.
    paintArrow(&p, QRectF(bar ? (arrow == Qt::LeftArrow ? 5 : 3) : 4, 3, 8, 10), arrow, QColor(40, 40, 40));
    if (bar)
        p.fillRect(arrow == Qt::LeftArrow ? QRectF(3, 3, 2, 10) : QRectF(11, 3, 2, 10), QColor(40, 40, 40));
    return QIcon(pixmap);
}

} // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    // Needed for the Window colour set in applyLook to fill the background.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    struct Button {
        const char* name;
        const char* tip;
        Qt::ArrowType arrow;
        bool bar;
        Move move;
    };
    // The tooltip texts are only marked for translation here; they are translated when set on each
    // button.
    const Button buttons[] = {{"first", QT_TRANSLATE_NOOP("brindlo::ui::DataGrid", "First record"),
                               Qt::LeftArrow, true, Move::First},
                              {"prior", QT_TRANSLATE_NOOP("brindlo::ui::DataGrid", "Previous record"),
                               Qt::LeftArrow, false, Move::Prior},
                              {"next", QT_TRANSLATE_NOOP("brindlo::ui::DataGrid", "Next record"),
                               Qt::RightArrow, false, Move::Next},
                              {"last", QT_TRANSLATE_NOOP("brindlo::ui::DataGrid", "Last record"),
                               Qt::RightArrow, true, Move::Last}};
    for (const Button& b : buttons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(DataGridTexts::tr(b.tip));
        button->setIcon(navigatorIcon(b.arrow, b.bar));
        button->setAutoRaise(true);
        // Clicking a button leaves keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, move = b.move] { emit moved(move); });
        layout->addWidget(button);
    }
    m_recordInfo = new QLabel(this);
    m_recordInfo->setObjectName(QStringLiteral("recordInfo"));
    // A small gap separates the record information from the buttons, and the stretch after it
    // keeps both to the left.
    layout->addSpacing(6);
    layout->addWidget(m_recordInfo);
    layout->addStretch();
}

void Navigator::setRecordInfo(const QString& text) {
    m_recordInfo->setText(text);
}

void Navigator::applyLook(const GridLook& look) {
    QPalette p = palette();
    p.setColor(QPalette::Window, look.background);
    p.setColor(QPalette::WindowText, look.contentText);
    setPalette(p);
}

} // namespace brindlo::ui
