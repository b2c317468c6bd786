// Pictures' colours shown in sRGB: each profile's conversion must match
// lcms2's own converter (transicc, in floating point) within 2 levels, and
// a picture that is sRGB already, or says nothing, or whose profile is
// broken, must not be touched at all.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <QImage>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colour_reference.h"
#include "pictures/colour/rgb_tables.h"
#include "pictures/colour/to_srgb.h"

using namespace forms;
using namespace forms::colour_reference;

namespace {

// Colours of every kind: primaries, secondaries, grays, dark and light
// ones, and a spread of others.
std::vector<Rgb> testColours(bool gray)
{
    std::vector<Rgb> colours;
    if (gray) {
        // 52 grays from 0 to 255, and white once more below; a duplicate does no harm, as results
        // are compared by index.
        for (int v = 0; v < 256; v += 5)
            colours.push_back({v, v, v});
        colours.push_back({255, 255, 255});
        return colours;
    }
    colours = {{200, 40, 40}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255},
               {255, 0, 255}, {0, 0, 0},   {255, 255, 255}, {128, 128, 128}, {3, 2, 1}, {250, 252, 254}};
    // 5 reds x 5 greens x 4 blues make 100 colours, 112 with the twelve above.
    for (int r = 10; r < 256; r += 61)
        for (int g = 20; g < 256; g += 57)
            for (int b = 5; b < 256; b += 63)
                colours.push_back({r, g, b});
    return colours;
}

QImage imageOf(const std::vector<Rgb>& colours, QImage::Format format, int alpha)
{
    // One row, with colour i at x = i: worst relies on this to find the expected colour of a
    // pixel.
    QImage image(int(colours.size()), 1, format);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const QRgb straight = qRgba(colours[i][0], colours[i][1], colours[i][2], alpha);
        // setPixel stores the 32-bit value as it is given, so premultiplying has to be done here:
        // 200 at alpha 160 is stored as 125.
        image.setPixel(int(i), 0, format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(straight) : straight);
    }
    return image;
}

struct Tagged {
    const char* name;
    QByteArray icc;
    // Picks the gray test colours and a reference input of one number instead of three.
    bool gray = false;
};

std::vector<Tagged> taggedPictures()
{
    // Order and names matter: the large-picture test takes entries 0, 2 and 7 (matrix, table,
    // gray) by position, and the test of RgbTables knows a table profile by a name ending in "as a
    // table".
    return {
        {"Display P3", displayP3()},
        {"Adobe RGB", fileBytes(colord + "AdobeRGB1998.icc")},
        {"Adobe RGB as a table", asTable(fileBytes(colord + "AdobeRGB1998.icc"))},
        {"ProPhoto RGB", fileBytes(colord + "ProPhotoRGB.icc")},
        {"red and green swapped", fileBytes(colord + "SwappedRedAndGreen.icc")},
        {"wide gamut", fileBytes(colord + "WideGamutRGB.icc")},
        {"linear", linearSrgb()},
        {"gray, gamma 1.8", grayProfile(cmsBuildGamma(nullptr, 1.8)), true},
        {"gray, gamma 1.0", grayProfile(cmsBuildGamma(nullptr, 1.0)), true},
    };
}

// The largest difference of a channel from what is expected, and where.
struct Difference {
    int largest = 0;
    // Stays empty when nothing differs; otherwise it holds the pixel's index, its value and the
    // expected one in hex.
    std::string where;
};
// These operators let the test macros compare a Difference with a plain number of levels and still
// print where the worst pixel is.
std::ostream& operator<<(std::ostream& out, const Difference& d) { return out << d.largest << d.where; }
bool operator<=(const Difference& d, int allowed) { return d.largest <= allowed; }
bool operator==(const Difference& d, int allowed) { return d.largest == allowed; }

