#include "widgets/grid/GridView.h"

#include "widgets/grid/CellKey.h"
#include "widgets/grid/DisplayText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace brindlo::ui {

namespace {

using pg::FieldKind;

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighBits = 0x8080808080808080ULL;

// Of the bytes of a word below 0x80, those strictly between m and n (0 <= m < n <= 128) get their
// high bit set; the other bits are clear.
constexpr std::uint64_t bytesBetween(std::uint64_t x, std::uint64_t m, std::uint64_t n) {
    return ((kOnes * (127 + n) - (x & kOnes * 127)) & ~x & ((x & kOnes * 127) + kOnes * (127 - m))) &
           kHighBits;
}

// Whether a text holds any byte beyond ASCII and, if not, any capital letter; eight bytes at a time.
void scanCase(std::string_view text, bool& ascii, bool& capital) {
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

void appendUtf8(std::string& out, char32_t cp) {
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
bool isAscii(std::string_view text) {
    bool ascii = true, capital = false;
    scanCase(text, ascii, capital);
    return ascii;
}

// Makes the ASCII capitals of a text small where it stands, eight bytes at a time.
void lowerAsciiInPlace(std::string& text) {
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
char32_t withoutDiacritics(char32_t cp) {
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
std::string foldedText(const QString& text) {
    std::string out;
    const QByteArray utf8 = text.toUtf8();
    TextFolder(true).append(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return out;
}

// The key by which a value list entry is chosen (see GridView::valueKey).
void valueKeyInto(const pg::Column* column, std::size_t row, DisplayFormat format,
                  const platform::RegionalSettings& settings, TextFolder& caseFolder, std::string& out) {
    out.clear();
    if (!column || column->isNull(row))
        return;
    if (column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid)
        out.assign(caseFolder.fold(column->text(row)));
    else
        appendDisplayText(out, *column, row, format, settings);
}

bool isBlankCell(const pg::Column* column, std::size_t row) {
    return !column || column->isNull(row) ||
           ((column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid) &&
            column->text(row).empty());
}

// Folded texts of a text column: the column's own bytes when folding changes nothing, the ASCII
// capitals made small in a copy when it is all ASCII, else row by row.
void foldTextColumn(const pg::Column& column, bool withoutMarks, FoldedTexts& f) {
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
void markMatches(const FoldedTexts& f, std::string_view pattern, std::uint8_t* pass) {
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

// Thrown out of a ranking stopped from another thread.
struct RanksStopped {};

void checkStop(const std::atomic<bool>* stop) {
    if (stop && stop->load(std::memory_order_relaxed))
        throw RanksStopped{};
}

// Calls checkStop every few thousand times it is called, for loops and comparisons too quick to look
// at an atomic each time.
class StopCheck {
public:
    explicit StopCheck(const std::atomic<bool>* stop) : m_stop(stop) {}
    void operator()() {
        if (m_stop && (++m_calls & 0xFFF) == 0)
            checkStop(m_stop);
    }

private:
    const std::atomic<bool>* m_stop;
    std::uint32_t m_calls = 0;
};

// Numbers the distinct texts of a column in the order they are first met. An open-addressing table of
// hashes and numbers: for a column of a few texts it stays in the cache, where a node-based map would
// chase a pointer per row.
class TextNumbering {
public:
    // The text's number, and whether the text was new.
    std::pair<std::uint32_t, bool> add(std::string_view text) {
        const std::uint64_t hash = std::hash<std::string_view>{}(text);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.number == 0) {
                m_texts.push_back(text);
                slot = {hash, static_cast<std::uint32_t>(m_texts.size())};
                if (m_texts.size() * 2 > m_slots.size())
                    grow();
                return {static_cast<std::uint32_t>(m_texts.size() - 1), true};
            }
            if (slot.hash == hash && m_texts[slot.number - 1] == text)
                return {slot.number - 1, false};
        }
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t number = 0; // 1 + the text's number; 0: empty
    };
    void grow() {
        std::vector<Slot> wider(m_slots.size() * 2);
        m_mask = wider.size() - 1;
        for (const Slot& slot : m_slots)
            if (slot.number != 0) {
                std::size_t i = slot.hash & m_mask;
                while (wider[i].number != 0)
                    i = (i + 1) & m_mask;
                wider[i] = slot;
            }
        m_slots.swap(wider);
    }

    std::vector<Slot> m_slots = std::vector<Slot>(64);
    std::size_t m_mask = 63;
    std::vector<std::string_view> m_texts;
};

// Whether the first of these rows of a text column hold many distinct texts (more than a quarter),
// as an id does; a column that repeats a few texts (an airline, a currency) is ranked once per text.
bool manyDistinctTexts(const pg::Column& column, const std::vector<std::uint32_t>& rows) {
    std::unordered_set<std::string_view> sample;
    const std::size_t sampled = std::min<std::size_t>(rows.size(), 4096);
    for (std::size_t i = 0; i < sampled; ++i)
        sample.insert(column.text(rows[i]));
    return sample.size() * 4 > sampled;
}

// The first eight bytes of a text as a number that orders as the bytes do.
std::uint64_t prefixKey(std::string_view text) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u);
    return key;
}

// Sorts rows by their texts in byte order: on an eight-byte prefix after what every text has in
// common ("pay_" of every payment id), then whole where the prefixes tie.
void sortByBytes(std::vector<std::uint32_t>::iterator first, std::vector<std::uint32_t>::iterator last,
                 const FoldedTexts& f, const std::atomic<bool>* stop = nullptr) {
    StopCheck check(stop);
    if (first == last)
        return;
    std::size_t common = f.at(*first).size();
    const std::string_view firstValue = f.at(*first);
    for (auto it = first; it != last && common > 0; ++it) {
        const std::string_view v = f.at(*it);
        std::size_t k = 0;
        while (k < common && k < v.size() && v[k] == firstValue[k])
            ++k;
        common = k;
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it)
        keyed.emplace_back(prefixKey(f.at(*it).substr(common)), *it);
    std::sort(keyed.begin(), keyed.end(), [&check](const auto& a, const auto& b) {
        check();
        return a.first < b.first;
    });
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t j = i + 1;
        while (j < keyed.size() && keyed[j].first == keyed[i].first)
            ++j;
        if (j - i > 1 && f.at(keyed[i].second).size() >= common + 8)
            std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(i),
                      keyed.begin() + static_cast<std::ptrdiff_t>(j),
                      [&f, &check](const auto& a, const auto& b) {
                          check();
                          return f.at(a.second) < f.at(b.second);
                      });
        i = j;
    }
    for (std::size_t i = 0; i < keyed.size(); ++i)
        first[static_cast<std::ptrdiff_t>(i)] = keyed[i].second;
}

// Stable counting sort of `order` by `rank` (ranks below `distinct`), descending when asked.
void countingSort(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& scratch,
                  const std::vector<std::uint32_t>& rank, std::uint32_t distinct, bool descending) {
    std::vector<std::uint32_t> start(static_cast<std::size_t>(distinct) + 1, 0);
    for (std::uint32_t row : order) {
        const std::uint32_t r = rank[row];
        ++start[(descending ? distinct - 1 - r : r) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    scratch.resize(order.size());
    for (std::uint32_t row : order) {
        const std::uint32_t r = rank[row];
        scratch[start[descending ? distinct - 1 - r : r]++] = row;
    }
    order.swap(scratch);
}

// Ranks from a permutation sorted by key: equal neighbours share a rank.
template <typename Equal>
std::uint32_t assignRanks(const std::vector<std::uint32_t>& sorted, std::vector<std::uint32_t>& rank,
                          Equal equal) {
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && !equal(sorted[i - 1], sorted[i]))
            ++r;
        rank[sorted[i]] = r;
    }
    return sorted.empty() ? 0 : r + 1;
}

} // namespace

GridView::GridView() : m_settings(platform::systemRegionalSettings()) {
    useSortLocale(QLocale());
}
// The worker thread of startBackgroundRanks and what it shares with the view's thread.
class GridView::RankWorker {
public:
    struct Job {
        int gridColumn;
        const pg::Column* column;
    };
    struct Result {
        int gridColumn;
        const pg::Column* column;
        std::vector<std::uint32_t> rank;
        std::uint32_t distinct;
    };

