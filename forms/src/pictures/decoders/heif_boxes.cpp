/*
 * Walks the boxes of a HEIF file by hand to tell the coding of its primary item, the largest size
 * claimed, the chroma of its coded images, and the tiles and turns of a grid. Each question put to
 * a file starts afresh: metaBytes hops over the top-level boxes to the meta box and loads it, then
 * eachChild and boxAt walk that buffer. Item data is reached through itemLocations and itemHead,
 * from the buffer or from the file again. Nothing is kept between calls. A malformed box ends its
 * walk quietly, so the caller gets an empty, unknown or partial answer, not an error.
 */
#include "pictures/decoders/heif_boxes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "pictures/buffered_file.h"

namespace forms {

namespace {

// The meta box is read into memory to be walked; one larger than this is
// left to the library, whose own limits hold it.
constexpr std::uint64_t maxMetaRead = 1 << 20;

// Positions are in the space of the walk that found the box: file offsets in metaBytes, indexes
// into the loaded meta buffer elsewhere. boxAt gives only boxes with body <= end, so end - body
// cannot wrap.
struct Box {
    std::string type;
    std::uint64_t body = 0;  // where its contents start
    std::uint64_t end = 0;   // one past its last byte
};

std::uint16_t bigEndian16(const unsigned char* p) { return std::uint16_t(p[0] << 8 | p[1]); }

// The box whose header is the `available` bytes at `p`, found at `at` in a
// space that ends at `limit`: its size must fit there.
std::optional<Box> boxAt(const unsigned char* p, std::uint64_t available, std::uint64_t at, std::uint64_t limit)
{
    // The second test also keeps limit - at, used below, from wrapping.
    if (available < 8 || limit < at + 8)
        return std::nullopt;
    std::uint64_t size = bigEndian32(p);
    Box box{std::string(reinterpret_cast<const char*>(p + 4), 4), at + 8, 0};
    // A size of 1 says that a 64-bit size follows the type, so the header is 16 bytes and the
    // contents start later.
    if (size == 1) {
        if (available < 16)
            return std::nullopt;
        size = std::uint64_t(bigEndian32(p + 8)) << 32 | bigEndian32(p + 12);
        box.body = at + 16;
    } else if (size == 0) {
        // A size of 0 means the box runs to the end of what holds it.
        size = limit - at;
    }
    // The size counts the header too, so 4 with an 8-byte header is refused. This also makes each
    // walk advance by at least 8 bytes and so come to an end. Comparing with limit - at, not at +
    // size with limit, keeps a huge 64-bit size from wrapping round.
    if (size < box.body - at || size > limit - at)
        return std::nullopt;
    box.end = at + size;
    return box;
}

// Each child of the box whose contents are bytes[from, to), until `visit` says stop.
template <typename Visit>
void eachChild(const unsigned char* bytes, std::uint64_t from, std::uint64_t to, Visit visit)
{
    // A child is held to `to`, so it cannot reach past its parent. Where one is malformed the walk
    // ends, but what `visit` took from earlier children stands. An empty meta buffer gives no
    // rounds, so its pointer is not followed.
    for (std::uint64_t at = from; at < to;) {
        const std::optional<Box> child = boxAt(bytes + at, to - at, at, to);
        if (!child || !visit(*child))
            return;
        at = child->end;
    }
}

// The meta box's bytes, from its first child on (past its version and
// flags); `start`, where given, is told where in the file they start.
std::vector<unsigned char> metaBytes(int fd, std::uint64_t fileSize, std::uint64_t* start = nullptr)
{
    // Room for the longer header; near the end of the file fewer bytes may come, and boxAt is told
    // how many did.
    unsigned char header[16];
    for (std::uint64_t at = 0; at < fileSize;) {
        const std::size_t got = readAt(fd, header, sizeof header, at);
        const std::optional<Box> box = boxAt(header, got, at, fileSize);
        if (!box)
            return {};
        if (box->type == "meta") {
            // The first 4 bytes of the contents are the version and flags, which the returned
            // buffer leaves out; a shorter box would make length - 4 wrap.
            const std::uint64_t length = box->end - box->body;
            if (length < 4 || length > maxMetaRead)
                return {};
            std::vector<unsigned char> bytes(length - 4);
            if (readAt(fd, bytes.data(), bytes.size(), box->body + 4) != bytes.size())
                return {};
            // Index i of the returned buffer is the file's byte *start + i; heifPrimaryGrid needs
            // this to give file positions.
            if (start)
                *start = box->body + 4;
            return bytes;
        }
        // The contents of other boxes are not read, so large image data before the meta box costs
        // one header read.
        at = box->end;
    }
    return {};
}


// Where an item's data starts, from the item locations: its first extent.
struct Location {
    std::uint32_t item = 0;
    int method = 0;  // 0 in the file, 1 in the meta box's idat
    // Counted from the start of the file for method 0, from the start of the idat's contents for
    // method 1.
    std::uint64_t offset = 0;
};

// Reads an iloc box entry by entry. The field sizes vary with the version and the header, so each
// entry must be stepped over exactly to find the next. A cut entry ends the list, and those before
// it are kept.
std::vector<Location> itemLocations(const unsigned char* bytes, const Box& locations)
{
    std::vector<Location> found;
    const unsigned char* p = bytes + locations.body;
    const unsigned char* end = bytes + locations.end;
    // `number` checks nothing itself: every read or step of p must be covered by a `need` before
    // it, which also keeps end - p from going negative.
    const auto need = [&](std::uint64_t n) { return std::uint64_t(end - p) >= n; };
    // A size of 0 takes no bytes and gives 0, which is how an absent base or offset reads.
    const auto number = [&](int size) {
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v = v << 8 | *p++;
        return v;
    };
    // Four bytes of version and flags, two of field sizes, and at least two of item count.
    if (!need(8))
        return found;
    const int version = p[0];
    p += 4;
    // Each half byte is a field's size in bytes: 0x44 then 0x40 means offsets, lengths and bases
    // of 4 bytes and no index. The last half byte counts as the index size only from version 1 on.
    const int offsetSize = p[0] >> 4, lengthSize = p[0] & 15, baseSize = p[1] >> 4,
              indexSize = version >= 1 ? p[1] & 15 : 0;
    p += 2;
    const int idSize = version >= 2 ? 4 : 2;
    if (!need(idSize))
        return found;
    const std::uint64_t count = number(idSize);
    // The count is the file's word alone; as each entry takes bytes, `need` ends the loop long
    // before a false count does.
    for (std::uint64_t i = 0; i < count; ++i) {
        // The entry's part before its extents: in version 1 with a 4-byte base, 2 + 2 + 2 + 4 + 2
        // = 12 bytes.
        if (!need(idSize + (version >= 1 ? 2 : 0) + 2 + baseSize + 2))
            break;
        const auto item = std::uint32_t(number(idSize));
        const int method = version >= 1 ? int(number(2) & 15) : 0;
        p += 2;  // the data reference
        const std::uint64_t base = number(baseSize);
        const std::uint64_t extents = number(2);
        // One check covers all the extents read below. At most 65535 extents of 45 bytes each, the
        // product cannot overflow.
        if (!need(extents * std::uint64_t(indexSize + offsetSize + lengthSize)))
            break;
        std::uint64_t offset = 0;
        // Only the first extent's place is kept, as callers want an item's first bytes, but the
        // others must be passed over to reach the next item.
        for (std::uint64_t e = 0; e < extents; ++e) {
            p += indexSize;
            const std::uint64_t at = number(offsetSize);
            number(lengthSize);
            if (e == 0)
                offset = base + at;
        }
        if (extents > 0)
            found.push_back({item, method, offset});
    }
    return found;
}

// The first bytes of an item's data, at most `size` of them; how many were read.
std::size_t itemHead(int fd, const unsigned char* bytes, const std::optional<Box>& data, const Location& location,
                     unsigned char* head, std::size_t size)
{
    // For idat data the offset is compared with the box's length before it is subtracted, and the
    // copy is cut at the box's end. A missing idat, an offset past it or another method gives 0
    // bytes, which callers take as too short to use.
    if (location.method == 1 && data && location.offset < data->end - data->body) {
        const std::size_t got = std::size_t(std::min<std::uint64_t>(size, data->end - data->body - location.offset));
        std::copy(bytes + data->body + location.offset, bytes + data->body + location.offset + got, head);
        return got;
    }
    return location.method == 0 ? readAt(fd, head, size, location.offset) : 0;
}

}  // namespace

namespace {

// The primary item's own type (`wantOwn`), or its coding's.
std::string primaryType(int fd, std::uint64_t fileSize, bool wantOwn)
{
    // One pass finds the boxes, a second goes through the item list, so it does not matter whether
    // pitm comes before or after iinf.
    const std::vector<unsigned char> meta = metaBytes(fd, fileSize);
    const unsigned char* bytes = meta.data();
    std::optional<std::uint32_t> primary;
    std::optional<Box> itemInfo;
    eachChild(bytes, 0, meta.size(), [&](const Box& box) {
        const std::uint64_t length = box.end - box.body;
        // Version 0 holds a 16-bit item number after the 4 bytes of version and flags, later
        // versions a 32-bit one. A later version too short for that gives item 0.
        if (box.type == "pitm" && length >= 6)
            primary = bytes[box.body] == 0 ? bigEndian16(bytes + box.body + 4)
                      : length >= 8         ? bigEndian32(bytes + box.body + 4)
                                            : 0;
        if (box.type == "iinf")
            itemInfo = box;
        return true;
    });
    // An item list too short for its version, flags and count lists nothing.
    if (!primary || !itemInfo || itemInfo->end - itemInfo->body < 6)
        return {};
    // Past the version, the flags and the count, which the walk does not
    // need: it stops at the box's end.
    const std::uint64_t first = itemInfo->body + (bytes[itemInfo->body] == 0 ? 6 : 8);
    std::string own, firstCoded;
    const auto derived = [](const std::string& type) {
        return type == "grid" || type == "iden" || type == "iovl";
    };
    // These items carry no image, and listed before the tiles they would be taken for the
    // picture's coding.
    const auto metadata = [](const std::string& type) { return type == "Exif" || type == "mime" || type == "uri "; };
    // A box of 6 bytes with a version other than 0 would start its entries at 8, past its own end.
    if (first <= itemInfo->end)
        eachChild(bytes, first, itemInfo->end, [&](const Box& entry) {
            // Version and flags 4, item number 2, protection index 2, type 4: 12 bytes with the
            // type at 8. From version 3 the number takes 4, which makes 14 with the type at 10.
            if (entry.type != "infe" || entry.end - entry.body < 12)
                return true;
            const unsigned char* p = bytes + entry.body;
            const int version = p[0];
            // Entries before version 2 have no four-character type at this place.
            if (version < 2)
                return true;
            const bool wide = version >= 3;
            if (entry.end - entry.body < (wide ? 14u : 12u))
                return true;
            const std::uint32_t id = wide ? bigEndian32(p + 4) : bigEndian16(p + 4);
            const std::string type(reinterpret_cast<const char*>(p + (wide ? 10 : 8)), 4);
            // The primary item is told apart by number, so its entry may come before or after
            // those of its tiles.
            if (id == *primary)
                own = type;
            else if (firstCoded.empty() && !derived(type) && !metadata(type))
                firstCoded = type;
            return true;
        });
    // A "grid" with "hvc1" tiles gives "grid" or, for its coding, "hvc1". Where the primary item
    // is not listed the answer is empty, even if a coded item was found.
    return wantOwn ? own : derived(own) ? firstCoded : own;
}

}  // namespace

// Takes the ispe sizes of all listed properties, whichever item they belong to, then the canvas
// sizes written in the data of grids and overlays, and keeps the largest.
ItemClaim heifLargestClaim(int fd, std::uint64_t fileSize)
{
    const std::vector<unsigned char> meta = metaBytes(fd, fileSize);
    const unsigned char* bytes = meta.data();
    ItemClaim largest;
    const auto claim = [&](std::uint64_t width, std::uint64_t height) {
        // Two 32-bit sides multiply within 64 bits. A first claim is taken even if it has no
        // pixels, and any later one replaces it: 512 x 512, then 8064 x 6048, leaves the second.
        if (width * height > largest.pixels() || largest.pixels() == 0)
            largest = {width, height};
    };
    std::optional<Box> itemInfo, locations, data;
    eachChild(bytes, 0, meta.size(), [&](const Box& box) {
        if (box.type == "iinf")
            itemInfo = box;
        else if (box.type == "iloc")
            locations = box;
        else if (box.type == "idat")
            data = box;
        else if (box.type == "iprp")
            eachChild(bytes, box.body, box.end, [&](const Box& properties) {
                if (properties.type == "ipco")
                    eachChild(bytes, properties.body, properties.end, [&](const Box& property) {
                        if (property.type == "ispe" && property.end - property.body >= 12)
                            claim(bigEndian32(bytes + property.body + 4), bigEndian32(bytes + property.body + 8));
                        return true;
                    });
                return true;
            });
        return true;
    });
    // Without the item list or the locations no canvas can be found, but the ispe claims still
    // count.
    if (!itemInfo || !locations || itemInfo->end - itemInfo->body < 6)
        return largest;

    // The items whose data holds a canvas size: grids and overlays.
    std::vector<std::pair<std::uint32_t, bool>> canvases;  // the item, whether an overlay
    const std::uint64_t first = itemInfo->body + (bytes[itemInfo->body] == 0 ? 6 : 8);
    if (first <= itemInfo->end)
        eachChild(bytes, first, itemInfo->end, [&](const Box& entry) {
            const unsigned char* p = bytes + entry.body;
            // The length is tested before p[0] is read; the order matters for an entry with no
            // contents.
            if (entry.type != "infe" || entry.end - entry.body < 12 || p[0] < 2)
                return true;
            const bool wide = p[0] >= 3;
            if (wide && entry.end - entry.body < 14)
                return true;
            const std::string type(reinterpret_cast<const char*>(p + (wide ? 10 : 8)), 4);
            if (type == "grid" || type == "iovl")
                canvases.emplace_back(wide ? bigEndian32(p + 4) : bigEndian16(p + 4), type == "iovl");
            return true;
        });
    if (canvases.empty())
        return largest;

    // Goes by location, not by canvas, so an item located twice has both places read.
    for (const Location& location : itemLocations(bytes, *locations)) {
        const auto canvas = std::find_if(canvases.begin(), canvases.end(),
                                         [&](const auto& c) { return c.first == location.item; });
        if (canvas == canvases.end())
            continue;
        // Version, flags, (an overlay's fill colour,) then the sides in 16 or 32 bits.
        unsigned char head[20] = {};
        // A grid has version, flags, rows and columns before its sides; an overlay has version,
        // flags and four 16-bit fill values. The longest case, an overlay with 32-bit sides, takes
        // 10 + 8 = 18 bytes and fits in `head`.
        const std::size_t skip = canvas->second ? 2 + 8 : 4;
        const std::size_t got = itemHead(fd, bytes, data, location, head, sizeof head);
        const bool wideSides = got >= 2 && (head[1] & 1);
        if (got < skip + (wideSides ? 8 : 4))
            continue;
        if (wideSides)
            claim(bigEndian32(head + skip), bigEndian32(head + skip + 4));
        else
            claim(bigEndian16(head + skip), bigEndian16(head + skip + 2));
    }
    return largest;
}

std::string heifPrimaryCoding(int fd, std::uint64_t fileSize) { return primaryType(fd, fileSize, false); }

// Where the primary item's type cannot be found it counts as not derived.
bool heifPrimaryIsDerived(int fd, std::uint64_t fileSize)
{
    const std::string own = primaryType(fd, fileSize, true);
    return own == "grid" || own == "iden" || own == "iovl";
}

// Looks at every coding configuration among the properties, not only the primary item's. A
// monochrome alpha plane beside a 4:2:0 picture therefore gives Unknown, and the decoder then goes
// through libheif's RGBA conversion.
CodedChroma heifCodedChroma(int fd, std::uint64_t fileSize)
{
    const std::vector<unsigned char> meta = metaBytes(fd, fileSize);
    const unsigned char* bytes = meta.data();
    std::optional<CodedChroma> found;
    bool agree = true;
    const auto saw = [&](CodedChroma chroma) {
        // `agree` never turns true again, so 4:2:0, 4:4:4, 4:4:4 stays a disagreement although the
        // last two match.
        agree = agree && (!found || *found == chroma);
        found = chroma;
    };
    eachChild(bytes, 0, meta.size(), [&](const Box& box) {
        if (box.type != "iprp")
            return true;
        eachChild(bytes, box.body, box.end, [&](const Box& properties) {
            if (properties.type != "ipco")
                return true;
            eachChild(bytes, properties.body, properties.end, [&](const Box& property) {
                const unsigned char* p = bytes + property.body;
                const std::uint64_t length = property.end - property.body;
                // The chroma format is in the low two bits of byte 16, hence at least 17 bytes;
                // the mask keeps the index within the table of four.
                if (property.type == "hvcC" && length >= 17) {
                    static const CodedChroma byIdc[] = {CodedChroma::Monochrome, CodedChroma::Chroma420,
                                                        CodedChroma::Chroma422, CodedChroma::Chroma444};
                    saw(byIdc[p[16] & 3]);
                } else if (property.type == "av1C" && length >= 3) {
                    // Monochrome is tested first, as it overrides the two subsampling bits: 0x0c
                    // gives 4:2:0, 0x08 gives 4:2:2, neither bit 4:4:4, and 0x1c monochrome.
                    const bool mono = p[2] & 0x10, x = p[2] & 0x08, y = p[2] & 0x04;
                    saw(mono ? CodedChroma::Monochrome
                        : x && y ? CodedChroma::Chroma420
                        : x      ? CodedChroma::Chroma422
                                 : CodedChroma::Chroma444);
                }
                return true;
            });
            return true;
        });
        return true;
    });
    return found && agree ? *found : CodedChroma::Unknown;
}

// Gives nothing where the grid itself cannot be read, but a grid with `complete` false or
// `transformedOtherwise` true where only its tiles or changes are in doubt. Callers must test both
// before they decode by tiles.
std::optional<HeifGrid> heifPrimaryGrid(int fd, std::uint64_t fileSize)
{
    std::uint64_t metaAt = 0;
    const std::vector<unsigned char> meta = metaBytes(fd, fileSize, &metaAt);
    const unsigned char* bytes = meta.data();
    std::optional<std::uint32_t> primary;
    std::optional<Box> itemInfo, locations, data, references, properties, associations;
    // Of each kind of box the first is kept, apart from pitm, where a later one replaces the
    // earlier.
    eachChild(bytes, 0, meta.size(), [&](const Box& box) {
        const std::uint64_t length = box.end - box.body;
        if (box.type == "pitm" && length >= 6)
            primary = bytes[box.body] == 0 ? bigEndian16(bytes + box.body + 4)
                      : length >= 8         ? bigEndian32(bytes + box.body + 4)
                                            : 0;
        else if (box.type == "iinf" && !itemInfo)
            itemInfo = box;
        else if (box.type == "iloc" && !locations)
            locations = box;
        else if (box.type == "idat" && !data)
            data = box;
        else if (box.type == "iref" && !references)
            references = box;
        else if (box.type == "iprp")
            eachChild(bytes, box.body, box.end, [&](const Box& child) {
                if (child.type == "ipco" && !properties)
                    properties = child;
                else if (child.type == "ipma" && !associations)
                    associations = child;
                return true;
            });
        return true;
    });
    // The references are walked from 4 bytes into their box, past the version and flags, so those
    // must be there.
    if (!primary || !itemInfo || !locations || !references || itemInfo->end - itemInfo->body < 6
        || references->end - references->body < 4)
        return std::nullopt;

    // Each item's type, and where its hidden flag is.
    struct Entry {
        std::string type;
        std::uint64_t flagAt;
    };
    std::map<std::uint32_t, Entry> items;
    const std::uint64_t first = itemInfo->body + (bytes[itemInfo->body] == 0 ? 6 : 8);
    if (first <= itemInfo->end)
        eachChild(bytes, first, itemInfo->end, [&](const Box& entry) {
            const unsigned char* p = bytes + entry.body;
            if (entry.type != "infe" || entry.end - entry.body < 12 || p[0] < 2)
                return true;
            const bool wide = p[0] >= 3;
            if (wide && entry.end - entry.body < 14)
                return true;
            const std::uint32_t id = wide ? bigEndian32(p + 4) : bigEndian16(p + 4);
            // The flag byte is the last of the entry's version and flags, given as a place in the
            // file because the decoder clears its lowest bit while libheif reads. For an item
            // listed twice the first entry stands.
            items.emplace(id, Entry{std::string(reinterpret_cast<const char*>(p + (wide ? 10 : 8)), 4),
                                    metaAt + entry.body + 3});
            return true;
        });
    const auto primaryEntry = items.find(*primary);
    if (primaryEntry == items.end() || primaryEntry->second.type != "grid")
        return std::nullopt;

    HeifGrid grid;
    // The tiles: the grid's first dimg reference, in its order.
    const bool wideReferences = bytes[references->body] != 0;
    const int idSize = wideReferences ? 4 : 2;
    const auto id = [&](const unsigned char* p) { return wideReferences ? bigEndian32(p) : bigEndian16(p); };
    bool referenced = false;
    eachChild(bytes, references->body + 4, references->end, [&](const Box& reference) {
        const unsigned char* p = bytes + reference.body;
        const std::uint64_t length = reference.end - reference.body;
        if (reference.type != "dimg" || length < std::uint64_t(idSize + 2) || id(p) != *primary)
            return true;
        const std::uint64_t count = bigEndian16(p + idSize);
        // Two-byte numbers and 48 tiles need 2 + 2 + 96 = 100 bytes. A shorter reference stops the
        // walk with `referenced` still false, so no grid is given.
        if (length < idSize + 2 + count * idSize)
            return false;
        for (std::uint64_t i = 0; i < count; ++i)
            grid.tiles.push_back(id(p + idSize + 2 + i * idSize));
        referenced = true;
        return false;
    });
    if (!referenced)
        return std::nullopt;

    // Its rows, columns and canvas, from its data.
    unsigned char head[12] = {};
    std::size_t got = 0;
    // Only the item's first location is tried.
    for (const Location& location : itemLocations(bytes, *locations))
        if (location.item == *primary) {
            got = itemHead(fd, bytes, data, location, head, sizeof head);
            break;
        }
    const bool wideSides = got >= 2 && (head[1] & 1);
    // Version, flags, rows and columns, then two sides of 2 or 4 bytes: 8 or 12 in all. Versions
    // other than 0 are not read.
    if (got < std::size_t(wideSides ? 12 : 8) || head[0] != 0)
        return std::nullopt;
    // Stored as one less than the number: 5 means six rows, and 0 means one.
    grid.rows = head[2] + 1u;
    grid.columns = head[3] + 1u;
    grid.width = wideSides ? bigEndian32(head + 4) : bigEndian16(head + 4);
    grid.height = wideSides ? bigEndian32(head + 8) : bigEndian16(head + 6);

    grid.complete = grid.tiles.size() == std::size_t(grid.rows) * grid.columns;
    // A grid may use one item in several places; its flag is listed once. The sorting also serves
    // the binary search below.
    std::vector<std::uint32_t> distinct = grid.tiles;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::uint32_t tile : distinct) {
        const auto entry = items.find(tile);
        // Tiles of the codings read; any other grid is libheif's to refuse.
        if (entry == items.end() || (entry->second.type != "hvc1" && entry->second.type != "av01")) {
            grid.complete = false;
            continue;
        }
        grid.hiddenFlags.push_back(entry->second.flagAt);
    }

