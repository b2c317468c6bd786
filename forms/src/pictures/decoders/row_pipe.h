// Rows handed from a decoder on one thread to the thread that takes them,
// a few at a time, through a ring of rows that the two share: the decoder
// waits only when the ring is full, the taker only when it is empty.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace forms {

class RowPipe {
public:
    // Rows are handed over this many at a time.
    static constexpr int batch = 8;

    RowPipe(std::size_t rowBytes, int rows)
        : rowBytes_(rowBytes), capacity_(std::min(4 * batch, (rows + batch - 1) / batch * batch)),
          rows_(rowBytes * std::size_t(capacity_))
    {
    }

    // Where row `y` is written and read.
    unsigned char* row(int y) { return rows_.data() + std::size_t(y % capacity_) * rowBytes_; }

    // The decoder's: waits until rows y to y + batch - 1 may be written;
    // false once the taker has gone.
    bool waitForRoom(int y)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return y + batch - taken_ <= capacity_ || gone_; });
        return !gone_;
    }
    // The decoder's: the rows before `y` are written.
    void written(int y) { change([&] { written_ = y; }); }
    // The decoder's: no more rows come.
    void finished() { change([&] { finished_ = true; }); }

    // The taker's: waits until the rows before `y` are written or no more
    // come, and says how many are.
    int waitForRows(int y)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return written_ >= y || finished_; });
        return written_;
    }
    // The taker's: the rows before `y` are taken, their room free again.
    void taken(int y) { change([&] { taken_ = y; }); }

    // The taker's, for as long as it takes rows: however it stops (the
    // last row, a fault, an exception), the decoder is told that it takes
    // no more, and never waits for room that will not come.
    class Taking {
    public:
        explicit Taking(RowPipe& pipe) : pipe_(pipe) {}
        ~Taking() { pipe_.change([this] { pipe_.gone_ = true; }); }
        Taking(const Taking&) = delete;
        Taking& operator=(const Taking&) = delete;

    private:
        RowPipe& pipe_;
    };

private:
    // A count or flag set under the lock, and the other side woken.
    template <typename Set>
    void change(Set set)
    {
        const std::lock_guard lock(mutex_);
        set();
        changed_.notify_all();
    }

    const std::size_t rowBytes_;
    const int capacity_;  // rows, a whole number of batches
    std::vector<unsigned char> rows_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int written_ = 0, taken_ = 0;
    bool finished_ = false, gone_ = false;
};

}  // namespace forms
