#include "pictures/decoders/jpeg_reading.h"

#include <jerror.h>

#include <algorithm>

#include "pictures/buffered_file.h"

namespace forms {

namespace {

// Reads large enough that the system calls cost nothing beside decoding.
constexpr std::size_t bufferSize = 64 * 1024;
const JOCTET endMarker[2] = {0xff, JPEG_EOI};

}  // namespace

JpegReading::JpegReading(int fd, std::uint64_t workBudget, long memoryLimit)
    : fd_(fd), buffer_(bufferSize), budget_(workBudget)
{
    info_.err = jpeg_std_error(&errors_);
    errors_.error_exit = errorExit;
    errors_.emit_message = emitMessage;
    errors_.output_message = outputMessage;
    info_.client_data = this;
    // Creating allocates only libjpeg's small pools; a failure there is a
    // fault like any other.
    if (setjmp(jump_)) {
        info_.mem = nullptr;  // nothing to destroy: the pools came to nothing
        return;
    }
    jpeg_create_decompress(&info_);
    info_.mem->max_memory_to_use = memoryLimit;
    source_.init_source = initSource;
    source_.fill_input_buffer = fillInput;
    source_.skip_input_data = skipInput;
    source_.resync_to_restart = jpeg_resync_to_restart;
    source_.term_source = termSource;
    info_.src = &source_;
    progress_.progress_monitor = monitor;
    info_.progress = &progress_;
}

JpegReading::~JpegReading()
{
    if (info_.mem)
        jpeg_destroy_decompress(&info_);
}

void JpegReading::stop(Fault fault)
{
    // A file cut short ends in whatever libjpeg makes of the end marker
    // given in its stead: that is the end, not a fault of the data.
    fault_ = ended_ && fault == Fault::Broken ? Fault::Ended : fault;
    std::longjmp(jump_, 1);
}

void JpegReading::errorExit(j_common_ptr info)
{
    JpegReading& reading = of(info);
    switch (info->err->msg_code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:  // past max_memory_to_use
        reading.stop(Fault::OutOfMemory);
    case JERR_INPUT_EOF: reading.stop(Fault::Ended);
    case JERR_SOF_UNSUPPORTED:
    case JERR_BAD_PRECISION:
    case JERR_ARITH_NOTIMPL:
    case JERR_NOT_COMPILED: reading.stop(Fault::Unsupported);
    default: reading.stop(Fault::Broken);
    }
}

void JpegReading::emitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;  // trace messages
    // The warnings that say the entropy-coded data is broken: libjpeg would
    // go on and fill what it cannot decode with grey. Stray bytes between
    // parts, which real cameras write, and the rest are let be.
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC: of(info).stop(Fault::Broken);
    case JWRN_JPEG_EOF: of(info).stop(Fault::Ended);
    default: break;
    }
}

boolean JpegReading::fillInput(j_decompress_ptr info)
{
    JpegReading& reading = of(reinterpret_cast<j_common_ptr>(info));
    const std::size_t got = readAt(reading.fd_, reading.buffer_.data(), reading.buffer_.size(), reading.offset_);
    if (got == 0) {
        // Past the end: an end marker, as libjpeg asks of a source, so that
        // a file missing only its last two bytes is read; what libjpeg then
        // says of the data is said of the end (see stop).
        reading.ended_ = true;
        reading.source_.next_input_byte = endMarker;
        reading.source_.bytes_in_buffer = sizeof endMarker;
        return TRUE;
    }
    reading.offset_ += got;
    reading.source_.next_input_byte = reading.buffer_.data();
    reading.source_.bytes_in_buffer = got;
    return TRUE;
}

void JpegReading::skipInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    JpegReading& reading = of(reinterpret_cast<j_common_ptr>(info));
    jpeg_source_mgr& source = reading.source_;
    if (std::size_t(count) <= source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= std::size_t(count);
        return;
    }
    // Past what is held: the next read starts there.
    reading.offset_ += std::uint64_t(count) - source.bytes_in_buffer;
    source.bytes_in_buffer = 0;
}

void JpegReading::beginOutput()
{
    output_ = true;
    lastRow_ = 0;
    std::uint64_t blocks = 0;
    for (int c = 0; c < info_.num_components; ++c)
        blocks += std::uint64_t(info_.comp_info[c].width_in_blocks) * info_.comp_info[c].height_in_blocks;
    blocksPerRow_ = blocks / std::max<JDIMENSION>(info_.output_height, 1) + 1;
}

void JpegReading::monitor(j_common_ptr common)
{
    // libjpeg calls this before each row of blocks of a scan it takes in
    // whole, and before each call for output rows.
    JpegReading& reading = of(common);
    const jpeg_decompress_struct& info = reading.info_;
    std::uint64_t blocks = 1;
    if (reading.output_) {
        const long row = info.progress->pass_counter;
        blocks += std::uint64_t(std::max(row - reading.lastRow_, 0L)) * reading.blocksPerRow_;
        reading.lastRow_ = row;
    } else {
        for (int i = 0; i < info.comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
            if (const jpeg_component_info* c = info.cur_comp_info[i])
                blocks += std::uint64_t(c->width_in_blocks) * std::uint64_t(c->v_samp_factor);
    }
    reading.spent_ += blocks;
    if (reading.spent_ > reading.budget_)
        reading.stop(Fault::OverBudget);
}

}  // namespace forms
