#pragma once
// The wait cursor over the whole application while an object of this class lives (long work in the
// user-interface thread). Does nothing when no GUI application exists (tools, tests without one).
#include <QGuiApplication>

namespace brindlo::ui {

class WaitCursor {
public:
    WaitCursor() : m_set(qGuiApp != nullptr) {
        if (m_set)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set;
};

} // namespace brindlo::ui
