// One decoder for each format the runtime reads, behind one interface: a
// decoder reads its file's header once, when it is made, and then the
// pixels in the one way asked for.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

#include "pictures/reduction.h"

namespace forms {

// What a decoder is asked for: the whole picture, only its top-left
// `corner` at full resolution, or the whole reduced while it is read.
struct DecodeRequest {
    QSize corner;         // valid: only this much of the top-left part
    Reduction reduction;  // none: every pixel
};

class Decoder {
public:
    virtual ~Decoder() = default;
    // The picture's size as stored; a photo whose tag turns it is shown
    // with its sides swapped (`turned`), and a request then speaks of the
    // picture as shown.
    virtual QSize size() const = 0;
    virtual bool turned() const { return false; }
    // Whether decode() reduces while reading. The others build the whole
    // picture first and are held to the bound on memory for that.
    virtual bool reducesWhileReading() const = 0;
    // The most bytes decoding the whole picture holds at once: its pixels,
    // the library's own buffers and any conversion copy. The bound of
    // pictures decoded whole is on this figure.
    virtual std::uint64_t bytesDecodedWhole() const = 0;
    // What is read, as a message names it: "PNG", "interlaced PNG", "TIFF".
    virtual std::string kind() const = 0;
    // The pixels asked for, as RGB32 when opaque and premultiplied ARGB32
    // otherwise; a fault in the file is the runtime error in the file's
    // own terms, and so is running out of memory.
    virtual QImage decode(const DecodeRequest& request) = 0;
};

}  // namespace forms
