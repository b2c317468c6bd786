#include "pictures/decoders/jxl_decoder.h"

#include <fcntl.h>
#include <jxl/decode.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/translation.h"
#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/buffered_file.h"
#include "pictures/colour/to_srgb.h"
#include "pictures/decoders/rgba_in_place.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/row_reducer.h"

namespace forms {

namespace {

// The file is given to libjxl this much at a time, more only where one
// piece it must see whole is larger.
constexpr std::size_t inputStep = 1 << 20;

std::string endsEarly()
{
    return translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before the picture is complete"));
}

// H.273's number for libjxl's primaries and white point, where it has one.
std::optional<int> primariesOf(const JxlColorEncoding& e)
{
    if (e.white_point == JXL_WHITE_POINT_D65 && e.primaries == JXL_PRIMARIES_SRGB)
        return 1;
    if (e.white_point == JXL_WHITE_POINT_D65 && e.primaries == JXL_PRIMARIES_2100)
        return 9;
    if (e.white_point == JXL_WHITE_POINT_DCI && e.primaries == JXL_PRIMARIES_P3)
        return 11;
    if (e.white_point == JXL_WHITE_POINT_D65 && e.primaries == JXL_PRIMARIES_P3)
        return 12;  // Display P3
    return std::nullopt;
}

// libjxl numbers its named transfer functions as H.273 does.
std::optional<int> transferOf(const JxlColorEncoding& e)
{
    switch (e.transfer_function) {
    case JXL_TRANSFER_FUNCTION_709:
    case JXL_TRANSFER_FUNCTION_LINEAR:
    case JXL_TRANSFER_FUNCTION_SRGB:
    case JXL_TRANSFER_FUNCTION_PQ:
    case JXL_TRANSFER_FUNCTION_DCI:
    case JXL_TRANSFER_FUNCTION_HLG: return int(e.transfer_function);
    default: return std::nullopt;
    }
}

// Debian's libjxl is built to print a trace of every failure on standard
// error, with no setting to stop it: a broken file would say four to nine
// lines of the library's before the program's own one. While libjxl works,
// standard error is /dev/null; where that cannot be arranged (no
// descriptor to spare), the trace goes where it would have.
class LibraryTraceSilenced {
public:
    LibraryTraceSilenced() : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3))
    {
        const int nothing = saved_ >= 0 ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
        if (nothing >= 0) {
            ::dup2(nothing, STDERR_FILENO);
            ::close(nothing);
        } else if (saved_ >= 0) {
            ::close(saved_);
            saved_ = -1;
        }
    }
    ~LibraryTraceSilenced()
    {
        if (saved_ < 0)
            return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    LibraryTraceSilenced(const LibraryTraceSilenced&) = delete;
    LibraryTraceSilenced& operator=(const LibraryTraceSilenced&) = delete;

private:
    int saved_;
};

JxlDecoderStatus processInput(::JxlDecoder* decoder)
{
    const LibraryTraceSilenced quiet;
    return JxlDecoderProcessInput(decoder);
}

}  // namespace

JxlDecoder::JxlDecoder(int fd, std::uint64_t fileSize, std::string description)
    : fd_(fd), fileSize_(fileSize), description_(std::move(description))
{
    decoder_.reset(JxlDecoderCreate(nullptr));
    if (!decoder_)
        raise(ErrorCode::OutOfMemory, description_);
    if (JxlDecoderSubscribeEvents(decoder_.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE)
        != JXL_DEC_SUCCESS)
        refuse("JPEG XL");
    runUntil(JXL_DEC_BASIC_INFO);
    JxlBasicInfo info;
    if (JxlDecoderGetBasicInfo(decoder_.get(), &info) != JXL_DEC_SUCCESS)
        refuse("JPEG XL");
    // Sides past an int are past the bounds too, and told as such.
    size_ = QSize(int(std::min<std::uint32_t>(info.xsize, 1u << 30)), int(std::min<std::uint32_t>(info.ysize, 1u << 30)));
    turned_ = info.orientation >= JXL_ORIENT_TRANSPOSE;
    alpha_ = info.alpha_bits > 0;
    originalColours_ = info.uses_original_profile;
}

void JxlDecoder::Free::operator()(JxlDecoderStruct* decoder) const { JxlDecoderDestroy(decoder); }

void JxlDecoder::refuse(const std::string& why) const
{
    raise(ErrorCode::NotAPicture, description_ + ": " + why);
}

