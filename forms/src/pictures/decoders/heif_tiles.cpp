#include "pictures/decoders/heif_tiles.h"

#include <libheif/heif.h>

#include <algorithm>
#include <future>
#include <system_error>
#include <utility>

#include "core/translation.h"
#include "forms/error.h"
#include "pictures/decoders/ycbcr_rows.h"
#include "pictures/huge_page_image.h"
#include "pictures/picture_data.h"
#include "pictures/row_reducer.h"

namespace forms {

namespace {

[[noreturn]] void tilesNotAsSaid(const std::string& description)
{
    raise(ErrorCode::NotAPicture,
          description + ": "
              + translatedText(QT_TRANSLATE_NOOP("forms", "the tiles of its grid are not all there as it says")));
}

// The stretch of a canvas side of `length` read: `used` long, from its end
// where it runs backwards as shown, so that what is left out (past the
// last whole block, or past a corner) is what the picture as shown leaves
// out.
std::pair<int, int> span(int length, int used, bool backwards) { return {backwards ? length - used : 0, used}; }

}  // namespace

void TileFree::operator()(heif_image* image) const { heif_image_release(image); }

CanvasTurn CanvasTurn::of(const std::vector<HeifTurn>& turns)
{
    // For each side of the image as it stands so far: whether it runs
    // along the canvas's y, and whether backwards.
    struct Side {
        bool alongY;
        bool backwards;
    };
    Side x{false, false}, y{true, false};
    for (const HeifTurn& turn : turns) {
        if (turn.mirror) {
            (turn.axis == 1 ? x : y).backwards ^= true;
            continue;
        }
        // A quarter turn counter-clockwise: what was the left side is the
        // bottom, what was the top the left.
        for (int q = 0; q < turn.quarterTurns; ++q) {
            const Side left = x;
            x = y;
            y = {left.alongY, !left.backwards};
        }
    }
    return {x.alongY, x.backwards, y.backwards};
}

std::optional<QImage> gridPixels(const HeifGrid& grid, QSize tile, const DecodeRequest& request,
                                 const heif_color_profile_nclx* colours, const TileRowDecoder& decodeTiles,
                                 const std::string& description)
{
    const CanvasTurn turn = CanvasTurn::of(grid.turns);
    const QSize canvas(int(grid.width), int(grid.height));
    const QSize shown = turn.shown(canvas);
    const bool cornerOnly = request.corner.isValid();
    const Reduction reduction = cornerOnly ? Reduction{} : request.reduction.within(shown);
    const QSize kept = cornerOnly ? request.corner.boundedTo(shown) : reduction.of(shown);
    if (kept.isEmpty() || tile.isEmpty() || std::int64_t(tile.width()) * grid.columns < canvas.width()
        || std::int64_t(tile.height()) * grid.rows < canvas.height())
        tilesNotAsSaid(description);

    // The same, in the canvas's terms.
    const Reduction onCanvas = turn.swapped ? Reduction{reduction.shiftY, reduction.shiftX} : reduction;
    const QSize keptOnCanvas = turn.swapped ? kept.transposed() : kept;
    const auto [left, width] = span(canvas.width(), keptOnCanvas.width() << onCanvas.shiftX,
                                    turn.swapped ? turn.reverseY : turn.reverseX);
    const auto [top, height] = span(canvas.height(), keptOnCanvas.height() << onCanvas.shiftY,
                                    turn.swapped ? turn.reverseX : turn.reverseY);

    const QImage::Format format = QImage::Format_RGB32;
    QImage read = requirePixels(onCanvas.none() ? newImage(keptOnCanvas, format) : QImage(keptOnCanvas, format),
                                keptOnCanvas, description);
    std::optional<RowReducer> reducer;
    std::vector<std::uint32_t> row;
    if (!onCanvas.none()) {
        reducer.emplace(read, width, height, onCanvas);
        row.resize(std::size_t(width));
    }
    const int firstColumn = left / tile.width(), lastColumn = (left + width - 1) / tile.width();
    const int firstRow = top / tile.height(), lastRow = (top + height - 1) / tile.height();
    // A row's tiles, only those the part read touches.
    const auto decodeRow = [&](int tileRow) {
        std::vector<std::uint32_t> items;
        for (int column = firstColumn; column <= lastColumn; ++column)
            items.push_back(grid.tiles[std::size_t(tileRow) * grid.columns + std::size_t(column)]);
        return decodeTiles(items);
    };
    // The next row's tiles are decoded while this one's are converted:
    // a 48-megapixel grid of 512-pixel tiles maps its window in 1.53 s
    // without, 1.16 s with (libheif's own decode of it whole: 1.26 s).
    std::future<std::vector<TileImage>> next;
    for (int tileRow = firstRow; tileRow <= lastRow; ++tileRow) {
        std::vector<TileImage> held = next.valid() ? next.get() : decodeRow(tileRow);
        if (tileRow < lastRow) {
            try {
                next = std::async(std::launch::async, decodeRow, tileRow + 1);
            } catch (const std::system_error&) {
                next = std::async(std::launch::deferred, decodeRow, tileRow + 1);  // no thread to be had
            }
        }
        if (held.size() != std::size_t(lastColumn - firstColumn + 1))
            tilesNotAsSaid(description);
        std::vector<YcbcrRows> planes;
        for (const TileImage& image : held) {
            std::optional<YcbcrRows> rows = image ? YcbcrRows::of(image.get(), colours) : std::nullopt;
            if (!rows && planes.empty() && tileRow == top / tile.height())
                return std::nullopt;
            if (!rows || rows->width() != tile.width() || rows->height() != tile.height() || rows->alpha())
                tilesNotAsSaid(description);
            planes.push_back(*rows);
        }
        const int from = std::max(top, tileRow * tile.height());
        const int to = std::min(top + height, (tileRow + 1) * tile.height());
        for (int y = from; y < to; ++y) {
            std::uint32_t* into = reducer ? row.data() : reinterpret_cast<std::uint32_t*>(read.scanLine(y - top));
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const int start = std::max(left, column * tile.width());
                const int end = std::min(left + width, (column + 1) * tile.width());
                planes[std::size_t(column - firstColumn)].row(y - tileRow * tile.height(), start - column * tile.width(),
                                                                end - start, into + (start - left));
            }
            if (reducer)
                reducer->addRow(row.data(), y - top);
        }
    }
    if (turn.none())
        return read;

    // Turned and mirrored: each pixel as shown from where it was read.
    QImage turned = requirePixels(onCanvas.none() ? newImage(kept, format) : QImage(kept, format), kept, description);
    for (int v = 0; v < kept.height(); ++v) {
        auto* out = reinterpret_cast<std::uint32_t*>(turned.scanLine(v));
        const int along = turn.reverseY ? kept.height() - 1 - v : v;
        for (int u = 0; u < kept.width(); ++u) {
            const int across = turn.reverseX ? kept.width() - 1 - u : u;
            out[u] = turn.swapped ? reinterpret_cast<const std::uint32_t*>(read.constScanLine(across))[along]
                                  : reinterpret_cast<const std::uint32_t*>(read.constScanLine(along))[across];
        }
    }
    return turned;
}

}  // namespace forms
