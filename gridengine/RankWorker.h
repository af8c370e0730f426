#pragma once
// The ranking thread of a grid's view (GridView::startBackgroundRanks): the ranks of the text columns
// that are slow to rank, built ahead one column at a time, from what the view hands it when it starts
// (the table's columns, a collator of its own, the ASCII weights). It reads the table and nothing of
// the view; the view takes each column's ranks from `results` under `mutex`.
#include "gridengine/CollationRanks.h"
#include "pg/ColumnTable.h"

#include <QCollator>
#include <QLocale>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brindlo::grid {

class RankWorker {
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

} // namespace brindlo::grid