void JxlDecoder::giveMoreInput()
{
    const std::size_t unused = inputHeld_ ? JxlDecoderReleaseInput(decoder_.get()) : 0;
    if (readTo_ >= fileSize_)
        refuse(endsEarly());
    if (unused)
        std::memmove(input_.data(), input_.data() + (inputHeld_ - unused), unused);
    // At first, or where libjxl took nothing of what it holds: it needs one
    // piece whole.
    if (unused == input_.size())
        input_.resize(std::size_t(std::min<std::uint64_t>(fileSize_, std::max(inputStep, 2 * input_.size()))));
    const std::size_t got = readAt(fd_, input_.data() + unused, input_.size() - unused, readTo_);
    if (got == 0)
        refuse(endsEarly());
    readTo_ += got;
    inputHeld_ = unused + got;
    // The input is never closed: a file cut short then leaves libjxl asking
    // for more, which is told as such, not as a broken codestream.
    JxlDecoderSetInput(decoder_.get(), input_.data(), inputHeld_);
}

int JxlDecoder::runUntil(int event)
{
    for (;;) {
        const JxlDecoderStatus status = processInput(decoder_.get());
        if (status == JXL_DEC_NEED_MORE_INPUT) {
            giveMoreInput();
            continue;
        }
        if (status == JXL_DEC_ERROR)
            refuse(translatedText(QT_TRANSLATE_NOOP("forms", "the JPEG XL codestream is broken")));
        if (status == JXL_DEC_SUCCESS)
            refuse(translatedText(QT_TRANSLATE_NOOP("forms", "the file holds no picture")));
        if (status == event)
            return status;
        if (status == JXL_DEC_COLOR_ENCODING) {
            // Where libjxl converts the colours itself (pictures stored in
            // its own colour space), they are asked for in sRGB.
            if (!originalColours_) {
                JxlColorEncoding srgb = {};
                srgb.color_space = JXL_COLOR_SPACE_RGB;
                srgb.white_point = JXL_WHITE_POINT_D65;
                srgb.primaries = JXL_PRIMARIES_SRGB;
                srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
                srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
                JxlDecoderSetPreferredColorProfile(decoder_.get(), &srgb);
            }
            continue;
        }
        // Only the events asked for come, and each is handled where it is
        // awaited: any other is a fault of libjxl's state.
        refuse("JPEG XL");
    }
}

// The RGBA pixels it writes into, and its own planes of the frame as it
// decodes them: counted at three of 4 bytes a pixel, and one for alpha.
std::uint64_t JxlDecoder::bytesDecodedWhole() const
{
    const std::uint64_t pixels = std::uint64_t(std::max(size_.width(), 0)) * std::uint64_t(std::max(size_.height(), 0));
    return pixels * (4 + 4 * (alpha_ ? 4 : 3));
}

QImage JxlDecoder::decode(const DecodeRequest& request)
{
    const JxlPixelFormat format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    runUntil(JXL_DEC_NEED_IMAGE_OUT_BUFFER);
    const QSize shown = turned_ ? size_.transposed() : size_;
    std::size_t needed = 0;
    if (JxlDecoderImageOutBufferSize(decoder_.get(), &format, &needed) != JXL_DEC_SUCCESS
        || needed != std::size_t(shown.width()) * std::size_t(shown.height()) * 4)
        refuse("JPEG XL");
    QImage image = requirePixels(QImage(shown, QImage::Format_RGBA8888), shown, description_);
    if (JxlDecoderSetImageOutBuffer(decoder_.get(), &format, image.bits(), needed) != JXL_DEC_SUCCESS)
        refuse("JPEG XL");
    runUntil(JXL_DEC_FULL_IMAGE);
    // The pixels stay where libjxl wrote them, made the runtime's form there.
    rgbaToQtInPlace(image.bits(), image.width(), image.height(), std::size_t(image.bytesPerLine()), !alpha_);
    image.reinterpretAsFormat(alpha_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Colours to sRGB on the pixels kept, once they are reduced or cut.
    if (request.corner.isValid())
        image = image.copy(QRect(QPoint(0, 0), request.corner.boundedTo(image.size())));
    else if (!request.reduction.none())
        image = reduced(std::move(image), request.reduction, description_);
    convertToSrgb(image, pixelColours());
    return image;
}

// What the pixels libjxl gave are in: sRGB where it converted them, else
// the colours the file names (code points) or its ICC profile.
ColourDescription JxlDecoder::pixelColours() const
{
    JxlColorEncoding encoding;
    if (JxlDecoderGetColorAsEncodedProfile(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding)
            == JXL_DEC_SUCCESS
        && encoding.color_space == JXL_COLOR_SPACE_RGB) {
        const std::optional<int> primaries = primariesOf(encoding), transfer = transferOf(encoding);
        if (primaries && transfer)
            return {{}, CodePoints{*primaries, *transfer, 0, true}};
    }
    ColourDescription colours;
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) == JXL_DEC_SUCCESS
        && size > 0) {
        colours.icc.resize(qsizetype(size));
        if (JxlDecoderGetColorAsICCProfile(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           reinterpret_cast<std::uint8_t*>(colours.icc.data()), size)
            != JXL_DEC_SUCCESS)
            colours.icc.clear();
    }
    return colours;
}

}  // namespace forms
