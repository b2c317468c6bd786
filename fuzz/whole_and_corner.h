// A picture file loaded by the runtime on arbitrary bytes, whole and as a
// corner, for formats told by content alone: whatever the bytes, no memory
// error, no hang, the runtime error or a picture, and the corner the whole
// picture's corner where it is kept whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/picture_data.h"
#include "pictures/picture_load.h"
#include "scratch.h"

namespace fuzz {

// Whether `path` decodes to `whole` again, a few times over. libde265
// leaves what a broken HEVC stream does not say as its memory held it
// (libheif's own heif-convert gives different pixels from one run to the
// next on such a file): a corner that differs is the runtime's fault only
// where the whole picture is the same each time.
inline bool decodesAlike(const std::string& path, const QImage& whole)
{
    for (int i = 0; i < 4; ++i)
        if (forms::LoadPicture(path).data()->image() != whole)
            return false;
    return true;
}

inline int loadWholeAndCorner(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    using namespace forms;
    writeFile(name, data, size);
    const std::string path = "x:\\" + name;
    QImage whole;
    bool keptReduced = false;
    try {
        const Picture picture = LoadPicture(path);
        whole = picture.data()->image();
        keptReduced = picture.data()->keepsReduced();
    } catch (const RuntimeError&) {
        return 0;
    }
    try {
        const QSize corner(std::max(1, whole.width() / 2), std::max(1, whole.height() / 2));
        const Picture top = loadPictureCorner(path, corner);
        if (!keptReduced && top.data()->image() != whole.copy(QRect(QPoint(0, 0), corner))
            && decodesAlike(path, whole))
            std::abort();
    } catch (const RuntimeError& e) {
        // The same file read whole a moment ago: only memory may run out now.
        if (e.code() != ErrorCode::OutOfMemory)
            std::abort();
    }
    return 0;
}

}  // namespace fuzz
