// Work that is not needed yet runs on another thread, so that it costs the
// program nothing while the second core is free; where no thread can be
// started (a process limit), it runs when its result is first asked for.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <future>
#include <system_error>
#include <type_traits>

namespace forms {

enum class Urgency {
    Soon,    // waited for as soon as it is needed
    Spare,   // never waited for: it runs at the lowest priority, taking no
             // core from the window's start-up or from the display server
};

template <typename Work>
std::future<std::invoke_result_t<Work>> startOnSecondCore(Work work, Urgency urgency = Urgency::Soon)
{
    try {
        return std::async(std::launch::async, [work, urgency] {
            if (urgency == Urgency::Spare)
                setpriority(PRIO_PROCESS, id_t(gettid()), 19);  // on Linux, this thread's alone
            return work();
        });
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

}  // namespace forms
