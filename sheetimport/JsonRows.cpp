#include "sheetimport/JsonRows.h"

#include "sheetimport/CellText.h"

#include <rapidjson/writer.h>

#include <algorithm>
#include <array>

namespace brindlo::sheet {

namespace {

// A RapidJSON output stream that writes straight into a std::string sized ahead: the writer reserves
// room for each value (PutReserve) and then stores bytes without further checks (PutUnsafe).
struct JsonBuffer {
    using Ch = char;

    explicit JsonBuffer(std::string& text, size_t expectedBytes) : m_text(text)
    {
        const size_t used = text.size();
        text.resize(used + expectedBytes);
        p = text.data() + used;
        end = text.data() + text.size();
    }
    void reserve(size_t count)
    {
        if (size_t(end - p) < count)
            grow(count);
    }
    void Put(char c)
    {
        if (p == end)
            grow(1);
        *p++ = c;
    }
    void Flush() {}
    // Cuts the text to what was written.
    void finish() { m_text.resize(size_t(p - m_text.data())); }

    char* p;
    char* end;

private:
    void grow(size_t count)
    {
        const size_t used = size_t(p - m_text.data());
        m_text.resize(std::max(m_text.size() + m_text.size() / 2, used + count + 4096));
        p = m_text.data() + used;
        end = m_text.data() + m_text.size();
    }
    std::string& m_text;
};

// Found by argument-dependent lookup from RapidJSON's writer, in place of its generic versions.
[[maybe_unused]] inline void PutReserve(JsonBuffer& buffer, size_t count) { buffer.reserve(count); }
[[maybe_unused]] inline void PutUnsafe(JsonBuffer& buffer, char c) { *buffer.p++ = c; }

using JsonWriter = rapidjson::Writer<JsonBuffer>;

// Bytes each input byte takes inside a JSON string.
constexpr std::array<uint8_t, 256> kEscapedWidth = [] {
    std::array<uint8_t, 256> w{};
    for (auto& x : w)
        x = 1;
    for (int c = 0; c < 0x20; ++c)
        w[size_t(c)] = 6;
    for (int c : {'\b', '\t', '\n', '\f', '\r', '"', '\\'})
        w[size_t(c)] = 2;
    return w;
}();

size_t escapedLength(std::string_view text)
{
    size_t n = 2;
    for (unsigned char c : text)
        n += kEscapedWidth[c];
    return n;
}

// Cells of `row` for the columns of the table, in table order (null where the sheet holds none).
void findCells(const Sheet& sheet, const Row* row, std::span<const SheetColumn> table, const Cell** found)
{
    if (!row) {
        std::fill(found, found + table.size(), nullptr);
        return;
    }
    const auto cells = sheet.cellsOf(*row);
    for (size_t i = 0; i < table.size(); ++i) {
        const unsigned column = table[i].columnIndex();
        const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                         [](const Cell& c, unsigned col) { return c.column < col; });
        found[i] = it != cells.end() && it->column == column ? &*it : nullptr;
    }
}

} // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    JsonBuffer buffer(out, escapedLength(text));
    JsonWriter writer(buffer);
    writer.String(text.empty() ? "" : text.data(), rapidjson::SizeType(text.size()));
    buffer.finish();
}

std::string jsonRowArray(const Workbook& workbook, const Sheet& sheet, std::span<const SheetColumn> table,
                         const platform::RegionalSettings& settings)
{
    const CellTextWriter cellText(workbook, sheet, settings);
    const uint32_t rowEnd = sheet.rowExtent(); // rows 1 .. rowEnd-1 (0-based) are the data rows
    std::vector<const Cell*> cells(table.size());

    // First an upper bound of the text's size, so that the text is allocated once.
    size_t objectBytes = 2; // "{}" and the "," before the next object
    for (const SheetColumn& column : table)
        objectBytes += escapedLength(column.JsonKey) + 1 + 2 + 1; // "key": "" ,
    const size_t formattedBytes = cellText.maxFormattedLength() + 8;
    size_t expected = 2;
    size_t longestText = 0;
    auto rowIt = std::lower_bound(sheet.rows.begin(), sheet.rows.end(), 1u,
                                  [](const Row& r, uint32_t i) { return r.index < i; });
    if (rowEnd > 1)
        expected += size_t(rowEnd - 1) * objectBytes;
    for (auto it = rowIt; it != sheet.rows.end(); ++it) {
        findCells(sheet, &*it, table, cells.data());
        for (const Cell* cell : cells) {
            if (!cell)
                continue;
            std::string_view text;
            if ((cell->flags & HasFormula) && sheet.showFormulas) {
                const auto f = sheet.formulas.find(Sheet::formulaKey(it->index, cell->column));
                if (f != sheet.formulas.end())
                    text = workbook.string(f->second);
                else if (cell->type == CellType::String || cell->type == CellType::Error)
                    text = workbook.string(cell->text);
                else
                    expected += formattedBytes;
            } else if (cell->type == CellType::String || cell->type == CellType::Error) {
                text = workbook.string(cell->text);
            } else if (cell->type != CellType::Empty) {
                expected += formattedBytes;
            }
            if (!text.empty()) {
                expected += escapedLength(text);
                longestText = std::max(longestText, text.size());
            }
        }
    }
    // The writer asks for room for the worst case of each string before writing it.
    expected += longestText * 6 + formattedBytes * 6 + 64;

    std::string json;
    {
        JsonBuffer buffer(json, expected);
        JsonWriter writer(buffer);
        std::string scratch;
        scratch.reserve(256);
        writer.StartArray();
        for (uint32_t r = 1; r < rowEnd; ++r) {
            const Row* row = nullptr;
            if (rowIt != sheet.rows.end() && rowIt->index == r)
                row = &*rowIt++;
            findCells(sheet, row, table, cells.data());
            writer.StartObject();
            for (size_t i = 0; i < table.size(); ++i) {
                writer.Key(table[i].JsonKey.data(), rapidjson::SizeType(table[i].JsonKey.size()));
                const std::string_view text = cellText.text(cells[i], r, scratch);
                writer.String(text.empty() ? "" : text.data(), rapidjson::SizeType(text.size()));
            }
            writer.EndObject();
        }
        writer.EndArray();
        buffer.finish();
    }
    return json;
}

} // namespace brindlo::sheet
