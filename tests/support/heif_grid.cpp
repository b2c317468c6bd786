/*
 * Builds a HEIC file around separately coded tiles. Each tile goes through libheif as a complete
 * file of its own, from which the decoder setup, the colour box and the coded bytes are cut out.
 * The box writers at the top then nest strings from the inside out, so every size is known when
 * its header is written. Item numbers, property indexes and file offsets tie the parts together,
 * so the orders in which tiles, properties and data are written must agree. A box finder that
 * reads such files back ends the code.
 */
#include "heif_grid.h"

#include <libheif/heif.h>

#include <QRgb>

#include <algorithm>
#include <cstdint>

namespace support {

namespace {

// Big-endian, highest byte first; bits above the given width are dropped, so a value must fit:
// be(258, 2) gives the bytes 1 and 2.
std::string be(std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char(value >> (8 * i) & 0xff);
    return out;
}

// The size counts its own four bytes and the type's four, hence the 8.
std::string box(const std::string& type, const std::string& body) { return be(8 + body.size(), 4) + type + body; }

// A full box begins its body with one byte of version and three of flags.
std::string fullBox(const std::string& type, int version, std::uint32_t flags, const std::string& body)
{
    return box(type, be(std::uint64_t(version), 1) + be(flags, 3) + body);
}

// Needs four bytes from `at` on. The casts through uint8_t keep a byte above 0x7f from being
// sign-extended into the higher ones.
std::uint32_t get32(const std::string& s, std::size_t at)
{
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16
           | std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

// The first whole box of `type` at or after `from`; empty where there is none.
std::string firstBox(const std::string& file, const std::string& type, std::size_t from = 0)
{
    // The size stands in the four bytes before the type, so a match nearer the start than that
    // cannot be a box. A `from` of npos, left by a failed search for the enclosing box, finds
    // nothing either.
    const std::size_t at = file.find(type, from);
    if (at == std::string::npos || at < 4)
        return {};
    return file.substr(at - 4, get32(file, at - 4));
}

// libheif's write callback; `into` is the string given to heif_context_write. Appending keeps the
// result right however many pieces arrive.
heif_error appendTo(heif_context*, const void* data, size_t size, void* into)
{
    static_cast<std::string*>(into)->append(static_cast<const char*>(data), size);
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

struct Tile {
    std::string hvcC, colr, data;
};

// One tile coded as a HEIF of its own, and its parts taken from it.
bool codeTile(const QImage& tile, int quality, Tile& out)
{
    // The handles start null and the condition below stops at its first failure, so the clean-up
    // releases just what was made.
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    bool done = false;
    std::string file;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_image_create(tile.width(), tile.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code
               == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, tile.width(), tile.height(), 8).code
               == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, quality);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < tile.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(tile.constScanLine(y));
            for (int x = 0; x < tile.width(); ++x) {
                // Rows lie `stride` bytes apart, which may be more than 3 * width.
                uint8_t* p = plane + y * stride + 3 * x;
                p[0] = uint8_t(qRed(row[x])), p[1] = uint8_t(qGreen(row[x])), p[2] = uint8_t(qBlue(row[x]));
            }
        }
        heif_writer writer = {1, appendTo};
        done = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok
               && heif_context_write(context, &writer, &file).code == heif_error_Ok;
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    if (!done)
        return false;
    // One coded image: its decoder's setup among the properties, its
    // coded data all that the mdat holds.
    const std::size_t properties = file.find("ipco");
    out.hvcC = firstBox(file, "hvcC", properties);
    out.colr = firstBox(file, "colr", properties);
    // Searched for from the iprp box on, which relies on the data following the properties in the
    // file libheif writes.
    const std::string mdat = firstBox(file, "mdat", file.find("iprp"));
    out.data = mdat.size() > 8 ? mdat.substr(8) : std::string();
    // A missing colr is no failure: the grid is then written without one.
    return !out.hvcC.empty() && !out.data.empty();
}

}  // namespace

std::string heifGrid(const QImage& picture, QSize tile, int quality, const std::vector<std::string>& gridProperties)
{
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    // Rounded up, so a partial tile counts: 1000 pixels in tiles of 256 give (1000 + 255) / 256 =
    // 4 columns.
    const int columns = (source.width() + tile.width() - 1) / tile.width();
    const int rows = (source.height() + tile.height() - 1) / tile.height();
    std::vector<Tile> tiles(std::size_t(rows * columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Past the picture's sides a tile repeats its last pixels, as an encoder pads.
            QImage part(tile, QImage::Format_RGB32);
            for (int y = 0; y < tile.height(); ++y)
                for (int x = 0; x < tile.width(); ++x)
                    part.setPixel(x, y, source.pixel(std::min(c * tile.width() + x, source.width() - 1),
                                                     std::min(r * tile.height() + y, source.height() - 1)));
            if (!codeTile(part, quality, tiles[std::size_t(r * columns + c)]))
                return {};
        }

    // Items 1 to n the tiles, row by row; n + 1 the grid.
    const std::uint32_t count = std::uint32_t(tiles.size()), grid = count + 1;
    // One flag sets the width of both canvas fields: 32 bits as soon as either side passes 65535,
    // else 16.
    const bool wide = source.width() > 0xffff || source.height() > 0xffff;
    // Rows and columns are stored less one in a byte each, so 256 of either is the most that fits.
    const std::string gridData = be(0, 1) + be(wide ? 1 : 0, 1) + be(std::uint64_t(rows - 1), 1)
                                 + be(std::uint64_t(columns - 1), 1) + be(std::uint64_t(source.width()), wide ? 4 : 2)
                                 + be(std::uint64_t(source.height()), wide ? 4 : 2);

    // The properties: the distinct decoder setups, then the sizes, the
    // colours, the grid's own.
    std::vector<std::string> setups;
    // Property indexes count from 1. Tiles with setups A, B, A get 1, 2, 1; the tile size is then
    // 3, the grid's size 4, the colours 5 and the grid's own properties start at 6.
    std::vector<int> setupOf;
    for (const Tile& t : tiles) {
        auto at = std::find(setups.begin(), setups.end(), t.hvcC);
        if (at == setups.end())
            at = setups.insert(setups.end(), t.hvcC);
        setupOf.push_back(int(at - setups.begin()) + 1);
    }
    std::string ipco;
    for (const std::string& setup : setups)
        ipco += setup;
    const int tileSize = int(setups.size()) + 1, gridSize = tileSize + 1;
    ipco += fullBox("ispe", 0, 0, be(std::uint64_t(tile.width()), 4) + be(std::uint64_t(tile.height()), 4));
    ipco += fullBox("ispe", 0, 0, be(std::uint64_t(source.width()), 4) + be(std::uint64_t(source.height()), 4));
    int next = gridSize + 1;
    // 0 stands for no colours, an index no property has. The first tile's colr serves for every
    // tile and the grid, since all were coded alike.
    const int colours = tiles.front().colr.empty() ? 0 : next++;
    if (colours)
        ipco += tiles.front().colr;
    const int ownFrom = next;
    for (const std::string& property : gridProperties)
        ipco += property;
    // The top bit marks a property a reader must understand to show the item, and the lower 15
    // hold its index. The 16-bit form is announced by flag 1 of the ipma box below.
    const auto association = [](int index, bool essential) { return be(std::uint64_t(index) | (essential ? 0x8000 : 0), 2); };
    std::string ipma = be(count + 1, 4);
    for (std::uint32_t i = 0; i < count; ++i)
        ipma += be(i + 1, 2) + be(colours ? 3 : 2, 1) + association(setupOf[i], true) + association(tileSize, false)
                + (colours ? association(colours, false) : "");
    // The count byte must match the associations that follow: the size, the colours if present,
    // and each of the caller's properties.
    ipma += be(grid, 2) + be(std::uint64_t(1 + (colours ? 1 : 0) + gridProperties.size()), 1)
            + association(gridSize, false) + (colours ? association(colours, false) : "");
    for (std::size_t i = 0; i < gridProperties.size(); ++i)
        ipma += association(ownFrom + int(i), true);

    std::string iinf = be(count + 1, 2);
    // Flag 1 hides a tile as an item, so that readers list the grid alone as a picture. The
    // closing zero byte is an empty name.
    for (std::uint32_t i = 0; i < count; ++i)
        iinf += fullBox("infe", 2, 1, be(i + 1, 2) + be(0, 2) + "hvc1" + std::string(1, '\0'));
    iinf += fullBox("infe", 2, 0, be(grid, 2) + be(0, 2) + "grid" + std::string(1, '\0'));
    // The reference runs from the grid to its tiles, and its order places them: left to right,
    // then down.
    std::string dimg = be(grid, 2) + be(count, 2);
    for (std::uint32_t i = 0; i < count; ++i)
        dimg += be(i + 1, 2);

    const std::string ftyp = box("ftyp", std::string("heic") + be(0, 4) + "mif1heic");
    const auto meta = [&](std::uint64_t dataAt) {
        // 0x44 gives offsets and lengths four bytes each; the zero byte after it leaves out base
        // offsets and extent indexes.
        std::string iloc = be(0x44, 1) + be(0, 1) + be(count + 1, 2);
        for (std::uint32_t i = 0; i < count; ++i) {
            iloc += be(i + 1, 2) + be(0, 2) + be(0, 2) + be(1, 2) + be(dataAt, 4) + be(tiles[i].data.size(), 4);
            // The parameter is the lambda's own copy, moved on past each tile, so the tiles' data
            // must be joined in this same order in the mdat.
            dataAt += tiles[i].data.size();
        }
        // Construction method 1 counts the offset from the start of the idat box, not of the file.
        iloc += be(grid, 2) + be(1, 2) + be(0, 2) + be(1, 2) + be(0, 4) + be(gridData.size(), 4);
        return fullBox("meta", 0, 0,
                       fullBox("hdlr", 0, 0, be(0, 4) + "pict" + std::string(13, '\0')) + fullBox("pitm", 0, 0, be(grid, 2))
                           + fullBox("iinf", 0, 0, iinf) + fullBox("iref", 0, 0, box("dimg", dimg))
                           + box("iprp", box("ipco", ipco) + fullBox("ipma", 0, 1, ipma)) + box("idat", gridData)
                           + fullBox("iloc", 1, 0, iloc));
    };
    // The offsets lie inside the meta box, whose length they depend on. Their fields have a fixed
    // width, so a trial with 0 has the final length; the 8 is the mdat's header.
    const std::uint64_t dataAt = ftyp.size() + meta(0).size() + 8;
    std::string mdat;
    for (const Tile& t : tiles)
        mdat += t.data;
    return ftyp + meta(dataAt) + box("mdat", mdat);
}

std::vector<std::string> heifBoxesOf(const std::string& heif, const std::vector<std::string>& types)
{
    // Kept with their positions, since the search goes type by type while the result follows the
    // file.
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const std::string& type : types)
        for (std::size_t at = heif.find(type); at != std::string::npos; at = heif.find(type, at + 4))
            if (at >= 4 && get32(heif, at - 4) >= 8 && at - 4 + get32(heif, at - 4) <= heif.size())
                found.emplace_back(at, heif.substr(at - 4, get32(heif, at - 4)));
    std::sort(found.begin(), found.end());
    std::vector<std::string> boxes;
    for (auto& [at, bytes] : found)
        boxes.push_back(std::move(bytes));
    return boxes;
}

}  // namespace support