Difference worst(const QImage& image, const std::vector<Rgb>& expected, int alpha, bool premultiplied)
{
    // Looks at row 0 only, and at as many pixels as there are expected colours; the caller sees to
    // it that the image is wide enough.
    Difference largest;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QRgb want = qRgba(expected[i][0], expected[i][1], expected[i][2], alpha);
        const QRgb w = premultiplied ? qPremultiply(want) : want;
        const QRgb got = image.pixel(int(i), 0);
        // Alpha must come through unchanged: one level off counts as 10, which is beyond the 2
        // levels that colours are allowed.
        const int d = std::max({std::abs(qRed(got) - qRed(w)), std::abs(qGreen(got) - qGreen(w)),
                                std::abs(qBlue(got) - qBlue(w)), std::abs(qAlpha(got) - qAlpha(w)) * 10});
        // Strictly greater, so of several equally bad pixels the first is the one reported.
        if (d > largest.largest)
            largest = {d, " at pixel " + std::to_string(i) + ": " + QString::number(got, 16).toStdString()
                              + " for " + QString::number(w, 16).toStdString()};
    }
    return largest;
}

}  // namespace

TEST(ColourProfiles, EachProfileConvertsAsLcmsOwnConverterDoes)
{
    for (const Tagged& tagged : taggedPictures()) {
        SCOPED_TRACE(tagged.name);
        const std::vector<Rgb> colours = testColours(tagged.gray);
        // Opaque, straight alpha and premultiplied: the colour is the same.
        struct Form {
            QImage::Format format;
            int alpha;
        };
        for (const Form form : {Form{QImage::Format_RGB32, 255}, Form{QImage::Format_ARGB32, 200},
                                Form{QImage::Format_ARGB32_Premultiplied, 255},
                                Form{QImage::Format_ARGB32_Premultiplied, 160}}) {
            SCOPED_TRACE(form.format);
            SCOPED_TRACE(form.alpha);
            const bool premultiplied = form.format == QImage::Format_ARGB32_Premultiplied;
            QImage image = imageOf(colours, form.format, form.alpha);
            // The colours premultiplied pixels hold are coarser than those
            // they were made of: the reference is of those they hold.
            std::vector<Rgb> held;
            for (int x = 0; x < image.width(); ++x) {
                // At alpha 160 a red of 200 is stored as 125 and comes back as 199, so the
                // reference must be asked about 199.
                const QRgb straight = premultiplied ? qUnpremultiply(image.pixel(x, 0)) : image.pixel(x, 0);
                held.push_back({qRed(straight), qGreen(straight), qBlue(straight)});
            }
            const std::vector<Rgb> expected = referenceOf(tagged.icc, held, tagged.gray);
            // Stops here when transicc gave too few colours, as the comparison by index would mean
            // nothing.
            ASSERT_EQ(expected.size(), colours.size());
            convertToSrgb(image, {tagged.icc, {}});
            // The conversion works in place, and whoever holds the picture counts on its format
            // staying the same.
            EXPECT_EQ(image.format(), form.format);
            EXPECT_LE(worst(image, expected, form.alpha, premultiplied), 2);
        }
    }
}

// A picture large enough to be converted in parts (on two cores): every
// row, the first, the middle ones and the last, as lcms2 converts it.
TEST(ColourProfiles, EveryRowOfALargePictureIsConvertedOnce)
{
    for (const Tagged& tagged : {taggedPictures()[0], taggedPictures()[2], taggedPictures()[7]}) {
        SCOPED_TRACE(tagged.name);
        const std::vector<Rgb> colours = testColours(tagged.gray);
        const std::vector<Rgb> expected = referenceOf(tagged.icc, colours, tagged.gray);
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            SCOPED_TRACE(format);
            const QImage row = imageOf(colours, format, 255);
            // Just over 2^20 pixels whatever the row's width: 112 colours give 9362 + 3 rows, or
            // 1,048,880 pixels. The three extra rows keep the total above 2^20 after the division
            // has rounded down.
            QImage image(row.width(), (1 << 20) / row.width() + 3, format);
            // Identical rows need one reference row, so transicc runs once for each profile rather
            // than for each row.
            for (int y = 0; y < image.height(); ++y)
                std::memcpy(image.scanLine(y), row.constScanLine(0), std::size_t(row.bytesPerLine()));
            convertToSrgb(image, {tagged.icc, {}});
            for (int y = 0; y < image.height(); ++y) {
                // A row of its own, because worst reads row 0. Alpha is 255, where premultiplied
                // and straight values are equal, hence the false below.
                const QImage converted = image.copy(0, y, image.width(), 1);
                ASSERT_LE(worst(converted, expected, 255, false), 2) << "row " << y << " of " << image.height();
            }
        }
    }
}

