#pragma once
// The bar under the data grid that shows the filter row's conditions, with a button that clears them
// all; hidden while no column is filtered.
#include "widgets/grid/GridLook.h"

#include <QStringList>
#include <QWidget>

class QLabel;

namespace brindlo::ui {

class FilterBox : public QWidget {
    Q_OBJECT
public:
    explicit FilterBox(QWidget* parent);

    // One condition per filtered column: its caption and what it asks ("contains 'ab'", ">= 5").
    void setConditions(const QList<QPair<QString, QString>>& conditions);
    void applyLook(const GridLook& look);

signals:
    void cleared(); // its button: every condition goes

private:
    QLabel* m_text = nullptr;
};

} // namespace brindlo::ui
