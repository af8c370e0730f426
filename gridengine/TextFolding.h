#pragma once
// Folding texts for comparisons that ignore letter case and diacritics (the filter row, the value list's
// search, the incremental search): UTF-8 in, UTF-8 out, ASCII eight bytes at a time. Inline: the
// loops of the filter and the ranks call these once per row.
#include "pg/ColumnTable.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace brindlo::grid {

// Folded display texts of one grid column, as UTF-8 with end offsets; a text column that folding
// leaves unchanged is used in place.
struct FoldedTexts {
    std::string_view bytes;
    const std::uint32_t* ends = nullptr;
    std::string ownBytes;
    std::vector<std::uint32_t> ownEnds;
    std::string_view at(std::size_t row) const {
        const std::uint32_t begin = row == 0 ? 0 : ends[row - 1];
        return bytes.substr(begin, ends[row] - begin);
    }
    void useOwn() {
        bytes = ownBytes;
        ends = ownEnds.data();
    }
};

namespace detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighBits = 0x8080808080808080ULL;

// Of the bytes of a word below 0x80, those strictly between m and n (0 <= m < n <= 128) get their
// high bit set; the other bits are clear.
constexpr std::uint64_t bytesBetween(std::uint64_t x, std::uint64_t m, std::uint64_t n) {
    return ((kOnes * (127 + n) - (x & kOnes * 127)) & ~x & ((x & kOnes * 127) + kOnes * (127 - m))) &
           kHighBits;
}

// Whether a text holds any byte beyond ASCII and, if not, any capital letter; eight bytes at a time.
inline void scanCase(std::string_view text, bool& ascii, bool& capital) {
    std::uint64_t high = 0, caps = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
        caps |= bytesBetween(word, 'A' - 1, 'Z' + 1);
    }
    for (; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        high |= b;
        caps |= (b >= 'A' && b <= 'Z') ? kHighBits : 0;
    }
    ascii = (high & kHighBits) == 0;
    capital = caps != 0;
}

inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Whether a text is all ASCII; eight bytes at a time.
inline bool isAscii(std::string_view text) {
    bool ascii = true, capital = false;
    scanCase(text, ascii, capital);
    return ascii;
}

// Makes the ASCII capitals of a text small where it stands, eight bytes at a time.
inline void lowerAsciiInPlace(std::string& text) {
    std::size_t k = 0;
    for (; k + 8 <= text.size(); k += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + k, 8);
        word |= bytesBetween(word, 'A' - 1, 'Z' + 1) >> 2; // a capital gets the 0x20 bit of its small letter
        std::memcpy(text.data() + k, &word, 8);
    }
    for (; k < text.size(); ++k)
        if (text[k] >= 'A' && text[k] <= 'Z')
            text[k] = static_cast<char>(text[k] + ('a' - 'A'));
}

// The letter a character stands for when diacritics are ignored: a letter with a canonical
// decomposition into a letter and combining marks is that letter ("ș", "ş" -> "s", "ấ" -> "a"), a
// combining mark is nothing (0), a few letters with a stroke are the letter without it.
inline char32_t withoutDiacritics(char32_t cp) {
    for (int depth = 0; depth < 4; ++depth) {
        if (QChar::category(cp) == QChar::Mark_NonSpacing)
            return 0;
        if (cp < 0xC0 || QChar::decompositionTag(cp) != QChar::Canonical)
            break;
        const QString parts = QChar::decomposition(cp);
        if (parts.isEmpty() || parts.front().isSurrogate())
            break;
        bool marksAfter = true;
        for (qsizetype i = 1; i < parts.size() && marksAfter; ++i)
            marksAfter = parts[i].category() == QChar::Mark_NonSpacing;
        if (!marksAfter) // Hangul syllables and the like
            break;
        cp = parts.front().unicode();
    }
    switch (cp) {
    case U'\u0142': // ł
        return U'l';
    case U'\u0111': // đ
        return U'd';
    case U'\u00F8': // ø
        return U'o';
    case U'\u0131': // dotless i
        return U'i';
    case U'\u0127': // ħ
        return U'h';
    default:
        return cp;
    }
}

