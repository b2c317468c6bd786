// The size rule: the bounds on what a picture file claims before it is
// decoded, decided here alone. Its size is held to a bound on a side and on
// the pixel count, and to what the file's bytes can hold; a picture decoded
// whole, to a bound on memory. Each failure is the runtime error; nothing
// is allocated before these pass.
#pragma once

#include <cstdint>
#include <string>

namespace forms {

class Decoder;

// Everything a decoder claims of its picture once its header is read (its
// size as shown, and what decoding it whole holds where it must be),
// judged against the file of `fileSize` bytes it came from.
void checkClaims(const Decoder& decoder, std::uint64_t fileSize, const std::string& description);

// What decoding `decoder`'s picture whole holds, judged against the bound
// of pictures decoded whole: checkClaims does so for a decoder that cannot
// reduce while reading, and a decoder that finds only later that it must
// decode whole after all asks it then.
void checkDecodedWhole(const Decoder& decoder, const std::string& description);

// A size a file claims (a canvas, a part of the picture), judged as the
// picture's own is: within the bounds, and no more than the file can hold.
void checkClaimedSize(std::int64_t width, std::int64_t height, std::uint64_t fileSize,
                      const std::string& description);

// A size within the bounds on a side and on the pixel count alone: for a
// header judged before the file's length is (its data may be missing), or
// a picture its decoder told only once decoded.
void checkSize(std::int64_t width, std::int64_t height, const std::string& description);

// The most pixels any decoder may get out of a file of `fileSize` bytes.
std::int64_t mostPixelsHeld(std::uint64_t fileSize);

// No picture is decoded whole that holds more than 256 MiB while it is:
// a decoder that cannot reduce while reading builds the whole picture first.
extern const std::uint64_t maxBytesDecodedWhole;

// "the file ends before its pixel data (<file size> of <needed> bytes)".
std::string endsBeforePixels(std::uint64_t fileSize, std::uint64_t needed);

}  // namespace forms