TEST(ColourProfiles, ProPhotoRedAndSwappedChannelsShowAsTheirProfilesSay)
{
    // Fixed numbers, independent of transicc. This red lies outside sRGB, so red is clipped to 255
    // and green to 0. Left unconverted, the pixel would read 200, 40, 40 and fail all three
    // checks.
    QImage image = imageOf({{200, 40, 40}}, QImage::Format_RGB32, 255);
    convertToSrgb(image, {fileBytes(colord + "ProPhotoRGB.icc"), {}});
    const QRgb red = image.pixel(0, 0);
    EXPECT_NEAR(qRed(red), 255, 2);
    EXPECT_NEAR(qGreen(red), 0, 2);
    EXPECT_NEAR(qBlue(red), 49, 2);

    QImage swapped = imageOf({{255, 0, 0}}, QImage::Format_RGB32, 255);
    convertToSrgb(swapped, {fileBytes(colord + "SwappedRedAndGreen.icc"), {}});
    // The profile calls the first channel green, so full red must come out as full green.
    EXPECT_LE(qRed(swapped.pixel(0, 0)), 2);
    EXPECT_GE(qGreen(swapped.pixel(0, 0)), 253);
}

namespace {

// Every level of every channel, against all sorts of others and alphas.
QImage everyPixel(QImage::Format format)
{
    QImage image(256, 64, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 256; ++x) {
            // Red runs through its 256 levels along x. So do green and blue in another order,
            // since 7 and 3 are odd and skip no level modulo 256. At x = 10, y = 2 the pixel is
            // 10, 96, 88 with alpha 74. Row 0 has alpha 0, so in the straight format it also holds
            // colours under full transparency.
            const QRgb straight = qRgba(x, (x * 7 + y * 13) & 255, (y * 29 + x * 3) & 255,
                                        format == QImage::Format_RGB32 ? 255 : (y * 37) & 255);
            image.setPixel(x, y, format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(straight) : straight);
        }
    return image;
}

// Converted, the image must be the very same one: not even detached.
void expectUntouched(const ColourDescription& colours)
{
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage image = everyPixel(format);
        // A deep copy, so that image stays the sole owner of its pixels and before cannot change
        // along with it.
        const QImage before = image.copy();
        // The key changes as soon as writable access to the pixels is taken, even if the same
        // values are written back, which comparing pixels would miss.
        const qint64 key = image.cacheKey();
        convertToSrgb(image, colours);
        EXPECT_EQ(image.cacheKey(), key) << format;
        EXPECT_EQ(image, before) << format;
    }
}

}  // namespace