// Folds UTF-8 text for comparisons that ignore letter case (Unicode simple case folding) and, when
// asked, diacritics too. Bytes that are not well-formed UTF-8 are kept as they are. ASCII goes eight
// bytes at a time; the folded form of each other character is remembered, as the same few letters
// come again and again.
class TextFolder {
public:
    explicit TextFolder(bool withoutMarks) : m_withoutMarks(withoutMarks) {}

    void append(std::string& out, std::string_view text) { out += fold(text); }

    // The folded form of one text, in a buffer of the folder's own that the next call reuses.
    std::string_view fold(std::string_view text) { return fold(text, 0, text.size()); }
    // The same for the bytes [begin, end) of `all`, read a word at a time up to the end of `all`.
    std::string_view fold(std::string_view all, std::size_t begin, std::size_t end) {
        if (m_scratch.size() < room(end - begin))
            m_scratch.resize(room(end - begin));
        char* o = m_scratch.data();
        const std::size_t length = static_cast<std::size_t>(foldText(all, begin, end, o) - o);
        return std::string_view(m_scratch.data(), length);
    }

    // Folds the texts of rows [first, last) of a column (UTF-8 bytes with end offsets) into `bytes`,
    // with their ends in `bytes`.
    void foldColumn(std::string_view all, const std::uint32_t* ends, std::size_t first, std::size_t last,
                    std::string& bytes, std::vector<std::uint32_t>& newEnds) {
        // Folding seldom lengthens a text (a few letters take one byte more), so the texts' own size
        // is taken at first and grown when needed: fresh memory is costly to touch.
        const std::size_t begin = first == 0 ? 0 : ends[first - 1];
        foldEach(
            all, ends, last - first, [first](std::size_t i) { return first + i; },
            (last > first ? ends[last - 1] - begin : 0) + 64, bytes, newEnds);
    }
    // The same for the rows `rows[0, count)`, in that order.
    void foldRows(std::string_view all, const std::uint32_t* ends, const std::uint32_t* rows,
                  std::size_t count, std::string& bytes, std::vector<std::uint32_t>& newEnds) {
        foldEach(
            all, ends, count, [rows](std::size_t i) { return std::size_t{rows[i]}; }, 0, bytes, newEnds);
    }

private:
    // Room enough for the folded form of a text of `length` bytes: a character of two bytes may fold
    // into one of three, and a character is written four bytes at a time.
    static constexpr std::size_t room(std::size_t length) { return 2 * length + 8; }

