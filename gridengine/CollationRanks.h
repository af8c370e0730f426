#pragma once
// The ranks of a text column in the collation of a locale (letter case aside): the place of each row's
// text among the column's distinct texts. ASCII texts are compared as sequences of their characters'
// weights in the collation, found once per locale; the others go to the collator, each distinct text
// once. Plain functions of the column: the ranking thread calls them too (see RankWorker).
#include "gridengine/TextFolding.h"
#include "pg/ColumnTable.h"

#include <QCollator>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace brindlo::grid {

// Per ASCII character its weight in the collation (0: ignored), when the collation orders ASCII
// texts as the sequences of their characters' weights; found once per locale.
struct AsciiWeights {
    bool valid = false;
    std::array<std::uint8_t, 128> weight{};
};
// What ranking a text column in the collation reads besides the column: the collator (used by one
// thread at a time), its ASCII weights, and a flag that, once set, ends the work by throwing
// RanksStopped (nullptr: never).
struct Collation {
    const QCollator& collator;
    const AsciiWeights& weights;
    const std::atomic<bool>* stop = nullptr;
};
// Ranks of the first `rows` rows of a text column in the collation (nulls 0); returns the number
// of ranks. Reads nothing but the column: it may run on any thread.
std::uint32_t collatedRanks(const pg::Column& column, std::size_t rows, const Collation& collation,
                            std::vector<std::uint32_t>& rank);
// Ranks from `first` on for these rows of a text column, in the collation.
std::uint32_t rankTexts(const pg::Column& column, const std::vector<std::uint32_t>& rows,
                        const Collation& collation, std::vector<std::uint32_t>& rank, std::uint32_t first);

// The ASCII weights of a collation (see AsciiWeights).
AsciiWeights asciiWeightsOf(const QCollator& collator);

// Whether the first of these rows of a text column hold many distinct texts (more than a quarter),
// as an id does; a column that repeats a few texts (an airline, a currency) is ranked once per text.
bool manyDistinctTexts(const pg::Column& column, const std::vector<std::uint32_t>& rows);

// Sorts rows by their texts in byte order: on an eight-byte prefix after what every text has in
// common ("pay_" of every payment id), then whole where the prefixes tie.
void sortByBytes(std::vector<std::uint32_t>::iterator first, std::vector<std::uint32_t>::iterator last,
                 const FoldedTexts& f, const std::atomic<bool>* stop = nullptr);

namespace detail {
// Thrown out of a ranking stopped from another thread.
struct RanksStopped {};

inline void checkStop(const std::atomic<bool>* stop) {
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

} // namespace detail

} // namespace brindlo::grid
