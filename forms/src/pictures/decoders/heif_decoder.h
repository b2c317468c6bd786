// HEIF and AVIF pictures read with libheif (HEVC through libde265, AV1
// through its AV1 decoders): the primary image, turned, mirrored and cut as
// the file's own boxes say, and never again by an EXIF tag inside it.
// libheif decodes a picture whole, so the caller holds these to the bound;
// a grid of tiles (as phones store large photos) is read a row of tiles at
// a time instead, reduced as it is read.
#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pictures/decoders/decoder.h"
#include "pictures/decoders/heif_boxes.h"

struct heif_context;
struct heif_error;
struct heif_image_handle;

namespace forms {

class HeifDecoder : public Decoder {
public:
    // The file open on `fd`, `fileSize` bytes long; `kind` "HEIF" or "AVIF"
    // as its brands say. Its boxes are read and the primary image found
    // here; a fault in them, or an image of a coding not read, is the
    // runtime error naming `description`.
    HeifDecoder(int fd, std::uint64_t fileSize, std::string kind, std::string description);
    HeifDecoder(const HeifDecoder&) = delete;
    HeifDecoder& operator=(const HeifDecoder&) = delete;

    // As shown: libheif reports the sides after its own turns and cuts.
    QSize size() const override { return size_; }
    bool reducesWhileReading() const override { return byTiles_; }
    std::uint64_t bytesDecodedWhole() const override;
    std::string kind() const override { return kind_; }
    QImage decode(const DecodeRequest& request) override;

    // Where libheif reads the file from (its reader's user data).
    struct Source {
        int fd;
        std::uint64_t size;
        std::uint64_t position = 0;
        // Bytes whose lowest bit is read as clear, in order: the hidden
        // flags of a grid's tiles, so that libheif gives handles to them.
        std::vector<std::uint64_t> shownFlags;
        // Set when the file held fewer bytes than its size said: cut while
        // it was read. Shared by the copies each tile worker reads through.
        std::shared_ptr<std::atomic<bool>> cut = std::make_shared<std::atomic<bool>>(false);
    };

private:
    // The runtime error for a fault libheif reports.
    [[noreturn]] void refuse(const heif_error& error) const;
    // The runtime error of a file cut while it was read, if it was.
    void requireUncut() const;
    // "Out of memory" where `images` of `each` pixels decoded at once would
    // find no room for their threads under an address-space limit.
    void requireRoomForDecoding(int images, QSize each) const;
    QImage decodeAnyWay(const DecodeRequest& request);
    QImage decodeThroughRgba(const DecodeRequest& request);
    QImage decodeWhole(const DecodeRequest& request);
    std::optional<QImage> decodeByTiles(const DecodeRequest& request);
    // The bytes of planes a coded picture of `pixels` holds.
    std::uint64_t planeBytes(std::uint64_t pixels) const;
    // What reading a grid a row of tiles at a time holds at most.
    std::uint64_t bytesReadByTiles() const;

    Source source_;
    std::string kind_;
    std::string description_;
    // Owned here, so that a constructor that refuses the file frees them.
    struct Free {
        void operator()(heif_context* context) const;
        void operator()(heif_image_handle* handle) const;
    };
    std::unique_ptr<heif_context, Free> context_;
    std::unique_ptr<heif_image_handle, Free> primary_;
    QSize size_;
    ItemClaim largest_;
    CodedChroma chroma_ = CodedChroma::Unknown;
    bool grid_ = false;  // the primary image made of others (a grid of tiles)
    // A grid of coded tiles, opaque, that is read a row of tiles at a time.
    HeifGrid tiles_;
    QSize tile_;  // a grid's tile, as its first tile's handle says
    bool byTiles_ = false;
    bool alpha_ = false;
    int bitsPerSample_ = 8;
};

}  // namespace forms