    template <typename RowAt>
    void foldEach(std::string_view all, const std::uint32_t* ends, std::size_t count, RowAt rowAt,
                  std::size_t size, std::string& bytes, std::vector<std::uint32_t>& newEnds) {
        bytes.resize(std::max(bytes.capacity(), size)); // a buffer used again keeps its room
        newEnds.resize(count);
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t row = rowAt(i);
            const std::size_t begin = row == 0 ? 0 : ends[row - 1], end = ends[row];
            if (bytes.size() - at >= room(end - begin)) {
                char* o = bytes.data() + at;
                at = static_cast<std::size_t>(foldText(all, begin, end, o) - bytes.data());
            } else { // near the end: by way of the scratch buffer, growing `bytes` only as needed
                const std::string_view folded = fold(all, begin, end);
                if (bytes.size() < at + folded.size())
                    bytes.resize(at + folded.size());
                std::memcpy(bytes.data() + at, folded.data(), folded.size());
                at += folded.size();
            }
            newEnds[i] = static_cast<std::uint32_t>(at);
        }
        bytes.resize(at);
    }

    // Folds the bytes [p, end) of `all` to `o` (with room() bytes free); returns the end of the output.
    // Words are read past `end` while they lie inside `all`.
    char* foldText(std::string_view all, std::size_t p, std::size_t end, char* o) {
        const char* in = all.data();
        const std::size_t readable = all.size();
        while (p < end) {
            if (p + 8 <= readable) {
                // Eight bytes at once, of which those before the first byte beyond ASCII and before
                // the end of the text count.
                std::uint64_t word;
                std::memcpy(&word, in + p, 8);
                const std::uint64_t high = word & kHighBits;
                word |= bytesBetween(word, 'A' - 1, 'Z' + 1) >> 2;
                std::memcpy(o, &word, 8);
                std::size_t ascii = high == 0 ? 8 : 0;
                if constexpr (std::endian::native == std::endian::little)
                    ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
                ascii = std::min(ascii, end - p);
                o += ascii;
                p += ascii;
                if (ascii > 0)
                    continue;
            }
            const auto b = static_cast<unsigned char>(in[p]);
            if (b < 0x80) {
                *o++ = (b >= 'A' && b <= 'Z') ? static_cast<char>(b + ('a' - 'A')) : static_cast<char>(b);
                ++p;
                continue;
            }
            std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            length = std::min(length, end - p);
            std::uint32_t key = 0;
            if (std::endian::native == std::endian::little && p + 4 <= readable) {
                std::memcpy(&key, in + p, 4); // the same number as the character's bytes alone
                key &= length == 4 ? ~0u : (1u << (8 * length)) - 1;
            } else {
                std::memcpy(&key, in + p, length);
            }
            Remembered& slot = m_remembered[(key * 2654435761u) >> 24];
            if ((slot.key != key || slot.length != length) &&
                !remember(slot, key, std::string_view(in + p, length))) {
                *o++ = static_cast<char>(b);
                ++p;
                continue;
            }
            std::memcpy(o, slot.folded.data(), 4);
            o += slot.foldedLength;
            p += length;
        }
        return o;
    }

    struct Remembered {
        std::uint32_t key = 0;
        std::size_t length = 0; // 0: empty slot
        std::array<char, 4> folded{};
        std::size_t foldedLength = 0;
    };

    // Works out the folded form of one character; false when the bytes are not one.
    bool remember(Remembered& slot, std::uint32_t key, std::string_view bytes) {
        const auto b = static_cast<unsigned char>(bytes[0]);
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        char32_t cp = length == 4 ? b & 0x07 : length == 3 ? b & 0x0F : b & 0x1F;
        bool valid = length > 0 && length == bytes.size();
        for (std::size_t j = 1; valid && j < length; ++j) {
            const auto c = static_cast<unsigned char>(bytes[j]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid)
            return false;
        char32_t f = QChar::toCaseFolded(cp);
        if (m_withoutMarks)
            f = withoutDiacritics(f);
        std::string folded;
        if (f != 0)
            appendUtf8(folded, f);
        slot.key = key;
        slot.length = bytes.size();
        slot.foldedLength = folded.size();
        std::memcpy(slot.folded.data(), folded.data(), folded.size());
        return true;
    }

    bool m_withoutMarks;
    std::array<Remembered, 256> m_remembered{};
    std::string m_scratch;
};

// The filter's form of a text: without letter case and diacritics.
inline std::string foldedText(const QString& text) {
    std::string out;
    const QByteArray utf8 = text.toUtf8();
    TextFolder(true).append(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return out;
}

// Folded texts of a text column: the column's own bytes when folding changes nothing, the ASCII
// capitals made small in a copy when it is all ASCII, else row by row.
inline void foldTextColumn(const pg::Column& column, bool withoutMarks, FoldedTexts& f) {
    const std::string_view all = column.textBytes();
    bool ascii = true, capital = false;
    scanCase(all, ascii, capital);
    if (ascii && !capital) {
        f.bytes = all;
        f.ends = column.textEnds().data();
        return;
    }
    if (ascii) {
        f.ownBytes.assign(all);
        lowerAsciiInPlace(f.ownBytes);
        f.ownEnds = column.textEnds();
    } else {
        TextFolder(withoutMarks)
            .foldColumn(all, column.textEnds().data(), 0, column.size(), f.ownBytes, f.ownEnds);
    }
    f.useOwn();
}

// Marks in `pass` the rows whose folded text contains the pattern, in one pass over the texts: a match
// marks its row unless it runs into the next row.
inline void markMatches(const FoldedTexts& f, std::string_view pattern, std::uint8_t* pass) {
    const std::string_view all = f.bytes;
    std::size_t row = 0;
    for (std::size_t at = all.find(pattern); at != std::string_view::npos; at = all.find(pattern, at)) {
        while (f.ends[row] <= at)
            ++row;
        if (at + pattern.size() <= f.ends[row]) {
            pass[row] = 1;
            at = f.ends[row];
        } else {
            ++at;
        }
    }
}

} // namespace detail

} // namespace brindlo::grid
