#include "pictures/png_unfilter.h"

#include <cstdint>
#include <cstring>

namespace forms {

namespace {

// A pixel's channels as 16-bit lanes in one register, in the compiler's own
// vectors, which GCC and Clang turn into SSE2 on x86 and NEON on arm64 alike.
// Comparisons give a lane of all ones or zeros, and selections are masks,
// so nothing branches on the data. 4 bytes are read, of which a 3-byte
// pixel leaves one unused.
typedef std::int16_t Lanes __attribute__((vector_size(8)));
typedef unsigned char PixelBytes __attribute__((vector_size(4)));

inline Lanes loadPixel(const unsigned char* p)
{
    return Lanes{p[0], p[1], p[2], p[3]};
}

inline Lanes select(Lanes mask, Lanes ifSet, Lanes otherwise)
{
    return (mask & ifSet) | (~mask & otherwise);
}

// As conditionals, not masks: so the compiler sees a maximum and a minimum,
// one instruction each.
inline Lanes largest(Lanes x, Lanes y)
{
    return x > y ? x : y;
}

inline Lanes smallest(Lanes x, Lanes y)
{
    return x < y ? x : y;
}

// Paeth: each channel predicted by whichever of a (left), b (above) and c
// (above left) is closest to a + b - c, ties going to a, then b. Each
// pixel needs the one before it, so the time is the length of that chain:
// what depends on b and c alone is worked out beside it, and the distances
// to a + b - c are taken as |b - c|, max(a, c) - min(a, c) and
// |a + (b - 2c)|. Plain code a channel at a time takes four to five times
// as long on a noisy picture: the compiler cannot put a pixel's channels
// side by side itself and branches on the comparisons.
template <int N>
void unfilterPaeth(const unsigned char* __restrict in, const unsigned char* __restrict above,
                   unsigned char* __restrict out, std::size_t bytes)
{
    Lanes a = {}, c = {};
    for (std::size_t i = 0; i < bytes; i += N) {
        const Lanes b = loadPixel(above + i), d = loadPixel(in + i);
        const Lanes bc = b - c;
        const Lanes pa = largest(bc, -bc);
        const Lanes k = bc - c;  // b - 2c
        const Lanes pb = largest(a, c) - smallest(a, c);
        const Lanes pc = largest(a + k, -k - a);
        const Lanes p = select(pa > smallest(pb, pc), select(pb > pc, c, b), a);
        a = (p + d) & 0xff;  // PNG's sums wrap at a byte
        const PixelBytes pixel = __builtin_convertvector(a, PixelBytes);  // one pack, not four stores
        std::memcpy(out + i, &pixel, sizeof pixel);
        c = b;
    }
}

template <int N>
void unfilter(unsigned filter, const unsigned char* __restrict in, const unsigned char* __restrict above,
              unsigned char* __restrict out, std::size_t bytes)
{
    switch (filter) {
    case 0:  // None
        std::memcpy(out, in, bytes);
        break;
    case 1:  // Sub
        std::memcpy(out, in, N);
        for (std::size_t i = N; i < bytes; ++i)
            out[i] = (unsigned char)(in[i] + out[i - N]);
        break;
    case 2:  // Up
        for (std::size_t i = 0; i < bytes; ++i)
            out[i] = (unsigned char)(in[i] + above[i]);
        break;
    case 3:  // Average
        for (std::size_t i = 0; i < N; ++i)
            out[i] = (unsigned char)(in[i] + (above[i] >> 1));
        for (std::size_t i = N; i < bytes; ++i)
            out[i] = (unsigned char)(in[i] + ((out[i - N] + above[i]) >> 1));
        break;
    case 4:
        unfilterPaeth<N>(in, above, out, bytes);
        break;
    }
}

}  // namespace

bool unfilterPngRow(unsigned filter, const unsigned char* in, const unsigned char* above, unsigned char* out,
                    std::size_t bytes, int bytesPerPixel)
{
    if (filter > 4)
        return false;
    if (bytesPerPixel == 3)
        unfilter<3>(filter, in, above, out, bytes);
    else
        unfilter<4>(filter, in, above, out, bytes);
    return true;
}

}  // namespace forms
