#include "pictures/decoders/heif_decoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

#include "core/translation.h"
#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/buffered_file.h"
#include "pictures/decoders/heif_primary_item.h"
#include "pictures/decoders/rgba_in_place.h"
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
    if (readAt(source->fd, static_cast<unsigned char*>(into), length, source->position) != length)
        return 1;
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

const heif_reader fileReader = {1, positionOf, readFrom, seekTo, growTo};

struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

}  // namespace

HeifDecoder::HeifDecoder(int fd, std::uint64_t fileSize, std::string kind, std::string description)
    : source_{fd, fileSize}, kind_(std::move(kind)), description_(std::move(description))
{
    context_ = heif_context_alloc();
    if (!context_)
        raise(ErrorCode::OutOfMemory, description_);
    // No side past the runtime's own bound; libheif checks each image's
    // claimed size against it before it allocates that image.
    heif_context_set_maximum_image_size_limit(context_, maxPictureSide);
    heif_error error = heif_context_read_from_reader(context_, &fileReader, &source_, nullptr);
    if (error.code != heif_error_Ok)
        refuse(error.message);
    error = heif_context_get_primary_image_handle(context_, &primary_);
    if (error.code != heif_error_Ok)
        refuse(error.message);
    size_ = QSize(heif_image_handle_get_width(primary_), heif_image_handle_get_height(primary_));
    alpha_ = heif_image_handle_has_alpha_channel(primary_);
    bitsPerSample_ = std::max({8, heif_image_handle_get_luma_bits_per_pixel(primary_),
                               heif_image_handle_get_chroma_bits_per_pixel(primary_)});
}

HeifDecoder::~HeifDecoder()
{
    if (primary_)
        heif_image_handle_release(primary_);
    heif_context_free(context_);
}

void HeifDecoder::refuse(const char* why) const
{
    // An image of a coding that is not read (or whose decoder is not
    // installed) is named, not left as the library's words.
    const std::string type = heifPrimaryItemType(source_.fd, source_.size);
    const bool shown = type == "hvc1" ? heif_have_decoder_for_format(heif_compression_HEVC)
                       : type == "av01" ? heif_have_decoder_for_format(heif_compression_AV1)
                                        : type.empty() || type == "grid" || type == "iden" || type == "iovl";
    if (!shown)
        raise(ErrorCode::NotAPicture,
              description_ + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "%1 pictures with %2 images are not read"), kind_,
                                   heifCodingName(type)));
    raise(ErrorCode::NotAPicture, description_ + ": " + (why && *why ? why : kind_));
}

// What libheif holds at most: the coded samples (the codec's picture and
// libheif's copy of it, or after a turn the turned copy), then those and the
// RGBA pixels it converts them into, which become the picture.
std::uint64_t HeifDecoder::bytesDecodedWhole() const
{
    const std::uint64_t pixels = std::uint64_t(std::max(size_.width(), 0)) * std::uint64_t(std::max(size_.height(), 0));
    const std::uint64_t sampleBytes = bitsPerSample_ > 8 ? 2 : 1;
    // 4:2:0 holds half a sample of colour a pixel, 4:4:4 two: counted at
    // two, the files do not say which before they are decoded.
    const std::uint64_t samples = pixels * sampleBytes * (alpha_ ? 4 : 3);
    return samples + std::max(samples, 4 * pixels);
}

QImage HeifDecoder::decode(const DecodeRequest& request)
{
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        raise(ErrorCode::OutOfMemory, description_);
    // Every fault in the file is refused, not patched over with a warning.
    options->strict_decoding = 1;
    heif_image* decoded = nullptr;
    const heif_error error =
        heif_decode_image(primary_, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
    if (error.code == heif_error_Memory_allocation_error)
        raise(ErrorCode::OutOfMemory, description_ + ": " + pixelsNeeded(size_));
    if (error.code != heif_error_Ok || !decoded)
        raise(ErrorCode::NotAPicture, description_ + ": " + (*error.message ? error.message : kind_));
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
    // The picture keeps libheif's pixels, made the runtime's own form where
    // they are: a copy of a 48-megapixel photo would cost 190 MB more.
    rgbaToQtInPlace(pixels, got.width(), got.height(), std::size_t(stride), !alpha_);
    QImage image(pixels, got.width(), got.height(), stride,
                 alpha_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
                 [](void* held) { heif_image_release(static_cast<heif_image*>(held)); }, decoded);
    if (request.corner.isValid())
        return image.copy(QRect(QPoint(0, 0), request.corner.boundedTo(image.size())));
    if (request.reduction.none())
        return image;
    return reduced(std::move(image), request.reduction, description_);
}

}  // namespace forms
