#pragma once
// Anchoring of designed controls: a control keeps its distance to the sides of its parent that it is
// anchored to as the parent is resized, and so moves or grows with it. Controls anchored left and top
// only (the default) stay where the form puts them.
#include <QFlags>
#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace brindlo::ui {

enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(AnchorSides, Anchor)

class Anchors : public QObject {
public:
    explicit Anchors(QObject* parent = nullptr) : QObject(parent) {}

    // Anchors `control` with its present geometry, measured against `designParentSize`: the size of
    // its parent that this geometry was designed for (the parent's present size when empty).
    void anchor(QWidget* control, AnchorSides sides, QSize designParentSize = {});
    // Places every anchored control of `parent` for the parent's present size.
    void apply(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QWidget* control;
        AnchorSides sides;
        QRect design;
        QSize parentDesign;
    };
    std::vector<Entry> m_entries;
};

} // namespace brindlo::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(brindlo::ui::AnchorSides)
