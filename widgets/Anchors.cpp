/*
 * Moves or resizes controls when their parent widget is resized, keeping each anchored side at its
 * designed distance from the parent's matching side. anchor() records a control's design geometry
 * and the parent size it was designed for, and installs this object as an event filter on that
 * parent once. Each Resize event then runs apply(), which recomputes every entry of that parent
 * from its design values, so geometry does not drift over repeated resizes.
 */
#include "widgets/Anchors.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace brindlo::ui {

void Anchors::anchor(QWidget* control, AnchorSides sides, QSize designParentSize) {
    QWidget* parent = control->parentWidget();
    if (!designParentSize.isValid())
        designParentSize = parent->size();
    const bool watched = std::any_of(m_entries.begin(), m_entries.end(),
                                     [&](const Entry& e) { return e.control->parentWidget() == parent; });
    if (!watched)
        parent->installEventFilter(this);
    m_entries.push_back({control, sides, control->geometry(), designParentSize});
}

void Anchors::apply(QWidget* parent) {
    for (const Entry& e : m_entries) {
        if (e.control->parentWidget() != parent)
            continue;
        const int dx = parent->width() - e.parentDesign.width();
        const int dy = parent->height() - e.parentDesign.height();
        QRect r = e.design;
        // Example: a control designed at left 10 and width 50 in a parent 100 wide, with the
        // parent now 160 wide (dx 60), grows to width 110 when anchored left and right. Anchored
        // right only, it moves to left 70. A shrink that would make the width negative clamps it
        // to 0.
        if (e.sides.testFlag(Anchor::Right)) {
            if (e.sides.testFlag(Anchor::Left))
                r.setWidth(std::max(0, r.width() + dx));
            else
                r.moveLeft(r.left() + dx);
        }
        if (e.sides.testFlag(Anchor::Bottom)) {
            if (e.sides.testFlag(Anchor::Top))
                r.setHeight(std::max(0, r.height() + dy));
            else
                r.moveTop(r.top() + dy);
        }
        e.control->setGeometry(r);
    }
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        apply(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace brindlo::ui
