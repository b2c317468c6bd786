// A picture file loaded by the runtime on arbitrary bytes, whole and as a
// corner, for formats told by content alone: whatever the bytes, no memory
// error, no hang, the runtime error or a picture, and, where `sameCorner`
// is asked, the corner the whole picture's corner where it is kept whole.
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

enum class Corner { Same, AsTheLibraryLeavesIt };

inline int loadWholeAndCorner(const std::string& name, const std::uint8_t* data, std::size_t size,
                              Corner corner = Corner::Same)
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
        const QSize part(std::max(1, whole.width() / 2), std::max(1, whole.height() / 2));
        const Picture top = loadPictureCorner(path, part);
        if (corner == Corner::Same && !keptReduced && top.data()->image() != whole.copy(QRect(QPoint(0, 0), part)))
            std::abort();
    } catch (const RuntimeError& e) {
        // The same file read whole a moment ago: only memory may run out now.
        if (e.code() != ErrorCode::OutOfMemory)
            std::abort();
    }
    return 0;
}

}  // namespace fuzz
