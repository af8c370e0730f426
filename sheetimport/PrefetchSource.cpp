/*
 * Puts a ring of fixed-size chunks between a ByteSource and its consumer, so the worker thread
 * reads ahead. The worker fills the next free slot and the consumer's read copies from the oldest
 * filled one. m_filled and the two ring indexes are shared under m_mutex, and m_changed wakes
 * either side. The worker stops after a short read, an exception or destruction. The consumer sees
 * all delivered data before it gets 0 or the rethrown exception.
 */
#include "sheetimport/PrefetchSource.h"

#include <algorithm>
#include <cstring>

namespace brindlo::sheet {

PrefetchSource::PrefetchSource(std::unique_ptr<ByteSource> inner, size_t chunkBytes, size_t chunks)
    : m_inner(std::move(inner)), m_chunks(std::max<size_t>(chunks, 2)) {
    for (Chunk& c : m_chunks)
        c.data.resize(chunkBytes);
    // Started last, after every chunk is sized, because the worker writes into them at once.
    m_worker = std::thread([this] { work(); });
}

PrefetchSource::~PrefetchSource() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void PrefetchSource::work() {
    for (;;) {
        Chunk* chunk;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || m_filled < m_chunks.size(); });
            if (m_stop)
                return;
            chunk = &m_chunks[m_writeIndex];
        }
        // The chunk is the worker's alone until it is published below.
        size_t size = 0;
        std::exception_ptr error;
        try {
            // Fills the chunk fully. A short fill means the inner source has ended.
            while (size < chunk->data.size()) {
                size_t n = m_inner->read(chunk->data.data() + size, chunk->data.size() - size);
                if (n == 0)
                    break;
                size += n;
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            chunk->size = size;
            bool last = error || size < chunk->data.size();
            // An empty chunk is not published, so the consumer never receives a zero-size chunk;
            // m_ended alone tells it the stream is over.
            if (size > 0) {
                m_writeIndex = (m_writeIndex + 1) % m_chunks.size();
                ++m_filled;
            }
            if (last) {
                m_error = error;
                m_ended = true;
            }
        }
        m_changed.notify_all();
        if (error || size < chunk->data.size())
            return;
    }
}

size_t PrefetchSource::read(char* destination, size_t capacity) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_filled > 0 || m_ended; });
    // The error is rethrown only after every published chunk has been consumed, so data read
    // before the failure is still delivered.
    if (m_filled == 0) { // ended, everything consumed
        if (m_error)
            std::rethrow_exception(m_error);
        return 0;
    }
    Chunk& chunk = m_chunks[m_readIndex];
    lock.unlock(); // the chunk is the consumer's until it is handed back
    size_t n = std::min(capacity, chunk.size - m_readOffset);
    std::memcpy(destination, chunk.data.data() + m_readOffset, n);
    m_readOffset += n;
    // Only after the chunk is exhausted does the slot go back to the worker; m_readOffset is
    // touched by the consumer alone.
    if (m_readOffset == chunk.size) {
        lock.lock();
        m_readOffset = 0;
        m_readIndex = (m_readIndex + 1) % m_chunks.size();
        --m_filled;
        lock.unlock();
        m_changed.notify_all();
    }
    return n;
}

} // namespace brindlo::sheet
