// Work that is not needed yet runs on another thread at the lowest
// priority, so that it costs the program nothing while a core is free and
// never takes one from the window's start-up (or from the display server);
// where no thread can be started (a process limit), it runs when its
// result is first asked for.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <future>
#include <system_error>
#include <type_traits>

namespace forms {

template <typename Work>
std::future<std::invoke_result_t<Work>> startOnSecondCore(Work work)
{
    try {
        return std::async(std::launch::async, [work] {
            // On Linux a thread has a priority of its own.
            setpriority(PRIO_PROCESS, id_t(gettid()), 19);
            return work();
        });
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

}  // namespace forms
