#include "sheetimport/JsonRows.h"

#include "sheetimport/CellText.h"

#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace brindlo::sheet {

namespace {

// A RapidJSON output stream that collects the text in a small buffer and hands it on in chunks (to a
// std::string reserved once, or to a caller's sink). The writer reserves room for each value
// (PutReserve) and then stores bytes without further checks (PutUnsafe).
class JsonBuffer {
public:
    using Ch = char;

    explicit JsonBuffer(const JsonChunkSink& sink) : m_sink(sink), m_chunk(kChunkBytes) {
        p = m_chunk.data();
        end = p + m_chunk.size();
    }
    void reserve(size_t count) {
        if (size_t(end - p) >= count)
            return;
        Flush();
        if (m_chunk.size() < count) { // a long text: a chunk big enough for its worst case
            m_chunk.resize(count);
            p = m_chunk.data();
            end = p + m_chunk.size();
        }
    }
    void Put(char c) {
        reserve(1);
        *p++ = c;
    }
    void Flush() {
        if (p != m_chunk.data())
            m_sink(std::string_view(m_chunk.data(), size_t(p - m_chunk.data())));
        p = m_chunk.data();
    }

    char* p;
    char* end;

private:
    static constexpr size_t kChunkBytes = 64 * 1024;
    const JsonChunkSink& m_sink;
    std::vector<char> m_chunk;
};

// Found by argument-dependent lookup from RapidJSON's writer, in place of its generic versions.
[[maybe_unused]] inline void PutReserve(JsonBuffer& buffer, size_t count) {
    buffer.reserve(count);
}
[[maybe_unused]] inline void PutUnsafe(JsonBuffer& buffer, char c) {
    *buffer.p++ = c;
}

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

// Bytes of `text` inside a JSON string, without the quotes.
size_t escapedLength(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        n += kEscapedWidth[c];
    return n;
}

// Cells of `row` for the columns of the table, in table order (null where the sheet holds none).
void findCells(const Sheet& sheet, const Row* row, std::span<const SheetColumn> table, const Cell** found) {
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

// Asks the system to back a big buffer with huge pages where it can: filling hundreds of megabytes
// page by page otherwise costs more time in page faults than building the text does.
void preferHugePages([[maybe_unused]] char* data, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = 2 * 1024 * 1024;
    if (bytes < 4 * kHugePage)
        return;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (last > first) // only advice: a refusal changes nothing but the speed
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    const JsonChunkSink toOut = [&out](std::string_view chunk) { out.append(chunk); };
    JsonBuffer buffer(toOut);
    JsonWriter writer(buffer);
    writer.String(text.empty() ? "" : text.data(), rapidjson::SizeType(text.size()));
    buffer.Flush();
}

namespace {

// Row 1 (0-based) and after: the data rows.
std::vector<Row>::const_iterator firstDataRow(const Sheet& sheet) {
    return std::lower_bound(sheet.rows.begin(), sheet.rows.end(), 1u,
                            [](const Row& r, uint32_t i) { return r.index < i; });
}

// An upper bound of the array text's size, so that the whole text is allocated once.
size_t jsonRowArrayBound(const Sheet& sheet, std::span<const SheetColumn> table,
                         const CellTextWriter& cellText) {
    const uint32_t rowEnd = sheet.rowExtent();
    std::vector<const Cell*> cells(table.size());
    size_t objectBytes = 2; // "{}" and the "," before the next object
    for (const SheetColumn& column : table)
        objectBytes += escapedLength(column.JsonKey) + 6; // "key":"", with the value's text counted below
    const size_t formattedBytes = cellText.maxFormattedLength() + 8;
    size_t expected = 2;
    if (rowEnd > 1)
        expected += size_t(rowEnd - 1) * objectBytes;
    for (auto it = firstDataRow(sheet); it != sheet.rows.end(); ++it) {
        findCells(sheet, &*it, table, cells.data());
        for (const Cell* cell : cells) {
            if (const auto text = cellText.storedText(cell, it->index))
                expected += escapedLength(*text);
            else
                expected += formattedBytes;
        }
    }
    return expected;
}

void writeRows(const Sheet& sheet, std::span<const SheetColumn> table, const CellTextWriter& cellText,
               const JsonChunkSink& sink) {
    const uint32_t rowEnd = sheet.rowExtent(); // rows 1 .. rowEnd-1 (0-based) are the data rows
    std::vector<const Cell*> cells(table.size());
    auto rowIt = firstDataRow(sheet);
    JsonBuffer buffer(sink);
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
    buffer.Flush();
}

} // namespace

std::string jsonRowArray(const Workbook& workbook, const Sheet& sheet, std::span<const SheetColumn> table,
                         const platform::RegionalSettings& settings) {
    const CellTextWriter cellText(workbook, sheet, settings);
    std::string json;
    json.reserve(jsonRowArrayBound(sheet, table, cellText));
    preferHugePages(json.data(), json.capacity());
    writeRows(sheet, table, cellText, [&json](std::string_view chunk) { json.append(chunk); });
    return json;
}

void writeJsonRowArray(const Workbook& workbook, const Sheet& sheet, std::span<const SheetColumn> table,
                       const platform::RegionalSettings& settings, const JsonChunkSink& sink) {
    const CellTextWriter cellText(workbook, sheet, settings);
    writeRows(sheet, table, cellText, sink);
}

} // namespace brindlo::sheet
