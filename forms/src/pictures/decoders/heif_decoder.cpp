#include "pictures/decoders/heif_decoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/room_for_the_box.h"
#include "core/translation.h"
#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/buffered_file.h"
#include "pictures/colour/to_srgb.h"
#include "pictures/decoders/heif_boxes.h"
#include "pictures/decoders/heif_tiles.h"
#include "pictures/decoders/rgba_in_place.h"
#include "pictures/decoders/ycbcr_rows.h"
#include "pictures/huge_page_image.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/row_reducer.h"

namespace forms {

namespace {

using Source = HeifDecoder::Source;

// libheif reads through these, at offsets of the file, never past its end.
int64_t positionOf(void* source) { return int64_t(static_cast<Source*>(source)->position); }

int readFrom(void* into, size_t length, void* userData)
{
    auto* source = static_cast<Source*>(userData);
    if (source->position > source->size || length > source->size - source->position)
        return 1;
    auto* bytes = static_cast<unsigned char*>(into);
    if (const std::size_t got = readAt(source->fd, bytes, length, source->position); got != length) {
        // Fewer bytes than the size said: the file was cut while it was
        // read. libheif, told they were there, asserts when such a read
        // fails (the program would abort); it is given zeros, and the cut
        // is the error once it returns.
        std::memset(bytes + got, 0, length - got);
        source->cut->store(true);
    }
    for (auto at = std::lower_bound(source->shownFlags.begin(), source->shownFlags.end(), source->position);
         at != source->shownFlags.end() && *at - source->position < length; ++at)
        bytes[*at - source->position] &= 0xfe;
    source->position += length;
    return 0;
}

int seekTo(int64_t position, void* userData)
{
    auto* source = static_cast<Source*>(userData);
    if (position < 0 || std::uint64_t(position) > source->size)
        return 1;
    source->position = std::uint64_t(position);
    return 0;
}

heif_reader_grow_status growTo(int64_t target, void* userData)
{
    return target >= 0 && std::uint64_t(target) <= static_cast<Source*>(userData)->size
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

// What is wrong, in the runtime's words: libheif's own are English only.
std::string reasonFor(const heif_error& error, const std::string& kind)
{
    switch (error.subcode) {
    case heif_suberror_End_of_data:
        return translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before the picture is complete"));
    case heif_suberror_Security_limit_exceeded:
        return translatedText(QT_TRANSLATE_NOOP("forms", "the file claims more than the decoder's limits allow"));
    case heif_suberror_Invalid_box_size:
        return translatedText(QT_TRANSLATE_NOOP("forms", "a box of the file is larger than what holds it"));
    case heif_suberror_Invalid_grid_data:
    case heif_suberror_Missing_grid_images:
    case heif_suberror_Wrong_tile_image_chroma_format:
    case heif_suberror_Wrong_tile_image_pixel_depth:
        return translatedText(QT_TRANSLATE_NOOP("forms", "the tiles of its grid are not all there as it says"));
    case heif_suberror_No_ftyp_box:
    case heif_suberror_No_meta_box:
    case heif_suberror_No_hdlr_box:
    case heif_suberror_No_pitm_box:
    case heif_suberror_No_ipco_box:
    case heif_suberror_No_ipma_box:
    case heif_suberror_No_iloc_box:
    case heif_suberror_No_iinf_box:
    case heif_suberror_No_iprp_box:
    case heif_suberror_No_infe_box:
    case heif_suberror_No_hvcC_box:
    case heif_suberror_No_av1C_box:
    case heif_suberror_No_item_data:
    case heif_suberror_No_or_invalid_primary_item:
        return translatedText(QT_TRANSLATE_NOOP("forms", "a part every %1 file has is missing"), kind);
    default:
        break;
    }
    if (error.code == heif_error_Decoder_plugin_error)
        return translatedText(QT_TRANSLATE_NOOP("forms", "its coded image is broken"));
    return translatedText(QT_TRANSLATE_NOOP("forms", "the %1 file is broken"), kind);
}

const heif_reader fileReader = {1, positionOf, readFrom, seekTo, growTo};

// A decode's threads, under an address-space limit: libde265 starts its
// own for each image and waits for ever for one it could not start (a
// hang, no word), so their stacks must be there first. Two of 8 MiB each
// (the runtime's stack size under such a limit) for each image decoded at
// once: the worker's and the decoder's.
constexpr std::size_t threadsOfADecode = std::size_t(16) << 20;

struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct ImageFree {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// What the primary image says of its colours: its ICC profile where it has
// one (it describes the RGB that libheif's conversion gives), else its nclx
// code points.
ColourDescription coloursOf(const heif_image_handle* handle)
{
    ColourDescription colours;
    const std::size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0) {
        colours.icc.resize(qsizetype(iccSize));
        if (heif_image_handle_get_raw_color_profile(handle, colours.icc.data()).code != heif_error_Ok)
            colours.icc.clear();
        return colours;
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx)
        colours.cicp = CodePoints{int(nclx->color_primaries), int(nclx->transfer_characteristics),
                                  int(nclx->matrix_coefficients), nclx->full_range_flag != 0};
    // Code points libheif does not know come back as an error beside the
    // profile it made: freed either way.
    if (nclx)
        heif_nclx_color_profile_free(nclx);
    return colours;
}

// What libheif is asked for of planes so sampled (known).
heif_chroma codedChroma(CodedChroma chroma)
{
    return chroma == CodedChroma::Chroma420   ? heif_chroma_420
           : chroma == CodedChroma::Chroma422 ? heif_chroma_422
           : chroma == CodedChroma::Chroma444 ? heif_chroma_444
                                              : heif_chroma_monochrome;
}

}  // namespace

HeifDecoder::HeifDecoder(int fd, std::uint64_t fileSize, std::string kind, std::string description)
    : source_{fd, fileSize}, kind_(std::move(kind)), description_(std::move(description))
{
    context_.reset(heif_context_alloc());
    if (!context_)
        raise(ErrorCode::OutOfMemory, description_);
    // No side past the runtime's own bound; libheif checks each image's
    // claimed size against it before it allocates that image.
    heif_context_set_maximum_image_size_limit(context_.get(), maxPictureSide);
    // A grid's tiles are hidden images, to which libheif gives no handles:
    // it is shown them as not hidden, to decode them one at a time.
    const std::optional<HeifGrid> grid = heifPrimaryGrid(fd, fileSize);
    const bool tiled = grid && grid->complete && !grid->transformedOtherwise;
    if (tiled) {
        source_.shownFlags = grid->hiddenFlags;
        std::sort(source_.shownFlags.begin(), source_.shownFlags.end());
    }
    heif_error error = heif_context_read_from_reader(context_.get(), &fileReader, &source_, nullptr);
    if (error.code != heif_error_Ok)
        refuse(error);
    requireUncut();
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context_.get(), &primary);
    primary_.reset(primary);
    if (error.code != heif_error_Ok)
        refuse(error);
    size_ = QSize(heif_image_handle_get_width(primary_.get()), heif_image_handle_get_height(primary_.get()));
    // libheif allocates each item's picture whole as the item claims it (a
    // grid's canvas, an alpha plane), whatever the primary image's own size:
    // every claim is held to the bounds before anything is decoded.
    largest_ = heifLargestClaim(fd, fileSize);
    chroma_ = heifCodedChroma(fd, fileSize);
    grid_ = heifPrimaryIsDerived(fd, fileSize);
    if (largest_.pixels())
        checkClaimedSize(std::int64_t(largest_.width), std::int64_t(largest_.height), fileSize, description_);
    alpha_ = heif_image_handle_has_alpha_channel(primary_.get());
    bitsPerSample_ = std::max({8, heif_image_handle_get_luma_bits_per_pixel(primary_.get()),
                               heif_image_handle_get_chroma_bits_per_pixel(primary_.get())});
    // Read by tiles where the grid stands as libheif says it does once
    // turned; an alpha plane (a grid of its own) is left to libheif.
    if (tiled && !alpha_ && chroma_ != CodedChroma::Unknown
        && CanvasTurn::of(grid->turns).shown(QSize(int(grid->width), int(grid->height))) == size_) {
        tiles_ = *grid;
        heif_image_handle* first = nullptr;
        const heif_error tileError = heif_context_get_image_handle(context_.get(), tiles_.tiles.front(), &first);
        const std::unique_ptr<heif_image_handle, Free> held(first);
        if (tileError.code != heif_error_Ok || !first)
            refuse(tileError);
        tile_ = QSize(heif_image_handle_get_width(first), heif_image_handle_get_height(first));
        // A grid of a few large tiles holds as much as a picture coded
        // whole: it is read whole, and held to that bound, as one is. A
        // tile of no size is read by tiles all the same, and refused there:
        // libheif would build its canvas around pixels never written.
        byTiles_ = tile_.isEmpty() || bytesReadByTiles() <= maxBytesDecodedWhole;
    }
}

void HeifDecoder::Free::operator()(heif_context* context) const { heif_context_free(context); }
void HeifDecoder::Free::operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }

