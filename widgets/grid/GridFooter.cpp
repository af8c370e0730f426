/*
 * Shows the footer as one selectable plain-text label in a horizontal layout, coloured and set in
 * type from a GridLook.
 */
#include "widgets/grid/GridFooter.h"

#include <QHBoxLayout>
#include <QLabel>

namespace brindlo::ui {

GridFooter::GridFooter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("footer"));
    // Lets the palette's Window colour, set by applyLook, fill the footer.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    // The left margin clears the row indicator's width, plus the label's own 4 pixels, so the text
    // lines up with the cells.
    layout->setContentsMargins(kIndicatorWidth + 4, 2, 4, 2);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("footerText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
}

void GridFooter::setText(const QString& text) {
    if (m_text->text() != text)
        m_text->setText(text);
}

QString GridFooter::text() const {
    return m_text->text();
}

void GridFooter::applyLook(const GridLook& look) {
    QPalette p = palette();
    p.setColor(QPalette::Window, look.footer);
    p.setColor(QPalette::WindowText, look.footerText);
    setPalette(p);
    m_text->setFont(look.footerFont);
}

} // namespace brindlo::ui
