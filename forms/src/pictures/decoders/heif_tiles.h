// A HEIF grid's canvas read one row of tiles at a time, each row of pixels
// reduced, cut to a corner or kept as it comes, then turned and mirrored
// as the grid says: a 48-megapixel phone photo of 512-pixel tiles holds
// the pixels kept and two rows of its tiles (the one converted, the next
// decoding), never its canvas whole.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pictures/decoders/decoder.h"
#include "pictures/decoders/heif_boxes.h"

struct heif_image;
struct heif_color_profile_nclx;

namespace forms {

// How a canvas stands once turned and mirrored: which of its sides each
// side as shown runs along, and whether backwards.
struct CanvasTurn {
    bool swapped = false;   // the shown x runs along the canvas's y
    bool reverseX = false;  // the shown x runs backwards along its side of the canvas
    bool reverseY = false;
    static CanvasTurn of(const std::vector<HeifTurn>& turns);
    QSize shown(QSize canvas) const { return swapped ? canvas.transposed() : canvas; }
    bool none() const { return !swapped && !reverseX && !reverseY; }
};

struct TileFree {
    void operator()(heif_image* image) const;
};
using TileImage = std::unique_ptr<heif_image, TileFree>;

// The grid's pixels as `request` asks for them, of the picture as shown,
// opaque (RGB32). `tile` is the tiles' size, which cover the canvas;
// `decodeTiles` gives the planes as coded of the tile items of one row of
// the grid, in their order, or raises; `colours`, where given, the matrix
// and range of the grid's own nclx. None where the first tiles' planes are
// of a kind not converted here.
using TileRowDecoder = std::function<std::vector<TileImage>(const std::vector<std::uint32_t>& items)>;
std::optional<QImage> gridPixels(const HeifGrid& grid, QSize tile, const DecodeRequest& request,
                                 const heif_color_profile_nclx* colours, const TileRowDecoder& decodeTiles,
                                 const std::string& description);

}  // namespace forms
