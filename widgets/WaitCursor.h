#pragma once
// The wait cursor over the whole application while a scope runs (long work in a handler). Where no GUI
// application runs (the command line) it does nothing, so the same code serves both.
#include <QCursor>
#include <QGuiApplication>

namespace brindlo::ui {

class WaitCursor {
public:
    WaitCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown;
};

} // namespace brindlo::ui