    // What the ranks are built for, taken on the view's thread; read-only while the thread runs.
    const pg::ColumnTable* table = nullptr;
    const pg::Column* firstColumn = nullptr;
    std::size_t rows = 0;
    QLocale locale;
    QCollator collator; // the worker's own, used by it alone
    AsciiWeights weights;
    std::function<void()> ready;

    std::mutex mutex; // guards what follows
    std::condition_variable changed;
    std::deque<Job> queue;
    int current = -1; // the grid column being built, -1 when none
    bool finished = false;
    std::vector<Result> results;

    std::atomic<bool> stop{false};
    std::thread thread;

    ~RankWorker() {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    void start() {
        thread = std::thread([this] { run(); });
    }

private:
    void run() {
        for (;;) {
            Job job{};
            bool done = false;
            {
                const std::lock_guard lock(mutex);
                if (queue.empty() || stop) {
                    finished = true;
                    done = true;
                } else {
                    job = queue.front();
                    queue.pop_front();
                    current = job.gridColumn;
                }
            }
            if (done)
                break;
            Result result{job.gridColumn, job.column, {}, 0};
            bool built = true;
            try {
                result.rank.assign(rows, 0);
                result.distinct = collatedRanks(*job.column, rows, {collator, weights, &stop}, result.rank);
            } catch (...) { // stopped, or out of memory: the view builds the column when it needs it
                built = false;
            }
            {
                const std::lock_guard lock(mutex);
                if (built)
                    results.push_back(std::move(result));
                current = -1;
            }
            changed.notify_all();
            if (built && ready)
                ready();
        }
        changed.notify_all();
        if (!stop && ready)
            ready(); // the view may now let the worker go
    }
};

GridView::~GridView() {
    stopBackgroundRanks();
}

void GridView::startBackgroundRanks(std::function<void()> ready) {
    if (m_backgroundStarted || m_rankWorker || m_codePointOrder || !m_table)
        return;
    m_backgroundStarted = true;
    // Below this many rows a column is ranked in a few milliseconds when needed.
    constexpr std::size_t kBackgroundRows = 20'000;
    const std::size_t n = rowCountOfTable();
    if (n < kBackgroundRows)
        return;
    auto worker = std::make_unique<RankWorker>();
    for (int c = 0; c < columnCount(); ++c) {
        const pg::Column* column = columnData(c);
        const ColumnCache& cache = m_cache[static_cast<std::size_t>(c)];
        if (!column || column->kind() != FieldKind::Text || cache.rank.size() == n)
            continue;
        std::vector<std::uint32_t> rows;
        for (std::uint32_t row = 0; row < n && rows.size() < 4096; ++row)
            if (!column->isNull(row))
                rows.push_back(row);
        if (manyDistinctTexts(*column, rows))
            worker->queue.push_back({c, column});
    }
    if (worker->queue.empty())
        return;
    worker->table = m_table;
    worker->firstColumn = m_firstColumn;
    worker->rows = n;
    worker->locale = m_collator.locale();
    worker->collator = QCollator(worker->locale);
    worker->collator.setCaseSensitivity(m_collator.caseSensitivity());
    worker->weights = asciiWeights();
    worker->ready = std::move(ready);
    worker->start();
    m_rankWorker = std::move(worker);
}

void GridView::adoptBackgroundRanks() {
    if (!m_rankWorker)
        return;
    RankWorker& worker = *m_rankWorker;
    std::vector<RankWorker::Result> results;
    bool finished = false;
    {
        const std::lock_guard lock(worker.mutex);
        results.swap(worker.results);
        finished = worker.finished;
    }
    const std::size_t n = rowCountOfTable();
    const bool same = worker.table == m_table && worker.firstColumn == m_firstColumn && worker.rows == n &&
                      worker.locale == m_collator.locale() && !m_codePointOrder;
    for (RankWorker::Result& r : results) {
        ColumnCache& cache = m_cache[static_cast<std::size_t>(r.gridColumn)];
        if (!same || columnData(r.gridColumn) != r.column || cache.rank.size() == n)
            continue;
        cache.rank = std::move(r.rank);
        cache.distinct = std::max<std::uint32_t>(r.distinct, 1);
    }
    if (finished)
        m_rankWorker.reset(); // joins a thread that has ended
}

bool GridView::takeBackgroundRanks(int gridColumn) {
    {
        RankWorker& worker = *m_rankWorker;
        std::unique_lock lock(worker.mutex);
        std::erase_if(worker.queue,
                      [gridColumn](const RankWorker::Job& job) { return job.gridColumn == gridColumn; });
        worker.changed.wait(lock, [&] { return worker.current != gridColumn; });
    }
    adoptBackgroundRanks();
    const ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    return cache.rank.size() == rowCountOfTable() && cache.distinct > 0;
}

void GridView::stopBackgroundRanks() {
    m_rankWorker.reset(); // stops the thread and waits for it
}

bool GridView::backgroundRanksPending() const {
    return m_rankWorker != nullptr;
}

bool GridView::hasRanks(int gridColumn) const {
    const ColumnCache& cache = m_cache.at(static_cast<std::size_t>(gridColumn));
    return cache.rank.size() == rowCountOfTable() && (cache.distinct > 0 || cache.rank.empty());
}

std::size_t GridView::rowCountOfTable() const {
    return m_table ? m_table->rowCount() : 0;
}

void GridView::setColumns(const QList<GridColumn>& columns) {
    ++m_settingsVersion;
    m_columns = columns;
    m_cache.assign(static_cast<std::size_t>(columns.size()), ColumnCache());
    m_sortKeys.clear();
    m_grouping.clear();
    m_toggled.clear();
    reload();
}

void GridView::setTable(const pg::ColumnTable* table) {
    ++m_settingsVersion;
    m_table = table;
    reload();
}

void GridView::setRegionalSettings(const platform::RegionalSettings& settings) {
    ++m_settingsVersion;
    m_settings = settings;
    reload();
}

void GridView::useSortLocale(const QLocale& locale) {
    m_collator = QCollator(locale);
    // Letter case does not decide the order (nor the groups); rows that differ only in it keep the
    // order of the table.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_codePointOrder = locale.language() == QLocale::C;
    m_asciiWeights.reset();
}

void GridView::setSortLocale(const QLocale& locale) {
    ++m_settingsVersion;
    useSortLocale(locale);
    reload();
}

std::vector<int> GridView::fieldsInTable() const {
    std::vector<int> fieldOf;
    for (const GridColumn& c : m_columns)
        fieldOf.push_back(m_table ? m_table->columnIndex(c.field) : -1);
    return fieldOf;
}

void GridView::resolveColumns() {
    m_fieldOf = fieldsInTable();
}

void GridView::dropCaches() {
    stopBackgroundRanks();
    m_backgroundStarted = false;
    for (ColumnCache& c : m_cache) {
        c.foldedBuilt = false;
        c.folded = FoldedTexts();
        c.textsFold.reset();
        std::vector<std::uint32_t>().swap(c.rank);
        c.distinct = 0;
        c.chosenRank.clear();
    }
}

void GridView::reload() {
    resolveColumns();
    m_firstColumn = m_table && m_table->columnCount() > 0 ? &m_table->column(0) : nullptr;
    m_builtRows = rowCountOfTable();
    dropCaches();
    for (int c = 0; c < columnCount(); ++c)
        parseFilter(c); // the column's kind, or the regional settings, may be others now
    m_totals.setTable(m_table);
    recomputeFilter();
    recomputeOrder();
    findToggledGroupsAgain(); // their keys are ranks, which a reload renumbers
    rebuildRows();
}

std::unique_ptr<GridView> GridView::prepareReload() const {
    auto copy = std::make_unique<GridView>();
    copy->m_columns = m_columns;
    copy->m_settingsVersion = m_settingsVersion;
    copy->m_settings = m_settings;
    copy->useSortLocale(m_collator.locale()); // a collator of its own: it may be used on another thread
    copy->m_cache.assign(m_cache.size(), ColumnCache());
    for (std::size_t c = 0; c < m_cache.size(); ++c) {
        copy->m_cache[c].filter = m_cache[c].filter;
        copy->m_cache[c].filterText = m_cache[c].filterText;
        copy->m_cache[c].expression = m_cache[c].expression;
        copy->m_cache[c].choice = m_cache[c].choice;
    }
    copy->m_sortKeys = m_sortKeys;
    copy->m_grouping = m_grouping;
    copy->m_expandedByDefault = m_expandedByDefault;
    copy->m_toggled = m_toggled;
    copy->m_totalsOn = m_totalsOn;
    copy->m_totals.setFields(m_totals.amountField(), m_totals.currencyField());
    return copy;
}

void GridView::buildOver(const pg::ColumnTable* table) {
    m_table = table;
    reload();
}

bool GridView::adoptReload(GridView& prepared) {
    // The copy's texts and ranks point into the table's columns, which a table swapped into place
    // keeps where they are: the copy fits when its first column is the one this view now reads.
    const pg::Column* first = m_table && m_table->columnCount() > 0 ? &m_table->column(0) : nullptr;
    if (prepared.m_settingsVersion != m_settingsVersion || prepared.m_firstColumn != first ||
        prepared.m_builtRows != rowCountOfTable() || prepared.m_cache.size() != m_cache.size())
        return false;
    std::vector<int> fieldOf = fieldsInTable();
    if (prepared.m_fieldOf != fieldOf)
        return false;
    // The ranks being built read the former rows, which are freed once the copy is taken.
    stopBackgroundRanks();
    m_backgroundStarted = false;
    m_fieldOf = std::move(fieldOf);
    m_firstColumn = first;
    m_builtRows = prepared.m_builtRows;
    std::swap(m_cache, prepared.m_cache);
    std::swap(m_toggled, prepared.m_toggled);
    std::swap(m_pass, prepared.m_pass);
    std::swap(m_order, prepared.m_order);
    std::swap(m_scratch, prepared.m_scratch);
    std::swap(m_rows, prepared.m_rows);
    std::swap(m_dataRowOf, prepared.m_dataRowOf);
    std::swap(m_groups, prepared.m_groups);
    std::swap(m_view, prepared.m_view);
    std::swap(m_totals, prepared.m_totals);
    m_totals.tableMoved(m_table);
    return true;
}

const pg::Column* GridView::columnData(int gridColumn) const {
    const int field = m_fieldOf[static_cast<std::size_t>(gridColumn)];
    return field < 0 ? nullptr : &m_table->column(field);
}

QString GridView::caption(int gridColumn) const {
    const GridColumn& c = m_columns[gridColumn];
    return c.caption.isEmpty() ? c.field : c.caption;
}

const FoldedTexts& GridView::folded(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    if (cache.foldedBuilt)
        return cache.folded;
    const std::size_t n = rowCountOfTable();
    FoldedTexts& f = cache.folded;
    const pg::Column* column = columnData(gridColumn);
    const DisplayFormat format = m_columns[gridColumn].format;
    if (!column) {
        f.ownEnds.assign(n, 0u);
        f.useOwn();
    } else if (column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid) {
        foldTextColumn(*column, true, f);
    } else {
        // Neighbouring rows often hold the same value (a date, a currency): its text is worked out once.
        TextFolder folder(true);
        std::string text;
        std::size_t previous = SIZE_MAX;
        f.ownEnds.resize(n);
        for (std::size_t row = 0; row < n; ++row) {
            const std::uint32_t begin = static_cast<std::uint32_t>(f.ownBytes.size());
            const bool same =
                previous != SIZE_MAX && column->isNull(row) == column->isNull(previous) &&
                (column->kind() == FieldKind::Double ? column->number(row) == column->number(previous)
                                                     : column->integer(row) == column->integer(previous));
            if (same) {
                const std::uint32_t prevBegin = previous == 0 ? 0 : f.ownEnds[previous - 1];
                f.ownBytes.append(f.ownBytes, prevBegin, begin - prevBegin);
            } else {
                text.clear();
                appendDisplayText(text, *column, row, format, m_settings);
                folder.append(f.ownBytes, text);
            }
            f.ownEnds[row] = static_cast<std::uint32_t>(f.ownBytes.size());
            previous = row;
        }
        f.useOwn();
    }
    cache.foldedBuilt = true;
    return f;
}

const GridView::AsciiWeights& GridView::asciiWeights() {
    if (m_asciiWeights)
        return *m_asciiWeights;
    AsciiWeights w;
    // Every character that counts (control characters are ignored), in the collation's order;
    // characters the collation holds equal (a letter and its capital) share a weight.
    const QString a = QStringLiteral("a");
    std::vector<char16_t> chars;
    for (char16_t c = 1; c < 128; ++c)
        if (m_collator.compare(a + QChar(c), a) != 0)
            chars.push_back(c);
    std::stable_sort(chars.begin(), chars.end(), [this](char16_t x, char16_t y) {
        return m_collator.compare(QString(QChar(x)), QString(QChar(y))) < 0;
    });
    std::uint8_t weight = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i == 0 || m_collator.compare(QString(QChar(chars[i - 1])), QString(QChar(chars[i]))) != 0)
            ++weight;
        w.weight[chars[i]] = weight;
    }
    // The weights stand for the collation only where no two characters sort as one (as "ch" does in
    // Czech): every text of two printable characters is checked against the collator.
    struct Pair {
        std::array<std::uint8_t, 2> key;
        QString text;
    };
    std::vector<Pair> pairs;
    for (char16_t x = 0x20; x < 0x7F; ++x)
        for (char16_t y = 0x20; y < 0x7F; ++y)
            pairs.push_back({{w.weight[x], w.weight[y]}, QString(QChar(x)) + QChar(y)});
    std::sort(pairs.begin(), pairs.end(), [](const Pair& p, const Pair& q) { return p.key < q.key; });
    w.valid = true;
    for (std::size_t i = 1; i < pairs.size() && w.valid; ++i) {
        const int c = m_collator.compare(pairs[i - 1].text, pairs[i].text);
        w.valid = pairs[i - 1].key == pairs[i].key ? c == 0 : c < 0;
    }
    m_asciiWeights = w;
    return *m_asciiWeights;
}

