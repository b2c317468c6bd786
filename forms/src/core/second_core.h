// Work that is not needed yet runs on another thread, so that it costs the
// program nothing while the second core is free; where no thread can be
// started (a process limit), it runs when its result is first asked for.
#pragma once

#include <future>
#include <system_error>
#include <type_traits>

namespace forms {

template <typename Work>
std::future<std::invoke_result_t<Work>> startOnSecondCore(Work work)
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

}  // namespace forms
