#pragma once
// The navigator bar under the data grid: first, previous, next and last record, and the record
// information ("Record 3 of 20").
#include "widgets/grid/GridLook.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace brindlo::ui {

class Navigator : public QWidget {
public:
    enum class Move { First, Prior, Next, Last };
    std::function<void(Move)> moved;

    explicit Navigator(QWidget* parent);

    void setRecordInfo(const QString& text);
    void applyLook(const GridLook& look);

private:
    QLabel* m_recordInfo = nullptr;
};

} // namespace brindlo::ui
