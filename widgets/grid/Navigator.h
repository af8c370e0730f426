#pragma once
// The navigator bar under the data grid: first, previous, next and last record, and the record
// information ("Record 3 of 20").
#include "widgets/grid/GridLook.h"

#include <QWidget>

class QLabel;

namespace brindlo::ui {

class Navigator : public QWidget {
    Q_OBJECT
public:
    enum class Move { First, Prior, Next, Last };

    explicit Navigator(QWidget* parent);

    void setRecordInfo(const QString& text);
    void applyLook(const GridLook& look);

signals:
    void moved(brindlo::ui::Navigator::Move move); // a button was pressed

private:
    QLabel* m_recordInfo = nullptr;
};

} // namespace brindlo::ui
