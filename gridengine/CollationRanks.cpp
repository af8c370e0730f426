#include "gridengine/CollationRanks.h"

#include <QString>
#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace brindlo::grid {

using namespace detail;

namespace {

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

// The first eight bytes of a text as a number that orders as the bytes do.
std::uint64_t prefixKey(std::string_view text) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u);
    return key;
}

} // namespace

bool manyDistinctTexts(const pg::Column& column, const std::vector<std::uint32_t>& rows) {
    std::unordered_set<std::string_view> sample;
    const std::size_t sampled = std::min<std::size_t>(rows.size(), 4096);
    for (std::size_t i = 0; i < sampled; ++i)
        sample.insert(column.text(rows[i]));
    return sample.size() * 4 > sampled;
}

void sortByBytes(std::vector<std::uint32_t>::iterator first, std::vector<std::uint32_t>::iterator last,
                 const FoldedTexts& f, const std::atomic<bool>* stop) {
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

AsciiWeights asciiWeightsOf(const QCollator& collator) {
    AsciiWeights w;
    // Every character that counts (control characters are ignored), in the collation's order;
    // characters the collation holds equal (a letter and its capital) share a weight.
    const QString a = QStringLiteral("a");
    std::vector<char16_t> chars;
    for (char16_t c = 1; c < 128; ++c)
        if (collator.compare(a + QChar(c), a) != 0)
            chars.push_back(c);
    std::stable_sort(chars.begin(), chars.end(), [&collator](char16_t x, char16_t y) {
        return collator.compare(QString(QChar(x)), QString(QChar(y))) < 0;
    });
    std::uint8_t weight = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i == 0 || collator.compare(QString(QChar(chars[i - 1])), QString(QChar(chars[i]))) != 0)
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
        const int c = collator.compare(pairs[i - 1].text, pairs[i].text);
        w.valid = pairs[i - 1].key == pairs[i].key ? c == 0 : c < 0;
    }
    return w;
}

std::uint32_t collatedRanks(const pg::Column& column, std::size_t n, const Collation& collation,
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

std::uint32_t rankTexts(const pg::Column& column, const std::vector<std::uint32_t>& rows,
                        const Collation& collation, std::vector<std::uint32_t>& rank, std::uint32_t first) {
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

} // namespace brindlo::grid
