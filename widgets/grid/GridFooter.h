#pragma once
// The footer under the data grid's rows: the number of data rows in view and the sums of an amount
// column per currency (see GridTotals), in the style sheet's Footer style.
#include "widgets/grid/GridLook.h"

#include <QWidget>

class QLabel;

namespace brindlo::ui {

class GridFooter : public QWidget {
public:
    explicit GridFooter(QWidget* parent);

    void setText(const QString& text);
    QString text() const;
    void applyLook(const GridLook& look);

private:
    QLabel* m_text = nullptr;
};

} // namespace brindlo::ui