std::uint32_t GridView::collatedRanks(const pg::Column& column, std::size_t n, const Collation& collation,
                                      std::vector<std::uint32_t>& rank) {
    std::vector<std::uint32_t> rows; // the rows to rank: every row with a value, or one per distinct text
    rows.reserve(n);
    bool nulls = false;
    for (std::uint32_t row = 0; row < n; ++row)
        column.isNull(row) ? void(nulls = true) : rows.push_back(row);
    checkStop(collation.stop);
    // A column that repeats a few texts ranks each distinct text once: the texts are gathered first.
    std::vector<std::uint32_t> textOf; // per row of the table: its distinct text, with `distinctRows`
    std::vector<std::uint32_t> distinctRows;
    if (!manyDistinctTexts(column, rows)) {
        StopCheck check(collation.stop);
        TextNumbering numbering;
        textOf.assign(n, 0);
        for (const std::uint32_t row : rows) {
            check();
            const auto [number, added] = numbering.add(column.text(row));
            if (added)
                distinctRows.push_back(row);
            textOf[row] = number;
        }
        rows.swap(distinctRows);
    }
    const std::uint32_t count = rankTexts(column, rows, collation, rank, nulls ? 1 : 0);
    if (!textOf.empty()) // rows holds one row per distinct text: every other row takes its rank
        for (std::uint32_t row = 0; row < n; ++row)
            if (!column.isNull(row))
                rank[row] = rank[rows[textOf[row]]];
    return count;
}

