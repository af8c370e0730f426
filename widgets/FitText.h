#pragma once
// Forms are designed in a font that not every system has (Segoe UI); a wider substitute would cut
// captions off at the designed sizes. These shrink a control's font, half a point at a time and never
// below 6 points, until its caption (or, for a date editor, a date in its format) fits its width.
class QWidget;

namespace brindlo::ui {

// A label, push button, check box or date editor; other controls are left as they are.
void fitCaption(QWidget* control);
// Every such control directly on `parent` (not those inside its child controls).
void fitCaptions(QWidget* parent);

} // namespace brindlo::ui
