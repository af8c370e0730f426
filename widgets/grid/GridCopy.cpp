#include "widgets/grid/GridCopy.h"

#include "widgets/grid/GridView.h"

#include <QMimeData>
#include <algorithm>

namespace brindlo::ui {

QMimeData* rowsMimeData(const GridView& view, const QList<DataGrid::ViewColumn>& columns,
                        const QList<int>& rows) {
    const platform::RegionalSettings& settings = view.regionalSettings();
    QString text, html = QStringLiteral("<table>\n<tr>");
    const auto addCell = [&](const QString& cell, bool first, const char* tag) {
        if (!first)
            text += u'\t';
        html += u'<';
        html += QLatin1String(tag);
        html += u'>';
        const auto special = [](QChar c) {
            return c == u'\t' || c == u'\n' || c == u'\r' || c == u'<' || c == u'>' || c == u'&' || c == u'"';
        };
        if (std::none_of(cell.begin(), cell.end(), special)) {
            text += cell;
            html += cell;
        } else {
            // One line per row and one cell per column whatever a value holds.
            QString plain = cell;
            plain.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
            text += plain;
            html += cell.toHtmlEscaped();
        }
        html += QLatin1String("</");
        html += QLatin1String(tag);
        html += u'>';
    };
    for (int i = 0; i < columns.size(); ++i)
        addCell(columns[i].caption, i == 0, "th");
    text += u'\n';
    html += QLatin1String("</tr>\n");
    for (qsizetype n = 0; n < rows.size(); ++n) {
        // Room for every row at once, as long as the first rows are (no copying as the texts grow).
        if (constexpr qsizetype sample = 64; n == sample && rows.size() > 2 * sample) {
            text.reserve(text.size() / sample * rows.size() * 5 / 4);
            html.reserve(html.size() / sample * rows.size() * 5 / 4);
        }
        const DataGrid::ViewRow row = view.row(rows[n]);
        html += QLatin1String("<tr>");
        if (row.isGroup) {
            addCell(view.groupCaption(row), true, "td");
            for (int i = 1; i < columns.size(); ++i)
                addCell(QString(), false, "td");
        } else {
            for (int i = 0; i < columns.size(); ++i)
                addCell(columns[i].data ? displayText(*columns[i].data, static_cast<std::size_t>(row.record),
                                                      columns[i].format, settings)
                                        : QString(),
                        i == 0, "td");
        }
        text += u'\n';
        html += QLatin1String("</tr>\n");
    }
    html += QLatin1String("</table>\n");
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setHtml(html);
    return mime;
}

} // namespace brindlo::ui