TEST(ColourProfiles, AnUntaggedOrSrgbPictureIsNotTouched)
{
    struct Case {
        const char* name;
        ColourDescription colours;
    };
    // These take different ways to the same answer: sRGB profiles from three sources, a gray
    // profile whose curve is already sRGB's, and code points. BT.709's points are expected to
    // count as sRGB too, although their transfer number differs.
    const Case cases[] = {
        {"nothing", {}},
        {"colord's sRGB", {fileBytes(colord + "sRGB.icc"), {}}},
        {"ghostscript's sRGB", {fileBytes(ghostscript + "srgb.icc"), {}}},
        {"lcms2's sRGB", {saved(cmsCreate_sRGBProfile()), {}}},
        {"gray of sRGB's curve", {grayProfile(srgbCurve()), {}}},
        {"code points sRGB", {{}, CodePoints{1, 13, 0, true}}},
        {"code points BT.709", {{}, CodePoints{1, 1, 1, false}}},
        {"code points unspecified", {{}, CodePoints{}}},
        // Code points win over the profile, as PNG says.
        {"sRGB code points over Adobe RGB", {fileBytes(colord + "AdobeRGB1998.icc"), CodePoints{1, 13, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectUntouched(c.colours);
    }
}

TEST(ColourProfiles, ABrokenOrUselessProfileShowsThePictureAsSrgb)
{
    const QByteArray adobe = fileBytes(colord + "AdobeRGB1998.icc");
    QByteArray scrambledTags = adobe;
    // The header takes 128 bytes and the tag count 4, so entries of 12 bytes start at 132.
    // Inverting the first ten leaves a believable count in front of unusable names, offsets and
    // sizes.
    for (qsizetype i = 132; i < std::min<qsizetype>(scrambledTags.size(), 132 + 12 * 10); ++i)
        scrambledTags[i] = char(0xff - scrambledTags[i]);
    struct Case {
        const char* name;
        QByteArray icc;
    };
    QByteArray hugeSize = adobe;
    // A profile begins with its size, highest byte first, so this one byte claims almost 2 GiB
    // while the data stays as short as before.
    hugeSize[0] = char(0x7f);
    // The first five are damaged or no profile at all. The last two are sound profiles, but for
    // colour spaces that RGB pixels are not in.
    const Case cases[] = {
        {"cut in half", adobe.left(adobe.size() / 2)},
        {"claiming 2 GiB", hugeSize},
        {"only its header", adobe.left(128)},
        {"its tag table scrambled", scrambledTags},
        {"not a profile", QByteArray(600, 'x')},
        {"a CMYK profile on RGB pixels", fileBytes(ghostscript + "default_cmyk.icc")},
        {"a Lab profile", saved(cmsCreateLab4Profile(nullptr))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectUntouched({c.icc, {}});
    }
    // Code points not known fall back on the profile, or on nothing.
    expectUntouched({{}, CodePoints{99, 13, 0, true}});
    // One unknown half is enough: primaries 12 are known (Display P3 in the next test), but
    // without a known transfer they must not be applied alone.
    expectUntouched({{}, CodePoints{12, 99, 0, true}});
    // So do code points that leave the primaries or the transfer unspecified.
    for (const CodePoints points : {CodePoints{99, 13, 0, true}, CodePoints{2, 2, 2, true}, CodePoints{9, 2, 9, true}}) {
        QImage image = imageOf({{200, 40, 40}}, QImage::Format_RGB32, 255);
        convertToSrgb(image, {fileBytes(colord + "ProPhotoRGB.icc"), points});
        // The same numbers as in the ProPhoto test above: they show that the profile was used,
        // since an untouched picture would still read 200, 40, 40.
        EXPECT_NEAR(qRed(image.pixel(0, 0)), 255, 2) << points.primaries << " " << points.transfer;
        EXPECT_NEAR(qGreen(image.pixel(0, 0)), 0, 2) << points.primaries << " " << points.transfer;
        EXPECT_NEAR(qBlue(image.pixel(0, 0)), 49, 2) << points.primaries << " " << points.transfer;
    }
}

TEST(ColourProfiles, CodePointsConvertAsTheProfileOfTheirPrimariesAndCurve)
{
    struct Case {
        const char* name;
        CodePoints points;
        QByteArray profile;
    };
    // Each profile is built from the primaries and curve that its code points should mean, which
    // gives transicc something to read. For BT.2020 with transfer 14 the expected curve is sRGB's.
    const Case cases[] = {
        {"Display P3", {12, 13, 0, true}, displayP3()},
        {"BT.2020", {9, 14, 9, true}, bt2020WithSrgbCurve()},
        {"linear", {1, 8, 0, true}, linearSrgb()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rgb> colours = testColours(false);
        const std::vector<Rgb> expected = referenceOf(c.profile, colours, false);
        ASSERT_EQ(expected.size(), colours.size());
        QImage image = imageOf(colours, QImage::Format_RGB32, 255);
        // The profile is left empty, so the result can come from the code points alone.
        convertToSrgb(image, {{}, c.points});
        EXPECT_LE(worst(image, expected, 255, false), 2);
    }
}

TEST(ColourProfiles, HighDynamicRangeIsBroughtDownNeitherBlackNorWashedOut)
{
    struct Case {
        const char* name;
        int transfer;
        // Rounded from the signal: 0.58 x 255 is 148 and 0.75 x 255 is 191.
        int referenceWhite;  // the signal of 203 cd/m², 8 bits
    };
    // PQ's 203 cd/m² is its signal 0.58; HLG's reference white is 0.75.
    for (const Case c : {Case{"PQ", 16, 148}, Case{"HLG", 18, 191}}) {
        SCOPED_TRACE(c.name);
        // Black, half the reference signal (74 for PQ, 95 for HLG), reference white and the
        // brightest signal there is. The checks below are ranges, as they ask for a sensible
        // picture and not for one exact tone curve.
        const std::vector<Rgb> grays = {{0, 0, 0}, {c.referenceWhite / 2, c.referenceWhite / 2, c.referenceWhite / 2},
                                        {c.referenceWhite, c.referenceWhite, c.referenceWhite}, {255, 255, 255}};
        QImage image = imageOf(grays, QImage::Format_RGB32, 255);
        convertToSrgb(image, {{}, CodePoints{9, c.transfer, 9, true}});
        const auto level = [&](int i) { return qGreen(image.pixel(i, 0)); };
        EXPECT_EQ(level(0), 0);
        // A mid tone is a mid tone, not black and not near white.
        EXPECT_GT(level(1), 40);
        EXPECT_LT(level(1), 200);
        // Reference white is bright, and brighter still stays brighter.
        EXPECT_GE(level(2), 215);
        // Reference white has to stop short of 250, or highlights above it would have no levels
        // left to differ in.
        EXPECT_LT(level(2), 250);
        EXPECT_GE(level(3), 254);
        // The level checks read green alone; this ties red and blue to it exactly, so a gray may
        // not pick up a tint.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(qRed(image.pixel(i, 0)) == level(i) && qBlue(image.pixel(i, 0)) == level(i)) << i;
    }
}

namespace {

std::vector<std::array<uchar, 4>> testInks()
{
    // Cyan, magenta, yellow and black, with 255 as full ink. The loops below add 4 x 3 x 3 x 3 =
    // 108 mixtures to these seven.
    std::vector<std::array<uchar, 4>> inks = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0},
                                              {0, 0, 0, 255}, {255, 255, 255, 255}, {30, 200, 90, 10}};
    for (int c = 0; c < 256; c += 85)
        for (int m = 20; m < 256; m += 80)
            for (int y = 10; y < 256; y += 90)
                for (int k = 0; k < 256; k += 120)
                    inks.push_back({uchar(c), uchar(m), uchar(y), uchar(k)});
    return inks;
}

QImage cmykConverted(const std::vector<std::array<uchar, 4>>& inks, const QByteArray& icc, bool inverted)
{
    std::vector<uchar> samples;
    // Inverted samples store 255 for no ink, so an ink of 30 is written as 225. The same inks must
    // then give the same colours either way.
    for (const auto& ink : inks)
        for (uchar v : ink)
            samples.push_back(inverted ? uchar(255 - v) : v);
    // Two rows, the second a copy of the first, past a stride with room to spare.
    const qsizetype stride = qsizetype(samples.size()) + 12;
    // The 12 bytes after each row keep the filler 0x55. Code that took the rows as packed would
    // start the second one three pixels early and read filler as ink.
    std::vector<uchar> rows(std::size_t(stride) * 2, 0x55);
    std::copy(samples.begin(), samples.end(), rows.begin());
    std::copy(samples.begin(), samples.end(), rows.begin() + stride);
    return cmykToSrgb(rows.data(), int(inks.size()), 2, stride, icc, inverted);
}

}  // namespace

TEST(ColourProfiles, CmykConvertsThroughItsProfileAsLcmsOwnConverterDoes)
{
    const QByteArray press = fileBytes(ghostscript + "default_cmyk.icc");
    const std::vector<std::array<uchar, 4>> inks = testInks();
    std::vector<std::string> percent;
    for (const auto& ink : inks) {
        std::string line;
        // transicc takes inks in percent, not in levels: 255 becomes 100 and 30 becomes about
        // 11.76.
        for (uchar v : ink)
            line += std::to_string(v * 100.0 / 255) + " ";
        percent.push_back(line);
    }
    const std::vector<Rgb> expected = transicc(press, percent);
    ASSERT_EQ(expected.size(), inks.size());
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "as stored");
        const QImage image = cmykConverted(inks, press, inverted);
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_LE(worst(image, expected, 255, false), 2);
        // The check above covers the first row; the second holds the same inks, so it must be
        // equal to the last bit.
        EXPECT_EQ(image.copy(0, 1, image.width(), 1), image.copy(0, 0, image.width(), 1));
    }
}

TEST(ColourProfiles, CmykWithoutAUsableProfileTakesInkAwayFromWhite)
{
    const std::vector<std::array<uchar, 4>> inks = {
        {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}, {0, 128, 255, 64}};
    // Each channel is what its ink and then black leave of white. For the last entry, black 64
    // leaves 191 of 255: red without cyan stays 191, green with magenta 128 is 127 x 191 / 255 =
    // 95, and blue under full yellow is 0.
    const std::vector<Rgb> expected = {{255, 255, 255}, {0, 255, 255}, {255, 0, 255},
                                       {255, 255, 0},   {0, 0, 0},     {191, 95, 0}};
    for (const QByteArray& icc : {QByteArray(), fileBytes(colord + "AdobeRGB1998.icc"), QByteArray(300, 'x')})
        for (const bool inverted : {false, true}) {
            SCOPED_TRACE(inverted);
            // No tolerance here: this is plain arithmetic with no profile in it. The three cases
            // are no profile, a sound one for RGB instead of CMYK, and bytes that are no profile.
            EXPECT_EQ(worst(cmykConverted(inks, icc, inverted), expected, 255, false), 0);
        }
}

// The tables a matrix-and-curves profile is converted by, on their own:
// made for such profiles only, and as near lcms2's converter.
TEST(ColourProfiles, AMatrixProfileIsConvertedByTablesAsLcmsOwnConverterDoes)
{
    for (const Tagged& tagged : taggedPictures()) {
        if (tagged.gray)
            continue;
        SCOPED_TRACE(tagged.name);
        const bool table = std::string(tagged.name).ends_with("as a table");
        cmsHPROFILE profile = cmsOpenProfileFromMem(tagged.icc.constData(), cmsUInt32Number(tagged.icc.size()));
        const std::unique_ptr<RgbTables> tables = RgbTables::of(profile, INTENT_PERCEPTUAL);
        // Closed before the tables are used, so they must hold whatever they need from the profile
        // themselves.
        cmsCloseProfile(profile);
        // Null is the right answer for the table profile and a failure for the others. Stopping
        // here also keeps the call below from going through a null pointer.
        ASSERT_EQ(tables == nullptr, table);
        if (table)
            continue;
        const std::vector<Rgb> colours = testColours(false);
        // Alpha 77 must survive, although the tables work on whole 32-bit pixels; worst weighs a
        // change in it tenfold.
        QImage image = imageOf(colours, QImage::Format_ARGB32, 77);
        // The picture is a single row, so its width is the number of pixels to convert.
        tables->convert(reinterpret_cast<QRgb*>(image.scanLine(0)), image.width());
        EXPECT_LE(worst(image, referenceOf(tagged.icc, colours, false), 77, false), 2);
    }
}
