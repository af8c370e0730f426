/*
 * Puts a grid view's filter into words: for each column, what the filter cell under the header
 * shows and its tooltip, and for the filter box, a caption and condition per filtered column. A
 * column with a value-list choice is described from that choice alone, ahead of any typed
 * expression. Otherwise the typed expression is used, worded by its operator where a short wording
 * exists and as typed otherwise.
 */
#include "widgets/grid/FilterWording.h"

#include "gridengine/GridView.h"
#include "widgets/grid/ColumnHeader.h"
#include "widgets/grid/DataGridTexts.h"

#include <QStringList>

namespace brindlo::ui {

FilterCellState filterCellState(const grid::GridView& view, int c) {
    if (const grid::ValueChoice* choice = view.valueChoice(c)) {
        // The count is of chosen keys, which can exceed the values listed in shown: with 5 keys
        // and 3 shown the tooltip lists three lines and then an ellipsis.
        const auto count = static_cast<qsizetype>(choice->keys.size());
        QString tip = choice->allBut ? DataGridTexts::tr("Every row but those whose value is one of:")
                                     : DataGridTexts::tr("Only the rows whose value is one of:");
        tip += QLatin1Char('\n') + choice->shown.join(QLatin1Char('\n'));
        if (count > choice->shown.size())
            tip += QStringLiteral("\n\u2026");
        // The fields go in the order text, tooltip, bad, filtered, summary: a choice is never bad,
        // always filtered and shown as a summary.
        return {choice->allBut ? DataGridTexts::tr("(all but %1)", "a value list choice").arg(count)
                               : DataGridTexts::tr("(values: %1)", "a value list choice").arg(count),
                tip, false, true, true};
    }
    const grid::FilterExpression& e = view.filterExpression(c);
    // The cell shows the typed text; its tooltip is the read error if there is one, else the
    // filter help, and bad is set exactly when there is an error.
    return {view.filterText(c), e.error.isEmpty() ? ColumnHeader::filterHelp() : e.error, !e.error.isEmpty(),
            view.isFiltered(c), false};
}

QList<QPair<QString, QString>> filterConditions(const grid::GridView& view) {
    QList<QPair<QString, QString>> conditions;
    for (int c = 0; c < view.columnCount(); ++c) {
        if (const grid::ValueChoice* choice = view.valueChoice(c)) {
            conditions.append({view.caption(c), describeChoice(*choice)});
            continue;
        }
        const grid::FilterExpression& e = view.filterExpression(c);
        // An expression that filters nothing because it cannot be read is still listed, worded
        // with its typed text.
        if (view.isFiltered(c))
            conditions.append({view.caption(c), describeCondition(e, view.filterText(c))});
        else if (!e.error.isEmpty()) // listed too, so that the box's button clears it with the others
            conditions.append({view.caption(c), DataGridTexts::tr("'%1' (cannot be read, filters nothing)",
                                                                  "the filter box: an expression")
                                                    .arg(view.filterText(c))});
    }
    return conditions;
}

QString describeCondition(const grid::FilterExpression& e, const QString& typed) {
    using Op = grid::FilterExpression::Op;
    // Only four operators get their own wording; any other falls back to the typed text, trimmed,
    // e.g. ">= 5".
    switch (e.op) {
    case Op::Contains:
        return DataGridTexts::tr("contains '%1'", "the filter box: the text typed under a column")
            .arg(e.text);
    case Op::BeginsWith:
        return DataGridTexts::tr("begins with '%1'", "the filter box").arg(e.text);
    case Op::Empty:
        return DataGridTexts::tr("is empty", "the filter box");
    case Op::NotEmpty:
        return DataGridTexts::tr("is not empty", "the filter box");
    default:
        return typed.trimmed();
    }
}

QString describeChoice(const grid::ValueChoice& choice) {
    const auto count = static_cast<qsizetype>(choice.keys.size());
    // More than 3 keys, or fewer values shown than keys, gives only the count. With 2 keys both
    // shown and allBut unset, the result is "is one of 'a', 'b'"; a single key gives "is 'a'".
    if (count > 3 || choice.shown.size() < count)
        return choice.allBut ? DataGridTexts::tr("is none of %1 values").arg(count)
                             : DataGridTexts::tr("is one of %1 values").arg(count);
    QStringList quoted;
    for (const QString& value : choice.shown)
        quoted << DataGridTexts::tr("'%1'", "a value in the filter box").arg(value);
    const QString values = quoted.join(QStringLiteral(", "));
    if (count == 1)
        return choice.allBut ? DataGridTexts::tr("is not %1", "the filter box: a value").arg(values)
                             : DataGridTexts::tr("is %1", "the filter box: a value").arg(values);
    return choice.allBut ? DataGridTexts::tr("is none of %1", "the filter box: a few values").arg(values)
                         : DataGridTexts::tr("is one of %1", "the filter box: a few values").arg(values);
}

} // namespace brindlo::ui
