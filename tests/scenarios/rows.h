// Tables of cases run on the backends each row names: a row with `name`
// and `on` becomes one test per backend in its list, named after both.
//
//   struct KeyCase { const char* name; QStringList keys; ...; Backends on = kBoth; };
//   class VantageKeys : ..., public ::testing::WithParamInterface<OnBackend<KeyCase>> {};
//   INSTANTIATE_TEST_SUITE_P(Sequences, VantageKeys, ::testing::ValuesIn(onTheirBackends<KeyCase>({...})),
//                            rowName<KeyCase>);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "stage.h"

namespace scenarios {

using Backends = std::vector<Backend>;
inline const Backends kBoth{Backend::X11, Backend::Wayland};
inline const Backends kX11Only{Backend::X11};

template <typename Row>
struct OnBackend {
    Backend backend;
    Row row;
};

template <typename Row>
std::vector<OnBackend<Row>> onTheirBackends(const std::vector<Row>& rows)
{
    std::vector<OnBackend<Row>> runs;
    for (const Backend backend : kBackends)
        for (const Row& row : rows)
            if (std::find(row.on.begin(), row.on.end(), backend) != row.on.end())
                runs.push_back({backend, row});
    return runs;
}

template <typename Row>
std::string rowName(const ::testing::TestParamInfo<OnBackend<Row>>& info)
{
    return backendName(info.param.backend) + "_" + info.param.row.name;
}

// Failures name the row rather than dumping its bytes.
template <typename Row>
void PrintTo(const OnBackend<Row>& run, std::ostream* os)
{
    *os << backendName(run.backend) << "_" << run.row.name;
}

// A key held down for 3 s, with the autorepeat at a rate a person may set.
struct HeldCase {
    const char* name;
    int perSecond;
    Backends on = kBoth;
};
inline const std::vector<HeldCase> kHeldRates{{"ThirtyASecond", 30}, {"SixtyASecond", 60}};
inline constexpr int kHeldMs = 3000;
inline constexpr int kRepeatDelayMs = 250;

// The presses a key held for `ms` makes: the first, then one each repeat.
inline int pressesWhileHeld(int ms, const support::KeyRepeat& repeat)
{
    return 1 + (ms - repeat.delayMs) / (1000 / repeat.perSecond);
}

}  // namespace scenarios