std::uint32_t GridView::rankTexts(const pg::Column& column, const std::vector<std::uint32_t>& rows,
                                  const Collation& collation, std::vector<std::uint32_t>& rank,
                                  std::uint32_t first) {
    const AsciiWeights& weights = collation.weights;
    const QCollator& collator = collation.collator;
    StopCheck check(collation.stop);
    // An ASCII text becomes the sequence of its characters' weights, compared as bytes; the other
    // texts go to the collator, each distinct text once.
    bool columnAscii = true, capital = false;
    scanCase(column.textBytes(), columnAscii, capital);
    std::vector<std::uint32_t> asciiRows, otherRows;
    FoldedTexts keys; // per entry of asciiRows
    std::size_t keyLength = 0;
    for (const std::uint32_t row : rows) {
        check();
        if (weights.valid && (columnAscii || isAscii(column.text(row)))) {
            asciiRows.push_back(row);
            keyLength += column.text(row).size();
        } else {
            otherRows.push_back(row);
        }
    }
    keys.ownBytes.resize(keyLength);
    keys.ownEnds.resize(asciiRows.size());
    char* out = keys.ownBytes.data();
    for (std::size_t k = 0; k < asciiRows.size(); ++k) {
        check();
        for (const char ch : column.text(asciiRows[k]))
            if (const std::uint8_t w = weights.weight[static_cast<unsigned char>(ch)])
                *out++ = static_cast<char>(w);
        keys.ownEnds[k] = static_cast<std::uint32_t>(out - keys.ownBytes.data());
    }
    keys.ownBytes.resize(static_cast<std::size_t>(out - keys.ownBytes.data()));
    keys.useOwn();
    std::vector<std::uint32_t> asciiOrder(asciiRows.size()); // indexes into asciiRows
    std::iota(asciiOrder.begin(), asciiOrder.end(), 0u);
    sortByBytes(asciiOrder.begin(), asciiOrder.end(), keys, collation.stop);
    checkStop(collation.stop);
    std::vector<std::size_t> groupStart; // runs of equal keys in asciiOrder
    for (std::size_t i = 0; i < asciiOrder.size(); ++i)
        if (i == 0 || keys.at(asciiOrder[i]) != keys.at(asciiOrder[i - 1]))
            groupStart.push_back(i);
    const std::size_t groups = groupStart.size();
    groupStart.push_back(asciiOrder.size());

    std::unordered_map<std::string_view, std::uint32_t> indexOf;
    std::vector<QString> texts;
    std::vector<std::uint32_t> textOf(otherRows.size());
    for (std::size_t k = 0; k < otherRows.size(); ++k) {
        const std::string_view text = column.text(otherRows[k]);
        const auto [it, added] = indexOf.try_emplace(text, static_cast<std::uint32_t>(texts.size()));
        if (added)
            texts.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        textOf[k] = it->second;
    }
    std::vector<std::uint32_t> byCollation(texts.size());
    std::iota(byCollation.begin(), byCollation.end(), 0u);
    std::sort(byCollation.begin(), byCollation.end(), [&](std::uint32_t a, std::uint32_t b) {
        checkStop(collation.stop);
        return collator.compare(texts[a], texts[b]) < 0;
    });

    // Both in one order: each run of equal other texts goes before the first ASCII group that does
    // not sort before it, and shares its rank when they are equal.
    std::uint32_t r = first;
    auto asciiText = [&](std::size_t group) {
        const std::string_view text = column.text(asciiRows[asciiOrder[groupStart[group]]]);
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    };
    auto rankGroup = [&](std::size_t group, std::uint32_t value) {
        for (std::size_t i = groupStart[group]; i < groupStart[group + 1]; ++i)
            rank[asciiRows[asciiOrder[i]]] = value;
    };
    std::vector<std::uint32_t> rankOfText(texts.size());
    std::size_t g = 0;
    for (std::size_t i = 0; i < byCollation.size();) {
        checkStop(collation.stop);
        const QString& text = texts[byCollation[i]];
        std::size_t low = g, high = groups;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (collator.compare(asciiText(middle), text) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        for (; g < low; ++g)
            rankGroup(g, r++);
        if (g < groups && collator.compare(asciiText(g), text) == 0)
            rankGroup(g++, r);
        std::size_t j = i;
        do
            rankOfText[byCollation[j++]] = r;
        while (j < byCollation.size() &&
               collator.compare(texts[byCollation[j - 1]], texts[byCollation[j]]) == 0);
        ++r;
        i = j;
    }
    for (; g < groups; ++g)
        rankGroup(g, r++);
    for (std::size_t k = 0; k < otherRows.size(); ++k)
        rank[otherRows[k]] = rankOfText[textOf[k]];
    return r;
}

const std::vector<std::uint32_t>& GridView::ranks(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    const std::size_t n = rowCountOfTable();
    if (cache.rank.size() == n && (n == 0 || cache.distinct > 0))
        return cache.rank;
    if (m_rankWorker && takeBackgroundRanks(gridColumn))
        return cache.rank;
    cache.rank.assign(n, 0);
    const pg::Column* column = columnData(gridColumn);
    if (!column) {
        cache.distinct = 1;
        return cache.rank;
    }
    // Nulls first, then the values in order.
    std::vector<std::uint32_t> sorted;
    sorted.reserve(n);
    std::uint32_t nulls = 0;
    for (std::uint32_t row = 0; row < n; ++row)
        if (column->isNull(row))
            sorted.push_back(row), ++nulls;
    for (std::uint32_t row = 0; row < n; ++row)
        if (!column->isNull(row))
            sorted.push_back(row);
    const auto values = sorted.begin() + nulls;
    auto isNull = [column](std::uint32_t row) { return column->isNull(row); };

    switch (column->kind()) {
    case FieldKind::Text:
        if (!m_codePointOrder) {
            cache.distinct = collatedRanks(*column, n, {m_collator, asciiWeights()}, cache.rank);
            break;
        }
        [[fallthrough]];
    case FieldKind::Uuid: {
        // By the code points of the case-folded texts; an ASCII column shares the filter's texts.
        FoldedTexts own;
        const FoldedTexts* f = &own;
        if (isAscii(column->textBytes()))
            f = &folded(gridColumn);
        else
            foldTextColumn(*column, false, own);
        sortByBytes(values, sorted.end(), *f);
        cache.distinct = assignRanks(sorted, cache.rank, [&](std::uint32_t a, std::uint32_t b) {
            return isNull(a) == isNull(b) && (isNull(a) || f->at(a) == f->at(b));
        });
        break;
    }
    case FieldKind::Double: {
        // The numbers in their order, -Infinity first and Infinity last; NaN after all of them, every
        // NaN the same value (PostgreSQL's order). -0 is 0.
        const auto nans = std::partition(values, sorted.end(),
                                         [column](std::uint32_t row) { return !std::isnan(column->number(row)); });
        std::sort(values, nans, [column](std::uint32_t a, std::uint32_t b) {
            return column->number(a) < column->number(b);
        });
        cache.distinct = assignRanks(sorted, cache.rank, [&](std::uint32_t a, std::uint32_t b) {
            return isNull(a) == isNull(b) && (isNull(a) || sameNumber(column->number(a), column->number(b)));
        });
        break;
    }
    default: {
        // A timestamp shown as a date sorts and groups by its day.
        const bool byDay = column->kind() == FieldKind::Timestamp &&
                           m_columns[gridColumn].format == DisplayFormat::ShortDate;
        constexpr std::int64_t microsPerDay = 86'400'000'000LL;
        auto key = [column, byDay](std::uint32_t row) {
            const std::int64_t v = column->integer(row);
            return byDay ? (v >= 0 ? v / microsPerDay : (v - microsPerDay + 1) / microsPerDay) : v;
        };
        std::sort(values, sorted.end(), [&key](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        cache.distinct = assignRanks(sorted, cache.rank, [&](std::uint32_t a, std::uint32_t b) {
            return isNull(a) == isNull(b) && (isNull(a) || key(a) == key(b));
        });
        break;
    }
    }
    if (cache.distinct == 0)
        cache.distinct = 1;
    return cache.rank;
}

// ---- filter

void GridView::parseFilter(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    const pg::Column* column =
        static_cast<std::size_t>(gridColumn) < m_fieldOf.size() ? columnData(gridColumn) : nullptr;
    const FilterKind kind = column ? filterKindOf(column->kind()) : FilterKind::Text;
    cache.expression = parseFilterExpression(cache.filterText, kind, m_settings);
    using Op = FilterExpression::Op;
    const Op op = cache.expression.op;
    const bool onText = op == Op::Contains || op == Op::Equal || op == Op::NotEqual || op == Op::BeginsWith;
    cache.filter = onText ? foldedText(cache.expression.text) : std::string();
}

bool GridView::conditionActive(int gridColumn) const {
    const ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    if (cache.choice)
        return true;
    using Op = FilterExpression::Op;
    switch (cache.expression.op) {
    case Op::None:
        return false;
    case Op::Contains:
    case Op::BeginsWith:
        return !cache.filter.empty(); // an empty text is in every cell
    default:
        return true;
    }
}

void GridView::setFilterText(int gridColumn, const QString& text) {
    ColumnCache& cache = m_cache.at(static_cast<std::size_t>(gridColumn));
    const FilterExpression previous = cache.expression;
    const std::string previousText = cache.filter;
    const bool hadChoice = cache.choice.has_value();
    const bool wasActive = conditionActive(gridColumn);
    cache.filterText = text;
    cache.choice.reset();
    cache.chosenRank.clear();
    parseFilter(gridColumn);
    if (!hadChoice && cache.expression == previous && cache.filter == previousText)
        return;
    ++m_settingsVersion;
    if (!hadChoice && !wasActive && !conditionActive(gridColumn)) // nothing was filtered, nothing is
        return;
    // A text that contains the previous one can only let fewer rows through.
    using Op = FilterExpression::Op;
    if (wasActive && !hadChoice && previous.op == Op::Contains && cache.expression.op == Op::Contains &&
        cache.filter.find(previousText) != std::string::npos)
        narrowFilter(gridColumn);
    else
        recomputeFilter();
    rebuildRows();
}

QString GridView::filterText(int gridColumn) const {
    return m_cache.at(static_cast<std::size_t>(gridColumn)).filterText;
}

const FilterExpression& GridView::filterExpression(int gridColumn) const {
    return m_cache.at(static_cast<std::size_t>(gridColumn)).expression;
}

void GridView::setValueChoice(int gridColumn, std::optional<ValueChoice> choice) {
    ColumnCache& cache = m_cache.at(static_cast<std::size_t>(gridColumn));
    if (!choice && !cache.choice)
        return;
    ++m_settingsVersion;
    cache.filterText.clear();
    cache.expression = FilterExpression();
    cache.filter.clear();
    cache.choice = std::move(choice);
    cache.chosenRank.clear();
    recomputeFilter();
    rebuildRows();
}

const ValueChoice* GridView::valueChoice(int gridColumn) const {
    const ColumnCache& cache = m_cache.at(static_cast<std::size_t>(gridColumn));
    return cache.choice ? &*cache.choice : nullptr;
}

bool GridView::isFiltered(int gridColumn) const {
    return gridColumn >= 0 && gridColumn < columnCount() && conditionActive(gridColumn);
}

bool GridView::hasFilter() const {
    for (int c = 0; c < columnCount(); ++c)
        if (conditionActive(c))
            return true;
    return false;
}

void GridView::clearFilters() {
    if (std::all_of(m_cache.begin(), m_cache.end(),
                    [](const ColumnCache& c) { return c.filterText.isEmpty() && !c.choice; }))
        return;
    ++m_settingsVersion;
    for (ColumnCache& c : m_cache) {
        c.filter.clear();
        c.filterText.clear();
        c.expression = FilterExpression();
        c.choice.reset();
        c.chosenRank.clear();
    }
    recomputeFilter();
    rebuildRows();
}

// Tests rows of one column against a folded text: on the column's folded texts when the view holds
// them, else on a text column's own texts, each folded as it is tested into a small buffer used again.
// A filter on a text column thus never needs memory for the whole column folded.
class GridView::RowTest {
public:
    enum class Mode { Contains, Equal, BeginsWith };
    RowTest(const FoldedTexts& folded, std::string_view pattern, Mode mode = Mode::Contains)
        : m_folded(&folded), m_pattern(pattern), m_mode(mode) {}
    RowTest(const pg::Column& column, std::string_view pattern, Mode mode = Mode::Contains)
        : m_bytes(column.textBytes()), m_ends(column.textEnds().data()), m_pattern(pattern), m_mode(mode),
          m_folder(true) {}

    bool operator()(std::uint32_t row) {
        std::string_view text;
        if (m_folded) {
            text = m_folded->at(row);
        } else {
            const std::uint32_t begin = row == 0 ? 0 : m_ends[row - 1];
            text = m_folder.fold(m_bytes, begin, m_ends[row]);
        }
        switch (m_mode) {
        case Mode::Equal:
            return text == m_pattern;
        case Mode::BeginsWith:
            return text.starts_with(m_pattern);
        case Mode::Contains:
            break;
        }
        return text.find(m_pattern) != std::string_view::npos;
    }

    // Clears in `pass` the rows of `rows` that fail; on a text column's own texts a few thousand rows
    // at a time, searched in one pass.
    void clearFailing(const std::vector<std::uint32_t>& rows, std::uint8_t* pass) {
        if (m_folded || m_mode != Mode::Contains) {
            for (std::uint32_t row : rows)
                if (!(*this)(row))
                    pass[row] = 0;
            return;
        }
        constexpr std::size_t kChunk = 4096;
        FoldedTexts chunk;
        std::vector<std::uint8_t> hit;
        for (std::size_t first = 0; first < rows.size(); first += kChunk) {
            const std::size_t count = std::min(rows.size() - first, kChunk);
            m_folder.foldRows(m_bytes, m_ends, rows.data() + first, count, chunk.ownBytes, chunk.ownEnds);
            chunk.useOwn();
            hit.assign(count, 0);
            markMatches(chunk, m_pattern, hit.data());
            for (std::size_t i = 0; i < count; ++i)
                if (!hit[i])
                    pass[rows[first + i]] = 0;
        }
    }

    // Marks in `pass` every row of the column that contains the text; on a text column's own texts a
    // few thousand rows at a time.
    void markAll(std::size_t rows, std::uint8_t* pass) {
        if (m_folded) {
            markMatches(*m_folded, m_pattern, pass);
            return;
        }
        constexpr std::size_t kChunk = 4096;
        FoldedTexts chunk;
        for (std::size_t first = 0; first < rows; first += kChunk) {
            const std::size_t last = std::min(rows, first + kChunk);
            m_folder.foldColumn(m_bytes, m_ends, first, last, chunk.ownBytes, chunk.ownEnds);
            chunk.useOwn();
            markMatches(chunk, m_pattern, pass + first);
        }
    }

private:
    const FoldedTexts* m_folded = nullptr;
    std::string_view m_bytes;
    const std::uint32_t* m_ends = nullptr;
    std::string_view m_pattern;
    Mode m_mode = Mode::Contains;
    TextFolder m_folder{true};
};

GridView::RowTest GridView::rowTest(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    const std::string& pattern = cache.filter;
    using Op = FilterExpression::Op;
    const RowTest::Mode mode = cache.expression.op == Op::BeginsWith ? RowTest::Mode::BeginsWith
                               : cache.expression.op == Op::Equal || cache.expression.op == Op::NotEqual
                                   ? RowTest::Mode::Equal
                                   : RowTest::Mode::Contains;
    const pg::Column* column = columnData(gridColumn);
    if (!cache.foldedBuilt && column &&
        (column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid)) {
        if (!cache.textsFold) {
            bool ascii = true, capital = false;
            scanCase(column->textBytes(), ascii, capital);
            cache.textsFold = !ascii || capital;
        }
        if (*cache.textsFold)
            return RowTest(*column, pattern, mode);
        cache.folded.bytes = column->textBytes(); // folding changes nothing: the texts as they are
        cache.folded.ends = column->textEnds().data();
        cache.foldedBuilt = true;
    }
    return RowTest(folded(gridColumn), pattern, mode);
}

void GridView::narrowFilter(int gridColumn) {
    rowTest(gridColumn).clearFailing(m_rows, m_pass.data());
}

const std::vector<std::uint8_t>& GridView::chosenRanks(int gridColumn) {
    ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    if (!cache.chosenRank.empty() || !cache.choice)
        return cache.chosenRank;
    const std::vector<std::uint32_t>& rank = ranks(gridColumn);
    // Every row of a rank holds the same value: the first row of each rank stands for it.
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::uint32_t> first(cache.distinct, none);
    for (std::uint32_t row = 0; row < rank.size(); ++row)
        if (first[rank[row]] == none)
            first[rank[row]] = row;
    cache.chosenRank.assign(cache.distinct, 0);
    const pg::Column* column = columnData(gridColumn);
    TextFolder caseFolder(false);
    std::string key;
    for (std::uint32_t r = 0; r < cache.distinct; ++r) {
        if (first[r] == none)
            continue;
        valueKeyInto(column, first[r], m_columns[gridColumn].format, m_settings, caseFolder, key);
        cache.chosenRank[r] = (cache.choice->keys.count(key) > 0) != cache.choice->allBut;
    }
    return cache.chosenRank;
}

// The test of a row against a column's condition.
std::function<bool(std::uint32_t)> GridView::conditionTest(int gridColumn) {
    const ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    if (cache.choice) {
        const std::vector<std::uint8_t>& chosen = chosenRanks(gridColumn);
        const std::vector<std::uint32_t>& rank = ranks(gridColumn);
        return [&chosen, &rank](std::uint32_t row) { return chosen[rank[row]] != 0; };
    }
    using Op = FilterExpression::Op;
    const FilterExpression& e = cache.expression;
    const pg::Column* column = columnData(gridColumn);
    const bool onText = filterKindOf(column ? column->kind() : FieldKind::Text) == FilterKind::Text;
    switch (e.op) {
    case Op::None:
        return [](std::uint32_t) { return true; };
    case Op::Contains: // on the displayed texts, in any column
        return rowTest(gridColumn);
    case Op::Equal:
    case Op::BeginsWith:
        if (onText)
            return rowTest(gridColumn);
        break;
    case Op::NotEqual:
        if (onText)
            return [test = rowTest(gridColumn)](std::uint32_t row) mutable { return !test(row); };
        break;
    case Op::Empty:
        return [column](std::uint32_t row) { return isBlankCell(column, row); };
    case Op::NotEmpty:
        return [column](std::uint32_t row) { return !isBlankCell(column, row); };
    default:
        break;
    }
    if (!column)
        return [](std::uint32_t) { return false; };
    // A number or a date: blank cells are only "not equal" to a value.
    const bool blankPasses = e.op == Op::NotEqual;
    if (column->kind() == FieldKind::Double || column->kind() == FieldKind::Integer) {
        const bool isDouble = column->kind() == FieldKind::Double;
        auto compare = [op = e.op, low = e.low, high = e.high](double v) {
            switch (op) {
            case Op::Equal:
                return v == low;
            case Op::NotEqual:
                return v != low;
            case Op::Less:
                return v < low;
            case Op::LessEqual:
                return v <= low;
            case Op::Greater:
                return v > low;
            case Op::GreaterEqual:
                return v >= low;
            case Op::Range:
                return v >= low && v <= high;
            default:
                return false;
            }
        };
        return [column, isDouble, blankPasses, compare](std::uint32_t row) {
            if (column->isNull(row))
                return blankPasses;
            return compare(isDouble ? column->number(row) : static_cast<double>(column->integer(row)));
        };
    }
    // Dates and timestamps: the value's span [from, to).
    return [column, blankPasses, op = e.op, from = e.from, to = e.to](std::uint32_t row) {
        if (column->isNull(row))
            return blankPasses;
        const std::int64_t v = column->integer(row);
        switch (op) {
        case Op::Equal:
        case Op::Range:
            return v >= from && v < to;
        case Op::NotEqual:
            return v < from || v >= to;
        case Op::Less:
            return v < from;
        case Op::LessEqual:
            return v < to;
        case Op::Greater:
            return v >= to;
        case Op::GreaterEqual:
            return v >= from;
        default:
            return false;
        }
    };
}

void GridView::recomputeFilter() {
    computePass(m_pass, -1);
}

void GridView::computePass(std::vector<std::uint8_t>& pass, int except) {
    const std::size_t n = rowCountOfTable();
    std::vector<int> active;
    for (int c = 0; c < columnCount(); ++c)
        if (c != except && conditionActive(c))
            active.push_back(c);
    if (active.empty()) {
        pass.assign(n, 1);
        return;
    }
    // A first "contains" in one pass over the column's texts; the others re-test only the rows that
    // passed.
    std::size_t next = 0;
    const ColumnCache& first = m_cache[static_cast<std::size_t>(active.front())];
    if (!first.choice && first.expression.op == FilterExpression::Op::Contains) {
        pass.assign(n, 0);
        rowTest(active.front()).markAll(n, pass.data());
        next = 1;
    } else {
        pass.assign(n, 1);
    }
    for (std::size_t i = next; i < active.size(); ++i) {
        const std::function<bool(std::uint32_t)> passes = conditionTest(active[i]);
        for (std::size_t r = 0; r < n; ++r)
            if (pass[r] && !passes(static_cast<std::uint32_t>(r)))
                pass[r] = 0;
    }
}

// ---- the value list

std::string GridView::valueKey(int gridColumn, std::uint32_t record) const {
    thread_local TextFolder caseFolder(false); // it remembers the letters it folded: kept for the next
    std::string key;
    valueKeyInto(columnData(gridColumn), record, m_columns[gridColumn].format, m_settings, caseFolder, key);
    return key;
}

bool GridView::isChosen(int gridColumn, std::uint32_t record) {
    if (!m_cache.at(static_cast<std::size_t>(gridColumn)).choice)
        return true;
    return chosenRanks(gridColumn)[ranks(gridColumn)[record]] != 0;
}

std::vector<ValueListEntry> GridView::valueList(int gridColumn) {
    const std::vector<std::uint32_t>& rank = ranks(gridColumn);
    const std::uint32_t distinct = m_cache[static_cast<std::size_t>(gridColumn)].distinct;
    std::vector<std::uint8_t> own;
    const std::vector<std::uint8_t>* pass = &m_pass;
    if (conditionActive(gridColumn)) {
        computePass(own, gridColumn);
        pass = &own;
    }
    // Per rank: its first row and how many rows that pass hold it.
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::uint32_t> first(distinct, none), count(distinct, 0);
    const std::size_t n = rank.size();
    const std::uint8_t* passes = pass->data();
    for (std::uint32_t row = 0; row < n; ++row) {
        const std::uint32_t r = rank[row];
        if (first[r] == none)
            first[r] = row;
        count[r] += passes[row];
    }
    const pg::Column* column = columnData(gridColumn);
    const bool text = !column || column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid;
    std::vector<ValueListEntry> entries;
    ValueListEntry blank{none, 0};
    std::string previousText, text1;
    for (std::uint32_t r = 0; r < distinct; ++r) {
        if (first[r] == none || count[r] == 0)
            continue;
        if (isBlankCell(column, first[r])) {
            if (blank.row == none)
                blank.row = first[r];
            blank.count += count[r];
            continue;
        }
        if (!text) {
            // Values that differ beyond what is shown (seconds of a timestamp) are one entry.
            text1.clear();
            appendDisplayText(text1, *column, first[r], m_columns[gridColumn].format, m_settings);
            if (!entries.empty() && text1 == previousText) {
                entries.back().count += count[r];
                continue;
            }
            previousText.swap(text1);
        }
        entries.push_back({first[r], count[r]});
    }
    if (blank.row != none)
        entries.insert(entries.begin(), blank);
    return entries;
}

std::vector<std::uint32_t> GridView::matchingValues(int gridColumn,
                                                    const std::vector<ValueListEntry>& entries,
                                                    const QString& search) const {
    std::vector<std::uint32_t> found;
    const std::string pattern = foldedText(search);
    const pg::Column* column = columnData(gridColumn);
    const bool text = column && (column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid);
    TextFolder folder(true);
    std::string shown;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t row = entries[i].row;
        if (!column || isBlankCell(column, row)) {
            if (pattern.empty())
                found.push_back(i);
            continue;
        }
        std::string_view value;
        if (text) {
            value = column->text(row);
        } else {
            shown.clear();
            appendDisplayText(shown, *column, row, m_columns[gridColumn].format, m_settings);
            value = shown;
        }
        if (folder.fold(value).find(pattern) != std::string_view::npos)
            found.push_back(i);
    }
    return found;
}

// ---- order and groups

void GridView::setSortKeys(const QList<SortKey>& keys) {
    QList<SortKey> valid;
    for (const SortKey& key : keys)
        if (key.gridColumn >= 0 && key.gridColumn < columnCount() &&
            std::none_of(valid.begin(), valid.end(),
                         [&key](const SortKey& k) { return k.gridColumn == key.gridColumn; }))
            valid.append(key);
    m_sortKeys = valid;
    ++m_settingsVersion;
    recomputeOrder();
    m_sameRowsPass = true;
    rebuildRows();
}

void GridView::setSort(int gridColumn, Qt::SortOrder order) {
    setSortKeys(gridColumn < 0 ? QList<SortKey>() : QList<SortKey>{{gridColumn, order}});
}

void GridView::setGrouping(const QList<int>& gridColumns) {
    QList<int> levels;
    for (int c : gridColumns)
        if (c >= 0 && c < columnCount() && !levels.contains(c))
            levels.append(c);
    if (levels == m_grouping)
        return;
    m_grouping = levels;
    ++m_settingsVersion;
    m_toggled.clear();
    m_expandedByDefault = false;
    recomputeOrder();
    m_sameRowsPass = true;
    rebuildRows();
}

void GridView::recomputeOrder() {
    const std::size_t n = rowCountOfTable();
    m_order.resize(n);
    std::iota(m_order.begin(), m_order.end(), 0u);
    // Least significant key first: each stable pass keeps the order of the passes before it.
    auto pass = [this](int column, bool descending) {
        const std::vector<std::uint32_t>& rank = ranks(column);
        countingSort(m_order, m_scratch, rank, m_cache[static_cast<std::size_t>(column)].distinct,
                     descending);
    };
    for (auto it = m_sortKeys.crbegin(); it != m_sortKeys.crend(); ++it)
        pass(it->gridColumn, it->order == Qt::DescendingOrder);
    // The groups follow the direction of their column's sort, ascending when it is not sorted.
    for (auto it = m_grouping.crbegin(); it != m_grouping.crend(); ++it)
        pass(*it, std::any_of(m_sortKeys.begin(), m_sortKeys.end(), [column = *it](const SortKey& k) {
            return k.gridColumn == column && k.order == Qt::DescendingOrder;
        }));
}

void GridView::rebuildRows() {
    const std::size_t n = rowCountOfTable();
    m_rows.clear();
    m_rows.reserve(n);
    for (std::uint32_t row : m_order)
        if (m_pass[row])
            m_rows.push_back(row);
    m_dataRowOf.assign(n, -1);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_dataRowOf[m_rows[i]] = static_cast<std::int32_t>(i);
    rebuildGroups();
    updateTotals();
    rebuildView();
}

void GridView::rebuildGroups() {
    m_groups.clear();
    const int levels = static_cast<int>(m_grouping.size());
    if (levels == 0 || m_rows.empty())
        return;
    std::vector<const std::vector<std::uint32_t>*> rank;
    for (int c : m_grouping)
        rank.push_back(&ranks(c));
    std::vector<std::size_t> open(static_cast<std::size_t>(levels));
    const int count = static_cast<int>(m_rows.size());
    for (int i = 0; i < count; ++i) {
        const std::uint32_t row = m_rows[static_cast<std::size_t>(i)];
        int from = 0;
        if (i > 0) {
            const std::uint32_t previous = m_rows[static_cast<std::size_t>(i) - 1];
            while (from < levels && (*rank[static_cast<std::size_t>(from)])[row] ==
                                        (*rank[static_cast<std::size_t>(from)])[previous])
                ++from;
            if (from == levels)
                continue;
        }
        for (int level = from; level < levels; ++level) {
            if (i > 0)
                m_groups[open[static_cast<std::size_t>(level)]].count =
                    i - m_groups[open[static_cast<std::size_t>(level)]].first;
            open[static_cast<std::size_t>(level)] = m_groups.size();
            m_groups.push_back({level, i, 0});
        }
    }
    for (std::size_t g : open)
        m_groups[g].count = count - m_groups[g].first;
}

std::vector<std::uint32_t> GridView::groupKey(const Group& group) const {
    std::vector<std::uint32_t> key;
    const std::uint32_t row = m_rows[static_cast<std::size_t>(group.first)];
    for (int level = 0; level <= group.level; ++level)
        key.push_back(m_cache[static_cast<std::size_t>(m_grouping[level])].rank[row]);
    return key;
}

std::vector<std::string> GridView::groupValues(const Group& group) const {
    std::vector<std::string> values;
    const std::uint32_t row = m_rows[static_cast<std::size_t>(group.first)];
    for (int level = 0; level <= group.level; ++level)
        values.push_back(cellKey(columnData(m_grouping[level]), row));
    return values;
}

void GridView::findToggledGroupsAgain() {
    if (m_toggled.empty())
        return;
    // Per level, the values asked for and the new rank of each (none until a row holding it is seen).
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::map<std::string, std::uint32_t, std::less<>>> rankOf(m_grouping.size());
    for (const auto& [key, values] : m_toggled)
        for (std::size_t level = 0; level < values.size() && level < rankOf.size(); ++level)
            rankOf[level].emplace(values[level], none);
    const std::size_t n = rowCountOfTable();
    std::string cell;
    for (std::size_t level = 0; level < rankOf.size(); ++level) {
        const int gridColumn = m_grouping[static_cast<qsizetype>(level)];
        const pg::Column* column = columnData(gridColumn);
        const std::vector<std::uint32_t>& rank = ranks(gridColumn);
        std::size_t missing = rankOf[level].size();
        for (std::size_t row = 0; row < n && missing > 0; ++row) {
            cellKeyInto(column, row, cell);
            const auto it = rankOf[level].find(cell);
            if (it != rankOf[level].end() && it->second == none) {
                it->second = rank[row];
                --missing;
            }
        }
    }
    auto previous = std::move(m_toggled);
    m_toggled.clear();
    for (auto& [oldKey, values] : previous) {
        std::vector<std::uint32_t> key;
        for (std::size_t level = 0; level < values.size() && level < rankOf.size(); ++level) {
            const std::uint32_t r = rankOf[level].find(values[level])->second;
            if (r == none)
                break;
            key.push_back(r);
        }
        if (key.size() == values.size()) // a group whose values are all still there
            m_toggled.emplace(std::move(key), std::move(values));
    }
}

bool GridView::expandedByState(const Group& group) const {
    if (m_toggled.empty())
        return m_expandedByDefault;
    return m_expandedByDefault != (m_toggled.count(groupKey(group)) > 0);
}

void GridView::rebuildView() {
    m_view.clear();
    const int levels = static_cast<int>(m_grouping.size());
    if (levels == 0) {
        m_view.resize(m_rows.size());
        std::iota(m_view.begin(), m_view.end(), 0);
        return;
    }
    int skipUntil = -1; // rows before this index lie inside a collapsed group
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups[g];
        if (group.first < skipUntil)
            continue;
        m_view.push_back(-1 - static_cast<std::int32_t>(g));
        if (!expandedByState(group))
            skipUntil = group.first + group.count;
        else if (group.level == levels - 1)
            for (int i = group.first; i < group.first + group.count; ++i)
                m_view.push_back(i);
    }
}

void GridView::expandAll() {
    ++m_settingsVersion;
    m_expandedByDefault = true;
    m_toggled.clear();
    rebuildView();
}

void GridView::collapseAll() {
    ++m_settingsVersion;
    m_expandedByDefault = false;
    m_toggled.clear();
    rebuildView();
}

void GridView::setExpanded(int viewIndex, bool expanded) {
    if (viewIndex < 0 || viewIndex >= size() || !isGroup(viewIndex))
        return;
    const Group& group = m_groups[static_cast<std::size_t>(-1 - m_view[static_cast<std::size_t>(viewIndex)])];
    if (expandedByState(group) == expanded)
        return;
    ++m_settingsVersion;
    const auto key = groupKey(group);
    if (expanded == m_expandedByDefault)
        m_toggled.erase(key);
    else
        m_toggled.emplace(key, groupValues(group));
    rebuildView();
}

bool GridView::isExpanded(int viewIndex) const {
    if (viewIndex < 0 || viewIndex >= size() || !isGroup(viewIndex))
        return false;
    return expandedByState(
        m_groups[static_cast<std::size_t>(-1 - m_view[static_cast<std::size_t>(viewIndex)])]);
}

// ---- reading the view

DataGrid::ViewRow GridView::row(int viewIndex) const {
    const std::int32_t entry = m_view[static_cast<std::size_t>(viewIndex)];
    if (entry >= 0)
        return {static_cast<int>(m_grouping.size()), false,
                static_cast<int>(m_rows[static_cast<std::size_t>(entry)]), -1, 0};
    const Group& g = m_groups[static_cast<std::size_t>(-1 - entry)];
    return {g.level, true, static_cast<int>(m_rows[static_cast<std::size_t>(g.first)]), m_grouping[g.level],
            g.count};
}

int GridView::record(int viewIndex) const {
    return row(viewIndex).record;
}

QString GridView::groupCaption(int viewIndex) const {
    return groupCaption(row(viewIndex));
}

QString GridView::groupCaption(const DataGrid::ViewRow& r) const {
    if (r.groupColumn < 0 || r.groupColumn >= columnCount())
        return {};
    const pg::Column* column = columnData(r.groupColumn);
    const QString value = column && static_cast<std::size_t>(r.record) < column->size()
                              ? displayText(*column, static_cast<std::size_t>(r.record),
                                            m_columns[r.groupColumn].format, m_settings)
                              : QString();
    // One pass over the pattern: a value that holds "%3" stays as it is.
    return QStringLiteral("%1 : %2 (%3)").arg(caption(r.groupColumn), value, QString::number(r.count));
}

QString GridView::cellText(int viewIndex, int gridColumn) const {
    if (isGroup(viewIndex)) {
        if (m_totalsOn && m_totals.hasSums())
            if (const RowTotals sums = groupTotals(viewIndex); !sums.sums.empty())
                return groupCaption(viewIndex) + QStringLiteral(" \u2014 ") +
                       sumsText(sums, !m_totals.currencyField().isEmpty(), m_settings);
        return groupCaption(viewIndex);
    }
    const pg::Column* column = columnData(gridColumn);
    const int rec = record(viewIndex);
    if (!column || static_cast<std::size_t>(rec) >= column->size())
        return {};
    return displayText(*column, static_cast<std::size_t>(rec), m_columns[gridColumn].format, m_settings);
}

int GridView::dataRowOf(int record) const {
    if (record < 0 || static_cast<std::size_t>(record) >= m_dataRowOf.size())
        return -1;
    return m_dataRowOf[static_cast<std::size_t>(record)];
}

int GridView::viewIndexOfRecord(int record) const {
    const int dataRow = dataRowOf(record);
    if (dataRow < 0)
        return -1;
    // The view's entries stand in the order of their first data row: the last entry that starts at or
    // before the record's row is the row itself or the collapsed group that hides it.
    auto start = [this](std::int32_t entry) {
        return entry >= 0 ? entry : m_groups[static_cast<std::size_t>(-1 - entry)].first;
    };
    const auto it =
        std::upper_bound(m_view.begin(), m_view.end(), dataRow,
                         [&start](int value, std::int32_t entry) { return value < start(entry); });
    return static_cast<int>(it - m_view.begin()) - 1;
}

void GridView::forEachRow(const std::function<void(const DataGrid::ViewRow&)>& visit) const {
    const int levels = static_cast<int>(m_grouping.size());
    auto visitData = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            visit({levels, false, static_cast<int>(m_rows[static_cast<std::size_t>(i)]), -1, 0});
    };
    if (levels == 0) {
        visitData(0, dataRowCount());
        return;
    }
    for (const Group& g : m_groups) {
        visit({g.level, true, static_cast<int>(m_rows[static_cast<std::size_t>(g.first)]),
               m_grouping[g.level], g.count});
        if (g.level == levels - 1)
            visitData(g.first, g.first + g.count);
    }
}

