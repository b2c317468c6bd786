// Large images live in memory of their own, in huge pages: to Qt and to
// every drawing they must be images like any other, freed once, when the
// last copy goes.
#include <gtest/gtest.h>

#include <QPainter>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>

#include "pictures/huge_page_image.h"

using namespace forms;

namespace {

std::uint32_t pattern(int x, int y)
{
    return 0xff000000u | ((std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u) & 0xffffffu);
}

void fill(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = pattern(x, y);
    }
}

bool holdsPattern(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != pattern(x, y))
                return false;
    }
    return true;
}

bool onHugePageBoundary(const QImage& image)
{
    return reinterpret_cast<std::uintptr_t>(image.constBits()) % (std::uintptr_t(2) << 20) == 0;
}

}  // namespace

TEST(NewImage, IsAnImageLikeAnyOtherAtEverySize)
{
    struct Case {
        QSize size;
        bool ownPages;  // 2 MiB pages of its own: at least 1 MiB, filling three quarters of them
    };
    const Case cases[] = {
        {{1, 1}, false},
        {{300, 200}, false},
        {{512, 511}, false},    // just under 1 MiB
        {{761, 521}, true},     // the surfaces: 1.51 MiB in one page of 2 MiB
        {{700, 521}, false},    // 1.39 MiB would leave a third of its page empty
        {{1023, 1025}, true},   // odd sizes: rows are whole pixels, nothing padded
        {{3000, 3000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 x %2").arg(c.size.width()).arg(c.size.height()).toStdString());
        QImage image = newImage(c.size, QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.bytesPerLine(), qsizetype(c.size.width()) * 4);
        EXPECT_EQ(onHugePageBoundary(image), c.ownPages);
        fill(image);

        // A copy is shared until written to; written to, the original stays.
        QImage copy = image;
        copy.setPixel(0, 0, 0xff123456u);
        EXPECT_TRUE(holdsPattern(image));
        EXPECT_EQ(copy.pixel(0, 0), 0xff123456u);

        // Kept pixels outlive the image they came from.
        QImage kept = image;
        image = QImage();
        EXPECT_TRUE(holdsPattern(kept));

        // Converted in place and painted on, as pictures and surfaces are.
        QImage converted = std::move(kept).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(holdsPattern(converted));
        {
            QPainter painter(&converted);
            painter.fillRect(QRect(0, 0, 1, 1), QColor(1, 2, 3));
        }
        EXPECT_EQ(converted.pixel(0, 0), qRgb(1, 2, 3));
    }
}

TEST(NewImage, OtherDepthsKeepQtsRowLayout)
{
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_Mono}) {
        const QSize size(1001, 1500);
        const QImage ours = newImage(size, format);
        const QImage qts(size, format);
        ASSERT_FALSE(ours.isNull());
        EXPECT_EQ(ours.bytesPerLine(), qts.bytesPerLine()) << format;
        EXPECT_EQ(ours.sizeInBytes(), qts.sizeInBytes()) << format;
    }
}

// Pixels that do not fit are a null image, which the callers report as
// running out of memory, not a crash.
TEST(NewImage, IsNullWhenThePixelsDoNotFit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 1ull << 30;
            setrlimit(RLIMIT_AS, &limit);
            const QImage image = newImage(QSize(20000, 20000), QImage::Format_RGB32);  // 1.5 GiB
            std::exit(image.isNull() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
