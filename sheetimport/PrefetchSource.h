#pragma once
// Reads ahead of its consumer on a thread of its own: the inflating of a large part runs on one core
// while the tokenizer works on another. Internal to the reader.
#include "sheetimport/XmlScanner.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brindlo::sheet {

class PrefetchSource final : public ByteSource {
public:
    // `inner` is read only by the worker thread from now on, until this object is destroyed.
    explicit PrefetchSource(std::unique_ptr<ByteSource> inner, size_t chunkBytes = 1u << 20,
                            size_t chunks = 4);
    ~PrefetchSource() override; // stops and joins the worker
    PrefetchSource(const PrefetchSource&) = delete;
    PrefetchSource& operator=(const PrefetchSource&) = delete;

    // Rethrows, in the consumer's thread, whatever the inner source threw.
    size_t read(char* destination, size_t capacity) override;

private:
    struct Chunk {
        std::vector<char> data;
        size_t size = 0;
    };
    void work();

    std::unique_ptr<ByteSource> m_inner;
    std::vector<Chunk> m_chunks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_filled = 0;    // chunks ready for the consumer
    size_t m_readIndex = 0; // next chunk the consumer reads (ring position)
    size_t m_readOffset = 0;
    size_t m_writeIndex = 0; // next chunk the worker fills
    bool m_ended = false;    // the worker has delivered its last chunk
    bool m_stop = false;
    std::exception_ptr m_error;
    std::thread m_worker;
};

} // namespace brindlo::sheet