void HeifDecoder::requireUncut() const
{
    if (source_.cut->load())
        raise(ErrorCode::NotAPicture,
              description_ + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before the picture is complete")));
}

void HeifDecoder::requireRoomForDecoding(int images, QSize each) const
{
    if (!roomLeftBesideQt(std::size_t(images) * threadsOfADecode))
        raise(ErrorCode::OutOfMemory, description_ + ": " + pixelsNeeded(each));
}

void HeifDecoder::refuse(const heif_error& error) const
{
    requireUncut();  // what libheif then made of the zeros is no news
    // An image of a coding that is not read (or whose decoder is not
    // installed) is named, not left as the library's words.
    const std::string type = heifPrimaryCoding(source_.fd, source_.size);
    const bool shown = type == "hvc1" ? heif_have_decoder_for_format(heif_compression_HEVC)
                       : type == "av01" ? heif_have_decoder_for_format(heif_compression_AV1)
                                        : type.empty();
    // A type of no letters and digits is a broken file, not a coding.
    const bool named = type.size() == 4 && std::all_of(type.begin(), type.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    });
    if (!shown && named)
        raise(ErrorCode::NotAPicture,
              description_ + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "%1 pictures with %2 images are not read"), kind_,
                                   heifCodingName(type)));
    raise(ErrorCode::NotAPicture, description_ + ": " + reasonFor(error, kind_));
}

