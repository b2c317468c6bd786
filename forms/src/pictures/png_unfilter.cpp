#include "pictures/png_unfilter.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace forms {

namespace {

// A pixel's channels as 16-bit lanes: 4 bytes are read, of which a 3-byte
// pixel leaves one unused.
inline __m128i loadPixel(const unsigned char* p)
{
    std::int32_t word;
    std::memcpy(&word, p, sizeof word);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128());
}

// Paeth: each channel predicted by whichever of a (left), b (above) and c
// (above left) is closest to a + b - c, ties going to a, then b. Each
// pixel needs the one before it, so the time is the length of that chain:
// what depends on b and c alone is worked out beside it, the distances
// to a + b - c are taken as |b - c|, max(a, c) - min(a, c) and
// |a + (b - 2c)|, and the sum is taken bytewise, which wraps as PNG's sums
// wrap and leaves the high bytes 0 with no masking.
template <int N>
void unfilterPaeth(const unsigned char* __restrict in, const unsigned char* __restrict above,
                   unsigned char* __restrict out, std::size_t bytes)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;
    for (std::size_t i = 0; i < bytes; i += N) {
        const __m128i b = loadPixel(above + i), d = loadPixel(in + i);
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
        const __m128i k = _mm_sub_epi16(bc, c);  // b - 2c
        const __m128i minusK = _mm_sub_epi16(zero, k);
        const __m128i pb = _mm_sub_epi16(_mm_max_epi16(a, c), _mm_min_epi16(a, c));
        const __m128i pc = _mm_max_epi16(_mm_add_epi16(a, k), _mm_sub_epi16(minusK, a));
        const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
        const __m128i useC = _mm_cmpgt_epi16(pb, pc);
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(useC, c), _mm_andnot_si128(useC, b));
        const __m128i p = _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
        a = _mm_add_epi8(p, d);
        const std::int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
        std::memcpy(out + i, &word, sizeof word);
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
