// HEIC files made as phones make large photos: the picture cut into tiles,
// each coded by libheif's HEVC encoder as an image of its own, and a grid
// of them the primary image, its boxes written here (Debian 12's libheif
// writes a grid only around a picture too small for its encoder).
#pragma once

#include <QImage>
#include <QSize>

#include <string>
#include <vector>

namespace support {

// `picture` in tiles of `tile` pixels (the last row and column running
// past its sides), coded at `quality`; `gridProperties`, whole boxes (an
// irot, an imir), are associated with the grid, in their order, besides
// its size. Empty where libheif could not code a tile.
std::string heifGrid(const QImage& picture, QSize tile, int quality,
                     const std::vector<std::string>& gridProperties = {});

// The whole boxes of `heif` whose type is one of `types`, in the order they
// stand in the file (the turns libheif's encoder wrote, say).
std::vector<std::string> heifBoxesOf(const std::string& heif, const std::vector<std::string>& types);

}  // namespace support