std::uint64_t HeifDecoder::planeBytes(std::uint64_t pixels) const
{
    const std::uint64_t sampleBytes = bitsPerSample_ > 8 ? 2 : 1;
    // In half samples a pixel: 4:2:0 three, 4:4:4 six (also where unknown).
    const std::uint64_t halves = chroma_ == CodedChroma::Monochrome  ? 2
                                 : chroma_ == CodedChroma::Chroma420 ? 3
                                 : chroma_ == CodedChroma::Chroma422 ? 4
                                                                     : 6;
    return pixels * sampleBytes * (halves + (alpha_ ? 2 : 0)) / 2;
}

namespace {

// libde265 holds about 3.6 times a picture's 4:2:0 planes while it decodes
// one (265 MB on a 48-megapixel photo coded whole, beside libheif's 73 MB).
std::uint64_t codecBytes(std::uint64_t planes) { return planes * 36 / 10; }

std::uint64_t keptBytes(QSize shown)
{
    const QSize kept = reductionFor(shown).of(shown);
    return 4 * std::uint64_t(std::max(kept.width(), 0)) * std::uint64_t(std::max(kept.height(), 0));
}

}  // namespace

// What decoding holds at most: libheif's planes of the picture as coded
// (twice while a turn copies them), the codec's own working memory (for a
// grid, that of one tile, as libheif decodes them one after another), and
// the pixels kept. Planes of a kind converted by libheif add its RGBA copy.
std::uint64_t HeifDecoder::bytesDecodedWhole() const
{
    const std::uint64_t shown = std::uint64_t(std::max(size_.width(), 0)) * std::uint64_t(std::max(size_.height(), 0));
    const std::uint64_t pixels = std::max(largest_.pixels(), shown);
    const std::uint64_t planes = planeBytes(pixels);
    const std::uint64_t tile = std::uint64_t(std::max(tile_.width(), 0)) * std::uint64_t(std::max(tile_.height(), 0));
    const std::uint64_t codec = codecBytes(grid_ ? planeBytes(tile) : planes);
    const std::uint64_t rgba = chroma_ == CodedChroma::Unknown ? 4 * pixels : 0;
    return planes + std::max({planes, codec, rgba}) + keptBytes(size_);
}

