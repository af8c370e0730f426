#pragma once
// The wait cursor over the whole application while a scope runs (long work in a handler).
#include <QApplication>
#include <QCursor>

namespace brindlo::ui {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace brindlo::ui