// ---- totals

void GridView::setTotals(const QString& amountField, const QString& currencyField) {
    ++m_settingsVersion;
    m_totalsOn = true;
    m_totals.setFields(amountField, currencyField);
    m_totals.setTable(m_table);
    updateTotals();
}

void GridView::updateTotals() {
    const bool sameRows = std::exchange(m_sameRowsPass, false);
    if (!m_totalsOn)
        return;
    std::vector<GridTotals::Range> ranges;
    ranges.reserve(m_groups.size());
    for (const Group& g : m_groups)
        ranges.push_back({g.first, g.count});
    m_totals.compute(m_pass, m_rows, ranges, !sameRows);
}

RowTotals GridView::groupTotals(const DataGrid::ViewRow& groupRow) const {
    if (!groupRow.isGroup)
        return {};
    // The groups stand in the order of their first row, the outer before the inner.
    const int first = dataRowOf(groupRow.record);
    const auto it = std::lower_bound(
        m_groups.begin(), m_groups.end(), std::pair(first, groupRow.level),
        [](const Group& g, const std::pair<int, int>& at) { return std::pair(g.first, g.level) < at; });
    if (it == m_groups.end() || it->first != first || it->level != groupRow.level)
        return {};
    return m_totals.group(static_cast<std::size_t>(it - m_groups.begin()));
}

