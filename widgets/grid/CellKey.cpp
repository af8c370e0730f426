/*
 * Turns one cell of a pg::Column into a byte string for comparing cells. The string is a tag byte
 * (missing, null, text, number or integer) followed by the value's text or raw bytes. Equal values
 * of the same tag give equal keys.
 */
#include "widgets/grid/CellKey.h"

#include <cstring>

namespace brindlo::ui {

namespace {
// The tags keep a null apart from an empty text, and the text "5" apart from the number 5.
enum Tag : char { Missing, Null, Text, Number, Integer };

template <typename T> void appendBytes(std::string& out, T value) {
    char bytes[sizeof(T)];
    // The value's object bytes, sizeof(T) of them, as they lie in memory.
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}
} // namespace

void cellKeyInto(const pg::Column* column, std::size_t row, std::string& out) {
    // Cleared first, so a reused buffer holds only this key.
    out.clear();
    if (!column || row >= column->size()) {
        out.push_back(Missing);
        return;
    }
    if (column->isNull(row)) {
        out.push_back(Null);
        return;
    }
    switch (column->kind()) {
    case pg::FieldKind::Text:
    case pg::FieldKind::Uuid:
        out.push_back(Text);
        out.append(column->text(row));
        break;
    case pg::FieldKind::Double:
        out.push_back(Number);
        appendBytes(out, column->number(row) == 0 ? 0.0 : column->number(row)); // -0 is 0
        break;
    // Every other kind is read as an integer.
    default:
        out.push_back(Integer);
        appendBytes(out, column->integer(row));
        break;
    }
}

std::string cellKey(const pg::Column* column, std::size_t row) {
    std::string out;
    cellKeyInto(column, row, out);
    return out;
}

} // namespace brindlo::ui
