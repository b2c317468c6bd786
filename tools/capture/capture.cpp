// capture: saves what the X screen ($DISPLAY) shows as a PNG.
//
//   capture <out.png> [--crop X,Y,W,H] [--width W] [--colors N]
//
// --crop keeps a rectangle of the screen (device pixels), --width scales the
// result down to that width, --colors reduces it to a palette of at most N
// colours (2..256) so that pictures meant for the repository stay small.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: capture <out.png> [--crop X,Y,W,H] [--width W] [--colors N]\n");
    return 2;
}

// Median cut: pixels are counted in bins of 6 bits per channel; the box
// whose pixels stray most from their mean (sum of squared distances) is cut
// at the pixel-count median of its widest channel, until there are enough
// boxes. Each box's colour is the true mean of its pixels.
QList<QRgb> medianCutPalette(const QImage& image, int colours)
{
    struct Bin {
        std::array<int, 3> key;  // 6-bit channels
        double count = 0;
        std::array<double, 3> sum{}, squares{};
    };
    std::vector<Bin> table(1 << 18);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int c[3] = {qRed(row[x]), qGreen(row[x]), qBlue(row[x])};
            Bin& bin = table[(c[0] >> 2) << 12 | (c[1] >> 2) << 6 | c[2] >> 2];
            bin.count += 1;
            for (int ch = 0; ch < 3; ++ch) {
                bin.sum[ch] += c[ch];
                bin.squares[ch] += double(c[ch]) * c[ch];
            }
        }
    }
    std::vector<Bin> bins;
    for (int key = 0; key < int(table.size()); ++key) {
        if (table[key].count > 0) {
            table[key].key = {key >> 12, (key >> 6) & 63, key & 63};
            bins.push_back(table[key]);
        }
    }

    struct Box {
        std::size_t begin, end;
        double error = 0;  // sum of squared distances from the mean
        int channel = 0;   // the widest one
    };
    const auto measure = [&](Box& box) {
        double count = 0, sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
        int lo[3] = {63, 63, 63}, hi[3] = {0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i) {
            count += bins[i].count;
            for (int ch = 0; ch < 3; ++ch) {
                sum[ch] += bins[i].sum[ch];
                squares[ch] += bins[i].squares[ch];
                lo[ch] = std::min(lo[ch], bins[i].key[ch]);
                hi[ch] = std::max(hi[ch], bins[i].key[ch]);
            }
        }
        box.error = 0;
        for (int ch = 0; ch < 3; ++ch)
            box.error += squares[ch] - sum[ch] * sum[ch] / count;
        box.channel = 0;
        for (int ch = 1; ch < 3; ++ch)
            if (hi[ch] - lo[ch] > hi[box.channel] - lo[box.channel])
                box.channel = ch;
    };

    std::vector<Box> boxes{{0, bins.size()}};
    measure(boxes.front());
    while (int(boxes.size()) < colours) {
        std::size_t pick = boxes.size();
        for (std::size_t b = 0; b < boxes.size(); ++b)
            if (boxes[b].end - boxes[b].begin >= 2 && boxes[b].error > 0
                && (pick == boxes.size() || boxes[b].error > boxes[pick].error))
                pick = b;
        if (pick == boxes.size())
            break;
        Box& box = boxes[pick];
        const int ch = box.channel;
        std::sort(bins.begin() + long(box.begin), bins.begin() + long(box.end),
                  [ch](const Bin& a, const Bin& b) { return a.key[ch] < b.key[ch]; });
        double total = 0, half = 0;
        for (std::size_t i = box.begin; i < box.end; ++i)
            total += bins[i].count;
        std::size_t cut = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            half += bins[i].count;
            cut = i + 1;
            if (half * 2 >= total)
                break;
        }
        Box upper{cut, box.end};
        box.end = cut;
        measure(box);
        measure(upper);
        boxes.push_back(upper);
    }

    QList<QRgb> palette;
    for (const Box& box : boxes) {
        double count = 0, sum[3] = {0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i) {
            count += bins[i].count;
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += bins[i].sum[ch];
        }
        palette << qRgb(int(sum[0] / count + 0.5), int(sum[1] / count + 0.5), int(sum[2] / count + 0.5));
    }
    return palette;
}

}  // namespace

int main(int argc, char** argv)
{
    // Always the real screen at its own pixels, whatever the viewers were given.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    QGuiApplication app(argc, argv);

    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith("--"))
        return usage();
    const QString out = args.first();
    QRect crop;
    int width = 0, colours = 0;
    for (int i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usage();
        const QString& option = args[i];
        const QString& value = args[++i];
        bool ok = true;
        if (option == "--crop") {
            const QStringList parts = value.split(',');
            if (parts.size() != 4)
                return usage();
            int v[4];
            for (int k = 0; k < 4 && ok; ++k)
                v[k] = parts[k].toInt(&ok);
            crop = QRect(v[0], v[1], v[2], v[3]);
            ok = ok && crop.isValid();
        } else if (option == "--width") {
            width = value.toInt(&ok);
            ok = ok && width > 0;
        } else if (option == "--colors") {
            colours = value.toInt(&ok);
            ok = ok && colours >= 2 && colours <= 256;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }

    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "capture: no screen\n");
        return 1;
    }
    QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "capture: the screen could not be read\n");
        return 1;
    }
    if (crop.isValid()) {
        if (!image.rect().contains(crop)) {
            std::fprintf(stderr, "capture: the crop lies outside the %dx%d screen\n",
                         image.width(), image.height());
            return 1;
        }
        image = image.copy(crop);
    }
    if (width && width < image.width())
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    if (colours)
        image = image.convertToFormat(QImage::Format_Indexed8, medianCutPalette(image, colours));
    if (!image.save(out, "PNG", 0)) {
        std::fprintf(stderr, "capture: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
