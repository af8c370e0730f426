/*
 * Turns a cell into bytes that are equal exactly when the values are equal. Each key starts with a
 * one-byte tag for missing, null, text, number or integer, so values of different kinds never
 * match. The tag is followed by the text or by the raw bytes of the value. cellKeyInto gives the
 * exact key. valueKeyInto gives the looser key for value lists: folded text, or the displayed
 * text.
 */
#include "gridengine/CellKey.h"

#include "gridengine/DisplayText.h"
#include "gridengine/TextFolding.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace brindlo::grid {

namespace {
// Missing and Null are kept apart, so a row past the column (or no column at all) never matches a
// blank cell.
enum Tag : char { Missing, Null, Text, Number, Integer };

// The bytes are copied in machine order, so these keys are fit only for equality tests, not for
// ordering.
template <typename T> void appendBytes(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}
} // namespace

void cellKeyInto(const pg::Column* column, std::size_t row, std::string& out) {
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
    case pg::FieldKind::Double: {
        // -0 is 0, and every NaN one value.
        const double value = column->number(row);
        out.push_back(Number);
        // value == 0 is also true for -0.0, so -0.0 and 0.0 both give the bytes of +0.0. Every NaN
        // gives the same quiet NaN.
        appendBytes(out, value == 0          ? 0.0
                         : std::isnan(value) ? std::numeric_limits<double>::quiet_NaN()
                                             : value);
        break;
    }
    // Every other kind is read through integer(row).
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

void valueKeyInto(const pg::Column* column, std::size_t row, DisplayFormat format,
                  const platform::RegionalSettings& settings, detail::TextFolder& caseFolder,
                  std::string& out) {
    out.clear();
    // A missing column or a blank cell leaves out empty.
    if (!column || column->isNull(row))
        return;
    if (column->kind() == pg::FieldKind::Text || column->kind() == pg::FieldKind::Uuid)
        out.assign(caseFolder.fold(column->text(row)));
    else
        appendDisplayText(out, *column, row, format, settings);
}

} // namespace brindlo::grid
