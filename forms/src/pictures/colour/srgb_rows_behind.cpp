/*
 * Converts a picture's rows in place while later ones are still being decoded. The decoder
 * publishes a row count under the mutex; the task converts from its own count up to that one, and
 * finishing lets it catch up before it ends.
 */
#include "pictures/colour/srgb_rows_behind.h"

#include <new>
#include <optional>

#include "core/second_core.h"

namespace forms {

SrgbRowsBehind::SrgbRowsBehind(std::future<SrgbConversion> conversion, QImage& image)
    : bits_(image.bits()), stride_(image.bytesPerLine()), width_(image.width())
{
    // Where no thread can be started, the rows are converted in finish().
    converting_ = startOnSecondCore(
        [this, conversion = std::make_shared<std::future<SrgbConversion>>(std::move(conversion))] {
            convertRows(std::move(*conversion));
        });
}

SrgbRowsBehind::~SrgbRowsBehind() { finish(); }

void SrgbRowsBehind::madeUpTo(int rows)
{
    {
        const std::lock_guard lock(mutex_);
        made_ = rows;
    }
    told_.notify_one();
}

void SrgbRowsBehind::finish()
{
    {
        const std::lock_guard lock(mutex_);
        // Set before the get() below: a task first run there would otherwise wait for ever.
        finished_ = true;
    }
    told_.notify_one();
    // get() leaves the future invalid, so the destructor may call this again after an explicit
    // finish().
    if (converting_.valid())
        converting_.get();
}

void SrgbRowsBehind::convertRows(std::future<SrgbConversion> made)
{
    std::optional<SrgbConversion> conversion;
    try {
        conversion.emplace(made.get());
    } catch (const std::bad_alloc&) {
        return;  // as a profile of no use: the rows are left as they are
    }
    int converted = 0;
    for (;;) {
        int upTo = 0;
        bool finished = false;
        {
            std::unique_lock lock(mutex_);
            told_.wait(lock, [&] { return made_ > converted || finished_; });
            upTo = made_;
            finished = finished_;
        }
        // Rows come before the end: with 64 converted, 100 made and finished_ set, 64 to 99 are
        // converted, and the next round returns.
        if (upTo > converted) {
            conversion->applyToRows(bits_, stride_, width_, converted, upTo);
            converted = upTo;
        } else if (finished) {
            return;
        }
    }
}

}  // namespace forms
