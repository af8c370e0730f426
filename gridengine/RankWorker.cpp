// The ranking thread and the view's side of it: starting it, taking its ranks, stopping it.
#include "gridengine/RankWorker.h"

#include "gridengine/GridView.h"

namespace brindlo::grid {

using pg::FieldKind;

// Starts the worker at most once per view: m_backgroundStarted is set before the row count is
// checked, so a table under kBackgroundRows never gets a worker later. No worker is started while
// one exists, under code-point order, or without a table.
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
        // Samples up to the first 4096 non-null rows from the top. A text column joins the queue
        // only when that sample shows many distinct texts and its ranks are not yet built for all
        // n rows.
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
    // The worker gets a collator of its own, built from the same locale and case sensitivity, so
    // the thread never touches m_collator.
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
    // Results are kept only while the view still matches what the worker was started for;
    // otherwise they are dropped and the column is ranked when needed.
    const bool same = worker.table == m_table && worker.firstColumn == m_firstColumn && worker.rows == n &&
                      worker.locale == m_collator.locale() && !m_codePointOrder;
    for (RankWorker::Result& r : results) {
        ColumnCache& cache = m_cache[static_cast<std::size_t>(r.gridColumn)];
        if (!same || columnData(r.gridColumn) != r.column || cache.rank.size() == n)
            continue;
        cache.rank = std::move(r.rank);
        // Kept at least 1, as hasRanks accepts a non-empty rank only with a positive count.
        cache.distinct = std::max<std::uint32_t>(r.distinct, 1);
    }
    if (finished)
        m_rankWorker.reset(); // joins a thread that has ended
}

// Needs a live worker, since m_rankWorker is dereferenced. The column's job is taken off the
// queue, and the call waits only while the worker builds that very column. The result is false
// when the job had not started or failed, which leaves the caller to rank the column itself.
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

} // namespace brindlo::grid
