/*
 * Shows the filter as one line of translated text beside a clear button, whose click is passed on
 * as cleared(). The bar starts hidden and setConditions shows it only while there is at least one
 * condition. applyLook recolours its background and text from the grid's look.
 */
#include "widgets/grid/FilterBox.h"

#include "widgets/grid/DataGridTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace brindlo::ui {

FilterBox::FilterBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("filterBox"));
    // Background filling is needed for the Window colour set in applyLook to be painted.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    auto* clear = new QToolButton(this);
    clear->setObjectName(QStringLiteral("clearFilters"));
    clear->setText(QStringLiteral("\u2715"));
    clear->setToolTip(DataGridTexts::tr("Clear the filter"));
    clear->setAutoRaise(true);
    connect(clear, &QToolButton::clicked, this, &FilterBox::cleared);
    m_text = new QLabel(this);
    layout->addWidget(clear);
    layout->addWidget(m_text, 1);
    hide();
}

void FilterBox::setConditions(const QList<QPair<QString, QString>>& conditions) {
    QStringList texts;
    for (const auto& [caption, condition] : conditions)
        texts << QStringLiteral("%1 %2").arg(caption, condition);
    // Each pair reads as caption then condition, joined by a translated " and ", e.g. "Name
    // contains 'ab' and Qty >= 5".
    m_text->setText(texts.join(DataGridTexts::tr(" and ", "between the conditions of the filter box")));
    setVisible(!conditions.isEmpty());
}

void FilterBox::applyLook(const GridLook& look) {
    QPalette p = palette();
    p.setColor(QPalette::Window, look.filterBox);
    p.setColor(QPalette::WindowText, look.filterBoxText);
    setPalette(p);
}

} // namespace brindlo::ui
