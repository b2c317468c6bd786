// The scratch drive x: of a fuzz target, under TMPDIR. It is removed at a
// normal exit; libFuzzer often ends otherwise, so scripts/fuzz points TMPDIR
// into build-fuzz and clears it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "drive.h"

namespace fuzz {

inline const support::ScratchDrive& scratchDrive()
{
    static const support::ScratchDrive drive("forms-fuzz");
    return drive;
}

inline const std::filesystem::path& scratch() { return scratchDrive().root(); }

// The fuzzer's input as the file `relative` of the scratch drive.
inline std::filesystem::path writeFile(const std::string& relative, const std::uint8_t* data, std::size_t size)
{
    return scratchDrive().write(relative, std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace fuzz