// Up to four tiles decoding at once (each its planes and the codec's
// memory), two rows of decoded tiles (the one converted, the next), and
// the pixels kept: a few MB for a phone's 512-pixel tiles, but a grid is
// free to say its tiles are as large as its canvas.
std::uint64_t HeifDecoder::bytesReadByTiles() const
{
    const std::uint64_t tile = planeBytes(std::uint64_t(tile_.width()) * std::uint64_t(tile_.height()));
    const std::uint64_t atOnce = std::min<std::uint64_t>(4, tiles_.columns);
    return atOnce * (tile + codecBytes(tile)) + 2 * std::uint64_t(tiles_.columns) * tile + keptBytes(size_);
}

QImage HeifDecoder::decode(const DecodeRequest& request)
{
    QImage image = decodeAnyWay(request);
    requireUncut();
    return image;
}

QImage HeifDecoder::decodeAnyWay(const DecodeRequest& request)
{
    if (!byTiles_)
        return decodeWhole(request);
    if (std::optional<QImage> image = decodeByTiles(request)) {
        convertToSrgb(*image, coloursOf(primary_.get()));
        return std::move(*image);
    }
    // Tiles of planes not converted here: the grid is decoded whole by
    // libheif after all, held to the bound as any other.
    byTiles_ = false;
    checkDecodedWhole(*this, description_);
    return decodeWhole(request);
}