RowTotals GridView::groupTotals(int viewIndex) const {
    if (viewIndex < 0 || viewIndex >= size() || !isGroup(viewIndex))
        return {};
    return m_totals.group(static_cast<std::size_t>(-1 - m_view[static_cast<std::size_t>(viewIndex)]));
}

} // namespace brindlo::ui

// ---- incremental search

namespace brindlo::ui {

int GridView::findPrefix(int gridColumn, const QString& prefix, int fromDataRow, bool forward, bool wrap) {
    const int n = dataRowCount();
    const std::string pattern = foldedText(prefix);
    const pg::Column* column =
        gridColumn >= 0 && gridColumn < columnCount() ? columnData(gridColumn) : nullptr;
    if (n == 0 || pattern.empty() || !column)
        return -1;
    const ColumnCache& cache = m_cache[static_cast<std::size_t>(gridColumn)];
    const bool isText = column->kind() == FieldKind::Text || column->kind() == FieldKind::Uuid;
    const DisplayFormat format = m_columns[gridColumn].format;
    constexpr int kChunk = 4096;
    std::vector<std::uint32_t> batch;
    batch.reserve(kChunk);
    TextFolder folder(true);
    FoldedTexts chunk;
    std::string shown;
    std::vector<std::uint32_t> shownEnds;
    // The `count` data rows first, first + step, ... in batches; the first that matches, or -1.
    auto scan = [&](int first, int step, int count) {
        for (int done = 0; done < count; done += kChunk) {
            const int size = std::min(kChunk, count - done);
            batch.clear();
            for (int k = 0; k < size; ++k)
                batch.push_back(m_rows[static_cast<std::size_t>(first + step * (done + k))]);
            if (cache.foldedBuilt) { // the filter's folded texts, already there
                for (int k = 0; k < size; ++k)
                    if (cache.folded.at(batch[static_cast<std::size_t>(k)]).starts_with(pattern))
                        return first + step * (done + k);
                continue;
            }
            if (isText) {
                folder.foldRows(column->textBytes(), column->textEnds().data(), batch.data(), batch.size(),
                                chunk.ownBytes, chunk.ownEnds);
            } else {
                shown.clear();
                shownEnds.clear();
                for (const std::uint32_t record : batch) {
                    appendDisplayText(shown, *column, record, format, m_settings);
                    shownEnds.push_back(static_cast<std::uint32_t>(shown.size()));
                }
                folder.foldColumn(shown, shownEnds.data(), 0, batch.size(), chunk.ownBytes, chunk.ownEnds);
            }
            chunk.useOwn();
            for (int k = 0; k < size; ++k)
                if (chunk.at(static_cast<std::size_t>(k)).starts_with(pattern))
                    return first + step * (done + k);
        }
        return -1;
    };
    if (forward) {
        const int from = std::clamp(fromDataRow, 0, n);
        const int found = scan(from, 1, n - from);
        return found >= 0 || !wrap ? found : scan(0, 1, from);
    }
    const int from = std::clamp(fromDataRow, -1, n - 1);
    const int found = scan(from, -1, from + 1);
    return found >= 0 || !wrap ? found : scan(n - 1, -1, n - 1 - from);
}

int matchedPrefixLength(const QString& shown, const QString& prefix) {
    const std::string pattern = foldedText(prefix);
    if (pattern.empty())
        return 0;
    for (qsizetype length = 1; length <= shown.size(); ++length) {
        if (shown[length - 1].isHighSurrogate() && length < shown.size())
            continue;
        const std::string folded = foldedText(shown.left(length));
        if (folded.size() < pattern.size())
            continue;
        if (!std::string_view(folded).starts_with(pattern))
            return 0;
        while (length < shown.size() && foldedText(shown.mid(length, 1)).empty())
            ++length; // the marks of the last letter matched
        return static_cast<int>(length);
    }
    return 0;
}

} // namespace brindlo::ui
