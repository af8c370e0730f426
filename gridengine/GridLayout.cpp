/*
 * Writes a GridLayout into one QSettings group and reads it back. Columns and sort keys are
 * "|"-joined entries in string lists, grouping is a plain list, and footer and preview are stored
 * as 1 or 0. Reading checks each entry on its own and drops what does not fit, so a damaged entry
 * costs only itself.
 */
#include "gridengine/GridLayout.h"

#include <QSettings>

namespace brindlo::grid {

// Stored as lists of entries "field|value|...": one entry per column, sort key or grouping level.
void writeGridLayout(QSettings& settings, const QString& key, const GridLayout& layout) {
    settings.beginGroup(key);
    // Removing every key of the group first keeps entries of an earlier, longer layout from
    // surviving.
    settings.remove(QString());
    QStringList columns, sort;
    for (const GridLayout::Column& c : layout.columns)
        columns << QStringLiteral("%1|%2|%3").arg(c.field).arg(c.width).arg(c.hidden ? 1 : 0);
    for (const GridLayout::Sort& s : layout.sort)
        sort << QStringLiteral("%1|%2").arg(s.field, s.order == Qt::AscendingOrder ? QStringLiteral("asc")
                                                                                   : QStringLiteral("desc"));
    settings.setValue(QStringLiteral("columns"), columns);
    settings.setValue(QStringLiteral("sort"), sort);
    settings.setValue(QStringLiteral("grouping"), layout.grouping);
    settings.setValue(QStringLiteral("footer"), layout.footer ? 1 : 0);
    settings.setValue(QStringLiteral("preview"), layout.preview ? 1 : 0);
    settings.endGroup();
}

GridLayout readGridLayout(QSettings& settings, const QString& key) {
    GridLayout layout;
    settings.beginGroup(key);
    // A missing value, or one that is not a list, reads as an empty list, so that part of the
    // layout stays empty.
    const auto list = [&settings](const char* name) {
        const QVariant value = settings.value(QString::fromLatin1(name));
        return value.canConvert<QStringList>() ? value.toStringList() : QStringList();
    };
    for (const QString& entry : list("columns")) {
        const QStringList parts = entry.split(u'|');
        bool widthOk = false, hiddenOk = false;
        const int width = parts.value(1).toInt(&widthOk);
        const int hidden = parts.value(2).toInt(&hiddenOk);
        // A column entry needs exactly three parts: a field name, a width from 16 to 4000, and 0
        // or 1. "amount|120|0" gives a shown column 120 wide, while "amount|8|0" and "a|b|120|0"
        // are dropped.
        if (parts.size() == 3 && !parts[0].isEmpty() && widthOk && hiddenOk && (hidden == 0 || hidden == 1) &&
            width >= GridLayout::kMinWidth && width <= GridLayout::kMaxWidth)
            layout.columns.append({parts[0], width, hidden == 1});
    }
    for (const QString& entry : list("sort")) {
        const QStringList parts = entry.split(u'|');
        if (parts.size() == 2 && !parts[0].isEmpty() &&
            (parts[1] == QLatin1String("asc") || parts[1] == QLatin1String("desc")))
            layout.sort.append(
                {parts[0], parts[1] == QLatin1String("asc") ? Qt::AscendingOrder : Qt::DescendingOrder});
    }
    for (const QString& field : list("grouping"))
        if (!field.isEmpty() && !field.contains(u'|'))
            layout.grouping.append(field);
    // Any stored value other than "0" or "1" leaves footer at its default, shown.
    if (const QString footer = settings.value(QStringLiteral("footer")).toString();
        footer == QLatin1String("0") || footer == QLatin1String("1"))
        layout.footer = footer == QLatin1String("1");
    // Preview shows only when stored as "1"; anything else, missing included, means hidden.
    layout.preview = settings.value(QStringLiteral("preview")).toString() == QLatin1String("1");
    settings.endGroup();
    return layout;
}

} // namespace brindlo::grid