std::optional<QImage> HeifDecoder::decodeByTiles(const DecodeRequest& request)
{
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        raise(ErrorCode::OutOfMemory, description_);
    options->strict_decoding = 1;
    const heif_chroma chroma = codedChroma(chroma_);
    const auto handleIn = [&](heif_context* context, std::uint32_t item) {
        heif_image_handle* handle = nullptr;
        const heif_error error = heif_context_get_image_handle(context, item, &handle);
        std::unique_ptr<heif_image_handle, Free> held(handle);
        if (error.code != heif_error_Ok || !handle)
            refuse(error);
        return held;
    };
    const QSize tile = tile_;

    // The tiles of a row are decoded side by side, each worker through a
    // context of its own, so that no state of libheif's is shared between
    // threads: a 48-megapixel grid of 192 tiles maps its window in 3.7 s
    // decoded one tile at a time, 1.5 s four at a time (libheif's own
    // decode of the grid whole: 1.1 to 1.3 s).
    struct Worker {
        Source source;
        std::unique_ptr<heif_context, Free> context;
    };
    const int columns = int(tiles_.columns);
    const int workers = std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(4, columns));
    std::vector<std::unique_ptr<Worker>> pool;
    for (int w = 1; w < workers; ++w) {
        auto worker = std::make_unique<Worker>(Worker{source_, nullptr});
        worker->source.position = 0;
        worker->context.reset(heif_context_alloc());
        if (!worker->context)
            raise(ErrorCode::OutOfMemory, description_);
        heif_context_set_maximum_image_size_limit(worker->context.get(), maxPictureSide);
        const heif_error error =
            heif_context_read_from_reader(worker->context.get(), &fileReader, &worker->source, nullptr);
        if (error.code != heif_error_Ok)
            refuse(error);
        pool.push_back(std::move(worker));
    }
    const auto decodeIn = [&](heif_context* context, std::uint32_t item) {
        const auto handle = handleIn(context, item);
        heif_image* decoded = nullptr;
        const heif_error error = heif_decode_image(
            handle.get(), &decoded, chroma == heif_chroma_monochrome ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
            chroma, options.get());
        TileImage held(decoded);
        if (error.code == heif_error_Memory_allocation_error)
            raise(ErrorCode::OutOfMemory, description_ + ": " + pixelsNeeded(tile));
        if (error.code != heif_error_Ok || !decoded)
            refuse(error);
        return held;
    };
    const auto decodeRow = [&](const std::vector<std::uint32_t>& items) {
        std::vector<TileImage> decoded(items.size());
        const int working = std::min(workers, int(items.size()));
        std::vector<std::exception_ptr> faults{std::size_t(working)};
        const auto work = [&](int w) {
            try {
                heif_context* context = w == 0 ? context_.get() : pool[std::size_t(w - 1)]->context.get();
                for (std::size_t i = std::size_t(w); i < items.size(); i += std::size_t(working))
                    decoded[i] = decodeIn(context, items[i]);
            } catch (...) {
                faults[std::size_t(w)] = std::current_exception();
            }
        };
        requireRoomForDecoding(working, tile);
        std::vector<std::thread> threads;
        // Room made first: a vector that failed to grow would drop a
        // thread still running, which ends the process.
        threads.reserve(std::size_t(working));
        for (int w = 1; w < working; ++w) {
            try {
                threads.emplace_back(work, w);
            } catch (const std::system_error&) {
                work(w);  // no thread to be had: its share done here
            }
        }
        work(0);
        for (std::thread& thread : threads)
            thread.join();
        for (const std::exception_ptr& fault : faults)
            if (fault)
                std::rethrow_exception(fault);
        return decoded;
    };
    // Each tile's samples by its own matrix and range, as libheif converts
    // a grid's (not by the grid's nclx).
    return gridPixels(tiles_, tile, request, nullptr, decodeRow, description_);
}

