// A picture made a HEIC as a phone stores a large photo: a grid of tiles
// each coded on its own (512 pixels a side unless told), for
// scripts/bench-pictures.
//   make_heif_grid <in.png> <out.heic> [quality] [tile side]
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "heif_grid.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: make_heif_grid <in.png> <out.heic> [quality] [tile side]\n");
        return 2;
    }
    // A 48-megapixel photo is past Qt's default limit on what it reads.
    QImageReader::setAllocationLimit(0);
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "make_heif_grid: cannot read %s\n", argv[1]);
        return 1;
    }
    const int quality = argc >= 4 ? std::atoi(argv[3]) : 90;
    const int side = argc >= 5 ? std::atoi(argv[4]) : 512;
    const std::string grid = support::heifGrid(picture, QSize(side, side), quality);
    std::ofstream out(argv[2], std::ios::binary);
    if (grid.empty() || !out.write(grid.data(), std::streamsize(grid.size())) || !out.flush()) {
        std::fprintf(stderr, "make_heif_grid: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
