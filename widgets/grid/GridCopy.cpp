#include "widgets/grid/GridCopy.h"

#include "gridengine/DisplayText.h"

#include <QMimeData>
#include <algorithm>
#include <string_view>

namespace brindlo::ui {

namespace {

// The two texts built side by side, as UTF-8 (half the bytes of UTF-16 for these texts, and the
// cells' own bytes taken as they are).
struct Builder {
    QByteArray text, html;

    void cell(std::string_view value, bool first, std::string_view tag) {
        if (!first)
            text += '\t';
        html += '<';
        html.append(tag.data(), static_cast<qsizetype>(tag.size()));
        html += '>';
        // Only ASCII bytes need a change, and UTF-8 never uses them inside another character.
        const auto special = [](char c) {
            return c == '\t' || c == '\n' || c == '\r' || c == '<' || c == '>' || c == '&' || c == '"';
        };
        if (std::none_of(value.begin(), value.end(), special)) {
            text.append(value.data(), static_cast<qsizetype>(value.size()));
            html.append(value.data(), static_cast<qsizetype>(value.size()));
        } else {
            for (const char c : value) {
                // One line per row and one cell per column whatever a value holds.
                text += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
                switch (c) {
                case '<':
                    html += "&lt;";
                    break;
                case '>':
                    html += "&gt;";
                    break;
                case '&':
                    html += "&amp;";
                    break;
                case '"':
                    html += "&quot;";
                    break;
                default:
                    html += c;
                }
            }
        }
        html += "</";
        html.append(tag.data(), static_cast<qsizetype>(tag.size()));
        html += '>';
    }
    void endRow() {
        text += '\n';
        html += "</tr>\n";
    }
};

} // namespace

QMimeData* rowsMimeData(const grid::ViewSnapshot& rows) {
    const QList<grid::ViewSnapshot::Column>& columns = rows.columns;
    Builder out;
    out.html = "<html><head><meta charset=\"utf-8\"></head><body><table>\n<tr>";
    for (int i = 0; i < columns.size(); ++i)
        out.cell(columns[i].caption.toStdString(), i == 0, "th");
    out.endRow();
    std::string cell;
    std::size_t n = 0;
    rows.forEachRow([&](const grid::ViewRow& row, const grid::ViewSnapshot::Group* group) {
        // Room for every row at once, as long as the first rows are (no copying as the texts grow).
        if (constexpr std::size_t sample = 64; n++ == sample && rows.size() > 2 * sample) {
            const auto all = static_cast<qsizetype>(rows.size());
            out.text.reserve(out.text.size() / sample * all * 5 / 4);
            out.html.reserve(out.html.size() / sample * all * 5 / 4);
        }
        out.html += "<tr>";
        if (group) {
            out.cell(group->caption.toStdString(), true, "td");
            for (int i = 1; i < columns.size(); ++i)
                out.cell({}, false, "td");
        } else {
            for (int i = 0; i < columns.size(); ++i) {
                cell.clear();
                if (columns[i].data)
                    grid::appendDisplayText(cell, *columns[i].data, static_cast<std::size_t>(row.record),
                                            columns[i].format, rows.settings);
                out.cell(cell, i == 0, "td");
            }
        }
        out.endRow();
    });
    out.html += "</table></body></html>\n";
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), out.text);
    mime->setData(QStringLiteral("text/plain"), out.text);
    mime->setData(QStringLiteral("text/html"), out.html);
    return mime;
}

} // namespace brindlo::ui
