// make_demo: paints the demo backdrops and subject picture and writes the
// tide-pool map, all into the folder that plays drive x: for the viewers.
//
//   make_demo <out-dir> [--subject-size <pixels>] [--subject-format bmp|png|jpg]
//
// The subject keeps its name b.bmp in any format: the viewers tell a
// picture's format from its content.
//
// Only QImage and QPainter are used, so no display or application object is
// needed.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "scenes.h"

namespace {

[[noreturn]] void fail(const QString& what, const QString& path)
{
    std::fprintf(stderr, "make_demo: %s: %s\n", qPrintable(what),
                 qPrintable(QDir::toNativeSeparators(path)));
    std::exit(1);
}

void ensureDir(const QString& dir)
{
    if (!QDir().mkpath(dir))
        fail(QStringLiteral("cannot create folder"), dir);
}

void writeBmp(const QImage& picture, const QString& path)
{
    ensureDir(QFileInfo(path).absolutePath());
    // RGB888 makes Qt write a plain 24-bit BMP, which is what the viewers expect.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (!rgb.save(path, "BMP"))
        fail(QStringLiteral("cannot write"), path);

    // Read it back so a truncated or odd file is caught here, not in a viewer.
    QImageReader reader(path, "BMP");
    const QImage check = reader.read();
    if (check.isNull() || check.size() != picture.size())
        fail(QStringLiteral("written file does not read back correctly"), path);
}

void writeSubject(const QImage& picture, const QString& format, const QString& path)
{
    if (format == QLatin1String("bmp"))
        return writeBmp(picture, path);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (!rgb.save(path, format == QLatin1String("png") ? "PNG" : "JPEG", format == QLatin1String("jpg") ? 90 : -1))
        fail(QStringLiteral("cannot write"), path);
}

void writeText(const QByteArray& text, const QString& path)
{
    ensureDir(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()
        || !f.flush())
        fail(QStringLiteral("cannot write"), path);
}

}  // namespace

int main(int argc, char** argv)
{
    QString outDir;
    int subjectSize = 0;  // a larger subject, for benchmarks
    QString subjectFormat = QStringLiteral("bmp");
    bool usageError = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (arg == QLatin1String("--subject-size") && i + 1 < argc)
            subjectSize = std::atoi(argv[++i]);
        else if (arg == QLatin1String("--subject-format") && i + 1 < argc)
            subjectFormat = QFile::decodeName(argv[++i]);
        else if (outDir.isEmpty() && !arg.startsWith(QLatin1Char('-')))
            outDir = arg;
        else
            usageError = true;
    }
    const QStringList formats{QStringLiteral("bmp"), QStringLiteral("png"), QStringLiteral("jpg")};
    if (usageError || outDir.isEmpty() || !formats.contains(subjectFormat)) {
        std::fprintf(stderr, "usage: make_demo <out-dir> [--subject-size <pixels>] [--subject-format bmp|png|jpg]\n");
        return 2;
    }

    // A benchmark subject may be larger than Qt reads back by default.
    QImageReader::setAllocationLimit(1024);
    ensureDir(outDir);
    writeBmp(demo::paintLandscape(), outDir + "/p2.bmp");
    writeBmp(demo::paintGallery(), outDir + "/p.bmp");
    QImage subject = demo::paintFramedPicture();
    if (subjectSize > 0)
        subject = subject.scaled(subjectSize, subjectSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    writeSubject(subject, subjectFormat, outDir + "/b.bmp");
    writeText(demo::tarnMap(), outDir + QString::fromUtf8("/Игровые проекты/Rockpool/library/tarn1.pic"));
    return 0;
}