    // The grid's turns and mirrors, and whether anything else changes its
    // pixels or a tile's.
    std::vector<Box> listed;
    // Every property is listed, even those of no use here, because the associations name them by
    // their position.
    if (properties)
        eachChild(bytes, properties->body, properties->end, [&](const Box& property) {
            listed.push_back(property);
            return true;
        });
    if (associations && associations->end - associations->body >= 8) {
        const unsigned char* p = bytes + associations->body;
        const unsigned char* end = bytes + associations->end;
        // The version sets the width of the item numbers, the lowest flag bit that of the property
        // indices.
        const bool wideItems = p[0] >= 1, wideIndices = p[3] & 1;
        const std::uint64_t count = bigEndian32(p + 4);
        p += 8;
        for (std::uint64_t i = 0; i < count && end - p >= (wideItems ? 5 : 3); ++i) {
            const std::uint32_t item = wideItems ? bigEndian32(p) : bigEndian16(p);
            p += wideItems ? 4 : 2;
            const int associated = *p++;
            // Checked for the whole entry at once, so the loop below can read its indices freely.
            if (end - p < associated * (wideIndices ? 2 : 1))
                break;
            const bool ofGrid = item == *primary;
            const bool ofTile = std::binary_search(distinct.begin(), distinct.end(), item);
            for (int a = 0; a < associated; ++a) {
                // The top bit is a mark beside the index, not part of it: 0x83 is property 3, at
                // listed[2]. The index is passed over before anything is skipped, so the next one
                // is read from its right place.
                const unsigned index = wideIndices ? bigEndian16(p) & 0x7fffu : *p & 0x7fu;
                p += wideIndices ? 2 : 1;
                // Index 0 names no property, and the rest count from 1.
                if (!(ofGrid || ofTile) || index == 0 || index > listed.size())
                    continue;
                const Box& property = listed[index - 1];
                const bool turn = property.type == "irot" || property.type == "imir";
                // A turn with no contents is caught here, before the branches below read its first
                // byte. The order of `turns` is that of the associations, and it matters: a mirror
                // then a quarter turn is not the same as the reverse.
                if (property.type == "clap" || (turn && ofTile) || (turn && property.end == property.body))
                    grid.transformedOtherwise = true;
                else if (property.type == "irot")
                    grid.turns.push_back({false, bytes[property.body] & 3, 0});
                else if (property.type == "imir")
                    grid.turns.push_back({true, 0, bytes[property.body] & 1});
            }
        }
    }
    return grid;
}

std::string heifCodingName(const std::string& itemType)
{
    static const std::pair<const char*, const char*> names[] = {
        {"hvc1", "HEVC"}, {"av01", "AV1"},  {"j2k1", "JPEG 2000"}, {"jpeg", "JPEG"},
        {"vvc1", "VVC"},  {"evc1", "EVC"},  {"unci", "uncompressed"}, {"avc1", "H.264"},
    };
    // Compares characters, not pointers, since itemType is a std::string.
    for (const auto& [type, name] : names)
        if (itemType == type)
            return name;
    return itemType;
}

}  // namespace forms
