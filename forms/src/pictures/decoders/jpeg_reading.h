// libjpeg's decompressor on a file, its faults caught as the runtime's:
// libjpeg leaves a call on a fault only by a long jump, which here lands in
// run() and goes past nothing but libjpeg's own frames and the step's.
// Its work is held to a budget and its memory to a limit, and its
// messages never reach standard error.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h speaks of FILE and size_t
#include <vector>

#include <jpeglib.h>

namespace forms {

class JpegReading {
public:
    enum class Fault {
        None,
        Ended,        // the file ends before libjpeg has what it needs
        Broken,       // entropy-coded data or markers that are not JPEG
        OutOfMemory,  // memory, or more than the limit on libjpeg's buffers
        OverBudget,   // more work than the budget
        Unsupported,  // a JPEG process or precision libjpeg does not read
    };

    // `workBudget`: the most blocks of 8 x 8 coefficients decoded, counted
    // over every scan and the output; `memoryLimit`: the most bytes
    // libjpeg's whole-picture buffers may take.
    JpegReading(int fd, std::uint64_t workBudget, long memoryLimit);
    ~JpegReading();
    JpegReading(const JpegReading&) = delete;
    JpegReading& operator=(const JpegReading&) = delete;

    jpeg_decompress_struct& info() { return info_; }
    const jpeg_decompress_struct& info() const { return info_; }

    // Runs `step`, which calls libjpeg on info() and touches plain data
    // only (nothing with a destructor: a fault leaves it by a long jump);
    // false when libjpeg stopped on a fault, then fault() says which.
    template <class Step>
    bool run(Step&& step)
    {
        if (setjmp(jump_))
            return false;
        step();
        return true;
    }
    Fault fault() const { return fault_; }
    // The file ended under libjpeg, which was then given an end marker.
    bool ended() const { return ended_; }
    // The output rows from here on count as work too.
    void beginOutput();

private:
    [[noreturn]] void stop(Fault fault);
    static void errorExit(j_common_ptr info);
    static void emitMessage(j_common_ptr info, int level);
    static void outputMessage(j_common_ptr) {}
    static void initSource(j_decompress_ptr) {}
    static boolean fillInput(j_decompress_ptr info);
    static void skipInput(j_decompress_ptr info, long count);
    static void termSource(j_decompress_ptr) {}
    static void monitor(j_common_ptr info);
    static JpegReading& of(j_common_ptr info) { return *static_cast<JpegReading*>(info->client_data); }

    jpeg_decompress_struct info_{};
    jpeg_error_mgr errors_{};
    jpeg_source_mgr source_{};
    jpeg_progress_mgr progress_{};
    std::jmp_buf jump_{};
    Fault fault_ = Fault::None;
    bool ended_ = false;

    int fd_;
    std::uint64_t offset_ = 0;  // of the next byte read
    std::vector<JOCTET> buffer_;

    std::uint64_t budget_, spent_ = 0;
    bool output_ = false;
    std::uint64_t blocksPerRow_ = 0;  // of the output, all components
    long lastRow_ = 0;
};

}  // namespace forms
