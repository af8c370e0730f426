/*
 * Shrinks a control's font in half-point steps until its caption fits the width the control gives
 * it. roomAndText() works out that width, and the text to measure, for labels, check boxes, other
 * buttons and date edits. fitCaption() applies the shrinking to one control, and fitCaptions()
 * applies it to each direct child of a widget.
 */
#include "widgets/FitText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QStyle>
#include <QWidget>

namespace brindlo::ui {

namespace {

// The room the caption has in the control, and the caption; room < 0 for controls left alone.
std::pair<int, QString> roomAndText(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control); label && !label->wordWrap())
        return {label->contentsRect().width(), label->text()};
    // Check boxes are tested before other buttons, since they are buttons too; their room leaves
    // out the indicator and the spacing after it.
    if (auto* check = qobject_cast<QCheckBox*>(control))
        return {check->width() - check->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check) -
                    check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check) - 2,
                check->text()};
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return {button->width() - 8, button->text()};
    if (auto* date = qobject_cast<QDateEdit*>(control)) // the widest date of its format
        return {date->width() - date->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, date) - 8,
                QDate(2028, 12, 28).toString(date->displayFormat())};
    return {-1, QString()};
}

} // namespace

void fitCaption(QWidget* control) {
    const auto [room, text] = roomAndText(control);
    if (room < 0 || text.isEmpty())
        return;
    QFont font = control->font();
    if (font.pointSizeF() <= 0)
        return; // a pixel-sized font: left as designed
    // Example: from 9 pt the font steps to 8.5, then 8, and so on; it stops once the text fits or
    // the size is no longer above 6.
    while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    // setFont is called only when the size actually changed.
    if (font != control->font())
        control->setFont(font);
}

void fitCaptions(QWidget* parent) {
    for (QWidget* control : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        fitCaption(control);
}

} // namespace brindlo::ui