QImage HeifDecoder::decodeWhole(const DecodeRequest& request)
{
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        raise(ErrorCode::OutOfMemory, description_);
    // Every fault in the file is refused, not patched over with a warning.
    options->strict_decoding = 1;
    // The planes as coded: they are converted here as the rows are kept,
    // reduced or cut, where libheif would first make a whole RGBA copy (on
    // a 48-megapixel photo 190 MB more).
    if (chroma_ == CodedChroma::Unknown)
        return decodeThroughRgba(request);
    const heif_chroma chroma = codedChroma(chroma_);
    requireRoomForDecoding(1, size_);
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(
        primary_.get(), &decoded, chroma == heif_chroma_monochrome ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
        chroma, options.get());
    // Freed also where libheif gives an image beside its error.
    std::unique_ptr<heif_image, ImageFree> held(decoded);
    if (error.code == heif_error_Memory_allocation_error)
        raise(ErrorCode::OutOfMemory, description_ + ": " + pixelsNeeded(size_));
    if (error.code != heif_error_Ok || !decoded)
        refuse(error);
    std::optional<YcbcrRows> rows = YcbcrRows::of(decoded);
    if (!rows) {
        held.reset();  // the fallback decodes again: never two decodes held at once
        return decodeThroughRgba(request);
    }
    if (QSize(rows->width(), rows->height()) != size_)
        raise(ErrorCode::NotAPicture,
              description_ + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "the image decoded is not the size the file gives")));
    const QImage::Format format = alpha_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage image;
    if (!request.corner.isValid() && !request.reduction.none()) {
        image = requirePixels(QImage(request.reduction.of(size_), format), request.reduction.of(size_), description_);
        // The top and the bottom half converted and reduced side by side,
        // each into its own rows of the pixels kept, split where a block
        // ends: a 12-megapixel photo's rows converted and reduced in 19 ms,
        // not 38, sampled by perf.
        const Reduction reduction = request.reduction.within(size_);
        const int split = (size_.height() / 2) >> reduction.shiftY << reduction.shiftY;
        const auto reduce = [&](int from, int to) {
            QImage part(image.scanLine(from >> reduction.shiftY), image.width(), (to - from) >> reduction.shiftY,
                        image.bytesPerLine(), format);
            RowReducer reducer(part, size_.width(), to - from, reduction);
            std::vector<std::uint32_t> row(std::size_t(size_.width()));
            for (int y = from; y < to; ++y) {
                rows->row(y, 0, size_.width(), row.data());
                reducer.addRow(row.data(), y - from);
            }
        };
        std::exception_ptr fault;
        std::thread bottom;
        if (split > 0) {
            try {
                bottom = std::thread([&] {
                    try {
                        reduce(split, size_.height());
                    } catch (...) {
                        fault = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
            }
        }
        try {
            reduce(0, bottom.joinable() ? split : size_.height());
        } catch (...) {
            if (bottom.joinable())
                bottom.join();
            throw;
        }
        if (bottom.joinable())
            bottom.join();
        if (fault)
            std::rethrow_exception(fault);
    } else {
        const QSize kept = request.corner.isValid() ? request.corner.boundedTo(size_) : size_;
        image = requirePixels(request.corner.isValid() ? QImage(kept, format) : newImage(kept, format), kept, description_);
        for (int y = 0; y < kept.height(); ++y)
            rows->row(y, 0, kept.width(), reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    }
    convertToSrgb(image, coloursOf(primary_.get()));
    return image;
}

// The picture through libheif's own conversion to RGBA, for planes of a
// kind not converted here.
QImage HeifDecoder::decodeThroughRgba(const DecodeRequest& request)
{
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        raise(ErrorCode::OutOfMemory, description_);
    options->strict_decoding = 1;
    requireRoomForDecoding(1, size_);
    heif_image* decoded = nullptr;
    const heif_error error =
        heif_decode_image(primary_.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
    if (error.code != heif_error_Ok && decoded)
        heif_image_release(decoded);
    if (error.code == heif_error_Memory_allocation_error)
        raise(ErrorCode::OutOfMemory, description_ + ": " + pixelsNeeded(size_));
    if (error.code != heif_error_Ok || !decoded)
        refuse(error);
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
    const QSize got(heif_image_get_width(decoded, heif_channel_interleaved),
                    heif_image_get_height(decoded, heif_channel_interleaved));
    if (!pixels || got != size_ || stride < 4 * got.width()) {
        heif_image_release(decoded);
        raise(ErrorCode::NotAPicture,
              description_ + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "the image decoded is not the size the file gives")));
    }
    // The picture keeps libheif's pixels, made the runtime's own form where they are.
    rgbaToQtInPlace(pixels, got.width(), got.height(), std::size_t(stride), !alpha_);
    QImage image(pixels, got.width(), got.height(), stride,
                 alpha_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
                 [](void* held) { heif_image_release(static_cast<heif_image*>(held)); }, decoded);
    // Colours to sRGB on the pixels kept, once they are reduced or cut.
    if (request.corner.isValid())
        image = image.copy(QRect(QPoint(0, 0), request.corner.boundedTo(image.size())));
    else if (!request.reduction.none())
        image = reduced(std::move(image), request.reduction, description_);
    convertToSrgb(image, coloursOf(primary_.get()));
    return image;
}

}  // namespace forms
