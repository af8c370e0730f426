// The preview line under each row (see PreviewRows).
#include "widgets/grid/DataGridPrivate.h"

namespace brindlo::ui {

void DataGrid::setPreviewField(const QString& field) {
    requireGuiThread(this, __func__);
    d->preview.field = field;
    d->preview.apply();
}

QString DataGrid::previewField() const {
    return d->preview.field;
}

// Returns early when nothing changes. After a change the focused row is scrolled back into view if
// the table is shown, so it stays in sight once the preview line comes or goes.
void DataGrid::setPreviewVisible(bool visible) {
    requireGuiThread(this, __func__);
    if (visible == d->preview.visible)
        return;
    d->preview.visible = visible;
    d->preview.apply();
    if (d->table->currentIndex().isValid() && d->table->isVisible())
        d->table->scrollTo(d->table->currentIndex());
}

bool DataGrid::isPreviewVisible() const {
    return d->preview.visible;
}

QString DataGrid::previewText(int viewIndex) const {
    return d->preview.text(viewIndex);
}

} // namespace brindlo::ui
