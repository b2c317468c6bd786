#include "pictures/huge_page_image.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <new>

namespace forms {

namespace {

constexpr std::uint64_t kHugePage = std::uint64_t(2) << 20;

struct Mapping {
    void* start;
    std::size_t length;
};

void unmap(void* info)
{
    const auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

// `length` bytes, a whole number of huge pages, from a huge page's
// boundary (a huge page cannot start anywhere else); null when there is no
// room.
void* mapHugePages(std::size_t length)
{
    const std::size_t reserved = length + kHugePage;
    void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (base + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (start > base)
        ::munmap(raw, start - base);
    if (const std::uintptr_t end = base + reserved; end > start + length)
        ::munmap(reinterpret_cast<void*>(start + length), end - (start + length));
    // Advice only: without huge pages to give, the system gives small ones.
    ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

}  // namespace

QImage newImage(QSize size, QImage::Format format)
{
    const int depth = format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth == 0)
        return QImage(size, format);
    // Rows start on 32-bit boundaries, as in the images Qt makes itself.
    const std::uint64_t bytesPerLine = (std::uint64_t(size.width()) * std::uint64_t(depth) + 31) / 32 * 4;
    const std::uint64_t bytes = bytesPerLine * std::uint64_t(size.height());
    const std::uint64_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (bytes < kHugePage / 2 || bytes * 4 < length * 3
        || length > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2))
        return QImage(size, format);
    auto* mapping = new (std::nothrow) Mapping{nullptr, std::size_t(length)};
    if (!mapping)
        return QImage();
    mapping->start = mapHugePages(mapping->length);
    if (!mapping->start) {
        delete mapping;
        return QImage();
    }
    QImage image(static_cast<uchar*>(mapping->start), size.width(), size.height(), qsizetype(bytesPerLine), format,
                 unmap, mapping);
    if (image.isNull())
        unmap(mapping);
    return image;
}

}  // namespace forms
