/*
 * Gives the colour tests ICC profiles as bytes, and the colours that transicc computes from them.
 * Profiles built here go through saved, which turns an open handle into bytes and closes it, so a
 * handle must not be used afterwards. For a reference, referenceOf writes one line of text for
 * each colour, and transicc pipes the lines through the command and reads back one RGB triple a
 * line, in the same order, so that callers can compare by index.
 */
#include "colour_reference.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace forms::colour_reference {

const std::string colord = "/usr/share/color/icc/colord/";
const std::string ghostscript = "/usr/share/color/icc/ghostscript/";

QByteArray fileBytes(const std::string& path)
{
    // A file that cannot be opened is recorded as a test failure, but the run goes on with empty
    // bytes.
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // Without a buffer the call reports the size needed; the second call fills a buffer of that
    // size.
    EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
    QByteArray bytes(qsizetype(size), '\0');
    EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
    cmsCloseProfile(profile);
    return bytes;
}

cmsToneCurve* srgbCurve()
{
    // In lcms2's order for type 4: exponent, a, b, c, d. From d upwards the curve is (a x + b) to
    // the exponent, below it c x: 0.04045 / 12.92 gives about 0.0031.
    const double p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

// An RGB profile made here from its primaries (D65 white) and one curve.
QByteArray rgbProfile(cmsCIExyYTRIPLE primaries, cmsToneCurve* curve)
{
    const cmsCIExyY d65{0.3127, 0.3290, 1};
    // One curve serves three channels, so it is freed once, after the profile has been saved.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    QByteArray bytes = saved(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

QByteArray displayP3()
{
    return rgbProfile({{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, srgbCurve());
}

QByteArray bt2020WithSrgbCurve()
{
    return rgbProfile({{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}}, srgbCurve());
}

QByteArray linearSrgb()
{
    return rgbProfile({{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, cmsBuildGamma(nullptr, 1.0));
}

QByteArray asTable(const QByteArray& rgb)
{
    cmsHPROFILE source = cmsOpenProfileFromMem(rgb.constData(), cmsUInt32Number(rgb.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(source, TYPE_RGB_16, lab, TYPE_LabV2_16, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOCACHE);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
    // Called for each of the 33 x 33 x 33 grid points with its RGB, to fill in the Lab there. The
    // transform comes in as the last pointer because a lambda passed as a C callback cannot
    // capture.
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* transform) -> cmsInt32Number {
            cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), in, out, 1);
            return TRUE;
        },
        toLab, 0);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsHPROFILE made = cmsCreateProfilePlaceholder(nullptr);
    // A version 2 profile holds 16-bit Lab in the older encoding, which is what TYPE_LabV2_16
    // above produces; the two must change together.
    cmsSetProfileVersion(made, 2.1);
    cmsSetDeviceClass(made, cmsSigDisplayClass);
    cmsSetColorSpace(made, cmsSigRgbData);
    cmsSetPCS(made, cmsSigLabData);
    cmsWriteTag(made, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsWriteTag(made, cmsSigAToB0Tag, pipeline);
    // The pipeline owns the table stage, so freeing it frees both; the profile keeps its own copy
    // of the tag.
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(source);
    return saved(made);
}

QByteArray grayProfile(cmsToneCurve* curve)
{
    QByteArray bytes = saved(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

// lcms2's converter, in floating point, clipped to sRGB's gamut:
// `inputs` are lines of numbers as it reads them.
std::vector<Rgb> transicc(const QByteArray& profile, const std::vector<std::string>& inputs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profile.icc");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(profile);
    // Closed before the command starts, so that no bytes are still in the buffer when it reads the
    // file.
    file.close();
    QProcess process;
    process.start("transicc", {"-n", "-s", "-t0", "-i" + path, "-o*sRGB"});
    EXPECT_TRUE(process.waitForStarted()) << "transicc (liblcms2-utils) is needed";
    for (const std::string& line : inputs)
        process.write((line + "\n").c_str());
    // End of input is what lets the command finish; without it the wait below would run into its
    // timeout.
    process.closeWriteChannel();
    process.waitForFinished();
    std::vector<Rgb> out;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> numbers = line.simplified().split(' ');
        // Passes over lines that are not a triple, such as the empty piece after the last newline.
        if (numbers.size() != 3)
            continue;
        Rgb rgb;
        for (int c = 0; c < 3; ++c)
            rgb[std::size_t(c)] = int(std::lround(numbers[c].toDouble()));
        out.push_back(rgb);
    }
    EXPECT_EQ(out.size(), inputs.size());
    return out;
}

std::vector<Rgb> referenceOf(const QByteArray& profile, const std::vector<Rgb>& colours, bool gray)
{
    std::vector<std::string> lines;
    // A gray profile has one channel, so one number a line.
    for (const Rgb& c : colours)
        lines.push_back(gray ? std::to_string(c[1])
                             : std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]));
    return transicc(profile, lines);
}

}  // namespace forms::colour_reference
