// The preview line under each row.
#include "widgets/grid/DataGridPrivate.h"

namespace brindlo::ui {

void DataGrid::setPreviewField(const QString& field) {
    requireGuiThread(this, __func__);
    d->previewField = field;
    d->applyPreview();
}

QString DataGrid::previewField() const {
    return d->previewField;
}

void DataGrid::setPreviewVisible(bool visible) {
    requireGuiThread(this, __func__);
    if (visible == d->previewVisible)
        return;
    d->previewVisible = visible;
    d->applyPreview();
    if (d->table->currentIndex().isValid() && d->table->isVisible())
        d->table->scrollTo(d->table->currentIndex());
}

bool DataGrid::isPreviewVisible() const {
    return d->previewVisible;
}

QString DataGrid::previewText(int viewIndex) const {
    const pg::Column* column = d->previewVisible ? d->previewColumn() : nullptr;
    if (!column || viewIndex < 0 || viewIndex >= d->view.size() || d->view.isGroup(viewIndex))
        return {};
    const auto record = static_cast<std::size_t>(d->view.record(viewIndex));
    if (!Private::hasPreview(*column, record))
        return {};
    return displayText(*column, record, DisplayFormat::Text, d->view.regionalSettings());
}

} // namespace brindlo::ui
