// Draws the brushes and canvases of the painterly effect. Usage: kv_expressivetexgen <output folder>;
// writes <folder>/texture/brushes/<name>.json, <name>_stamp.png, <name>normal_thumb.png and
// <folder>/texture/canvas/<name>.jpg|png. Everything is drawn from fixed seeds, so every build draws
// the same pictures.
//
// A brush file (JSON): "format" "kvauralo-brush", "version" 1, "name", "stamp" (picture beside the
// file: alpha = paint coverage, grey = paint height, the stroke's length along x), "aspect" (length
// over width of one stroke) and "spacing" (grid step over stroke width).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A xorshift generator: the sequence depends only on the seed, so adding, removing or reordering
// calls to next changes every later value and with it the picture.
struct Rng
{
    uint32_t s;
    // The multiplication spreads small seeds over the whole word. The state must not be zero,
    // because xorshift would then return zero for ever.
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 1u) {}
    double next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // A non-zero 32-bit state divided by 2^32 gives a value above 0 and below 1.
        return double(s) / 4294967296.0;
    }
};

// Returns 0 up to e0, 1 from e1 on, and an S-curve with flat ends between them; a quarter of the
// way gives 0.156. e0 and e1 must differ, or the division fails.
double smooth(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

bool savePicture(const QImage &im, const QString &path, const char *format)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The quality of 92 affects the look of the JPEG files only; PNG is lossless, so there it can
    // change no more than the file size.
    if (!im.save(path, format, 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The fields from bristles to seed shape the stamp. aspect and spacing do not influence the
// drawing and are only passed on to the JSON file.
struct Brush
{
    const char *file;
    const char *name;
    double aspect;
    double spacing;
    int bristles;
    double roundTip;  // 0 square end, 1 round end
    double dryness;   // share of gaps between bristles
    double ridge;     // paint piled at the tail
    double smoothness; // 1 = knife: no bristle marks
    uint32_t seed;
};

const Brush kBrushes[] = {
    {"bristle_flat", "Flat bristle", 3.0, 0.55, 26, 0.15, 0.10, 0.35, 0.0, 11},
    {"bristle_round", "Round bristle", 2.2, 0.5, 20, 1.0, 0.05, 0.25, 0.0, 23},
    {"dry_brush", "Dry brush", 3.4, 0.6, 34, 0.3, 0.45, 0.15, 0.0, 37},
    {"filbert", "Filbert", 2.0, 0.5, 24, 0.7, 0.0, 0.3, 0.2, 41},
    {"palette_knife", "Palette knife", 1.6, 0.6, 1, 0.0, 0.0, 0.6, 1.0, 53},
};

// Stamp of one brush: 128 x 48, the stroke running along x.
QImage drawStamp(const Brush &b)
{
    // The size is the same for every brush, whatever its aspect, so whoever places the stamp has
    // to stretch it to the stroke's proportions.
    const int W = 128, H = 48;
    Rng rng(b.seed);
    struct Bristle { double start, end, load, width; };
    std::vector<Bristle> br;
    // At least one bristle is always made, because the streak code indexes the list and clamps
    // against its size minus one.
    for (int i = 0; i < std::max(1, b.bristles); ++i) {
        Bristle k;
        k.start = 0.02 + 0.12 * rng.next();
        k.end = 0.80 + 0.18 * rng.next();
        // Both branches draw one more number, so each bristle uses five and dryness does not shift
        // the sequence. A dry bristle carries at most 0.15 of paint, a loaded one at least 0.7.
        k.load = rng.next() < b.dryness ? 0.15 * rng.next() : 0.7 + 0.3 * rng.next();
        k.width = 0.6 + 0.8 * rng.next();
        br.push_back(k);
    }
    QImage im(W, H, QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y) {
        const double v = (y + 0.5) / H * 2 - 1; // -1..1 across the stroke
        for (int x = 0; x < W; ++x) {
            const double u = (x + 0.5) / W; // 0..1 along the stroke
            // Envelope: width profile, rounded or square ends.
            const double across = std::abs(v);
            const double tipU = std::min(u, 1 - u) * 2; // 0 at the ends, 1 in the middle
            // A quarter-circle profile over the first and last fifth of the length: tipU * 2.5
            // reaches 1 at u = 0.2, and from there the width is full.
            const double roundEdge = std::sqrt(std::max(0.0, 1 - (1 - std::min(1.0, tipU * 2.5)) *
                                                                    (1 - std::min(1.0, tipU * 2.5))));
            // roundTip blends between that profile and a constant width. At the very ends a value
            // of 1 gives a half width of 0, while 0.15 still gives 0.92 * 0.85, about 0.78.
            const double halfWidth = 0.92 * (b.roundTip * roundEdge + (1 - b.roundTip));
            double cover = 1 - smooth(halfWidth - 0.12, halfWidth, across);
            cover *= smooth(0.0, 0.06, u) * (1 - smooth(0.90, 1.0, u));
            // Bristle streaks.
            double streak = 1.0;
            if (b.smoothness < 1.0) {
                // Maps the row to a bristle and to an offset f from its middle. For 26 bristles
                // the top row has pos of about 0.27, hence bristle 0 and f of about -0.23.
                const double pos = (v + 1) / 2 * br.size();
                const int i = std::clamp(int(pos), 0, int(br.size()) - 1);
                const Bristle &k = br[size_t(i)];
                const double f = pos - i - 0.5;
                const double inBristle = 1 - smooth(0.25 * k.width, 0.5 * k.width, std::abs(f));
                const double alongBristle = smooth(k.start, k.start + 0.08, u) * (1 - smooth(k.end - 0.1, k.end, u));
                const double bristle = inBristle * alongBristle * k.load;
                // The 0.35 floor keeps some paint between bristles and in dry ones, so gaps look
                // thin and not empty. Smoothness lifts the floor: at 0.2 it becomes 0.2 + 0.8 *
                // 0.35 = 0.48.
                streak = b.smoothness + (1 - b.smoothness) * (0.35 + 0.65 * bristle);
            }
            const double alpha = std::clamp(cover * streak, 0.0, 1.0);
            // Height: the paint body, thicker along bristles, piled at the tail end.
            const double pile = b.ridge * smooth(0.65, 0.88, u) * (1 - smooth(0.88, 0.97, u));
            const double edgeRidge = b.smoothness * 0.5 * smooth(halfWidth - 0.3, halfWidth - 0.1, across);
            // Multiplying by alpha brings the height to zero wherever there is no paint.
            const double height = std::clamp(alpha * (0.45 + 0.35 * streak + pile + edgeRidge), 0.0, 1.0);
            const int g = int(std::lround(height * 255));
            // Format_ARGB32 is not premultiplied, so the height in the grey channels is stored
            // unchanged even where alpha is low.
            im.setPixel(x, y, qRgba(g, g, g, int(std::lround(alpha * 255))));
        }
    }
    return im;
}

// Preview: three strokes of the stamp, painted and lit from the upper left, on the tile colour.
QImage drawPreview(const QImage &stamp)
{
    const int W = 96, H = 64;
    QImage im(W, H, QImage::Format_ARGB32);
    const double colours[3][3] = {{0.80, 0.42, 0.20}, {0.25, 0.45, 0.70}, {0.90, 0.80, 0.45}};
    // Colour and height are kept as floating-point planes, because the shading needs the finished
    // height of neighbouring pixels and can start only after all three strokes are down.
    std::vector<double> r(W * H, 0x49 / 255.0), g(W * H, 0x4b / 255.0), bl(W * H, 0x4b / 255.0), h(W * H, 0.0);
    for (int s = 0; s < 3; ++s) {
        const double cx = 28 + 20 * s, cy = 20 + 12 * s, ang = -0.5 + 0.35 * s;
        const double len = 60, wid = 22, ca = std::cos(ang), sa = std::sin(ang);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double dx = x - cx, dy = y - cy;
                // Rotates the offset from the stroke's centre into its own axes and scales it so
                // that the stroke covers 0..1 both ways. Values of 1 are skipped below, which
                // keeps the stamp index within the picture: u just under 1 gives column 127 of
                // 128.
                const double u = (dx * ca + dy * sa) / len + 0.5;
                const double v = (-dx * sa + dy * ca) / wid + 0.5;
                if (u < 0 || u >= 1 || v < 0 || v >= 1)
                    continue;
                const QRgb p = stamp.pixel(int(u * stamp.width()), int(v * stamp.height()));
                const double a = qAlpha(p) / 255.0;
                const size_t i = size_t(y * W + x);
                r[i] = r[i] * (1 - a) + colours[s][0] * a;
                g[i] = g[i] * (1 - a) + colours[s][1] * a;
                bl[i] = bl[i] * (1 - a) + colours[s][2] * a;
                // Height is blended with the same alpha as colour, so a later stroke hides the
                // relief beneath it as far as it hides the paint.
                h[i] = h[i] * (1 - a) + qRed(p) / 255.0 * a;
            }
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y * W + x);
            // The slope is the difference between the neighbours on either side. At the border the
            // missing neighbour is replaced by the pixel itself, and level paint gets a shade of
            // exactly 1.
            const double hx = h[size_t(y * W + std::min(W - 1, x + 1))] - h[size_t(y * W + std::max(0, x - 1))];
            const double hy = h[size_t(std::min(H - 1, y + 1) * W + x)] - h[size_t(std::max(0, y - 1) * W + x)];
            const double shade = std::clamp(1.0 - 1.6 * (hx + hy), 0.4, 1.6);
            auto c = [&](double v) { return int(std::clamp(v * shade, 0.0, 1.0) * 255 + 0.5); };
            im.setPixel(x, y, qRgb(c(r[i]), c(g[i]), c(bl[i])));
        }
    return im;
}

// Tileable value noise of the given lattice period (pixels of a size x size tile).
double valueNoise(int size, int period, uint32_t seed, double x, double y)
{
    // size must be a multiple of period, or the lattice does not close at the tile edge. For 512
    // and 64 there are 8 points, and index 8 wraps to 0, so the right edge runs into the left.
    const int n = size / period;
    auto lattice = [&](int i, int j) {
        i = ((i % n) + n) % n;
        j = ((j % n) + n) % n;
        // Hashes the point and seed with wrapping unsigned arithmetic. No table is stored, and the
        // same point always gives the same value in 0..1.
        uint32_t k = uint32_t(i) * 73856093u ^ uint32_t(j) * 19349663u ^ seed * 83492791u;
        k ^= k >> 13;
        k *= 0x5bd1e995u;
        k ^= k >> 15;
        return double(k & 0xffffu) / 65535.0;
    };
    const double fx = x / period, fy = y / period;
    const int i = int(std::floor(fx)), j = int(std::floor(fy));
    // Easing the fractions before the bilinear blend flattens the slope at lattice points, which
    // would otherwise show as creases.
    const double tx = smooth(0, 1, fx - i), ty = smooth(0, 1, fy - j);
    const double a = lattice(i, j) * (1 - tx) + lattice(i + 1, j) * tx;
    const double b = lattice(i, j + 1) * (1 - tx) + lattice(i + 1, j + 1) * tx;
    return a * (1 - ty) + b * ty;
}

// Adds octaves of half the period and half the weight, each with its own seed. Dividing by the
// weights used, 1.875 for four octaves, keeps the result in 0..1 even when the loop stops early at
// period 2. firstPeriod must be at least 2, or nothing is summed and the division is 0 by 0.
double fractal(int size, uint32_t seed, double x, double y, int firstPeriod, int octaves)
{
    double sum = 0, amp = 1, norm = 0;
    int period = firstPeriod;
    for (int o = 0; o < octaves && period >= 2; ++o) {
        sum += amp * valueNoise(size, period, seed + uint32_t(o), x, y);
        norm += amp;
        amp *= 0.5;
        period /= 2;
    }
    return sum / norm;
}

// Woven cloth: threads of the period over and under each other, with slubs from noise.
QImage drawWeave(int size, int period, double slub, uint32_t seed)
{
    QImage im(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int cx = x / period, cy = y / period;
            const double fx = (x % period + 0.5) / period, fy = (y % period + 0.5) / period;
            // The over-and-under pattern alternates like a chessboard, so it continues across the
            // tile edge only when size / period is even: 64, 32 and 16 for the three weaves.
            const bool warpOver = ((cx + cy) & 1) == 0;
            // Thread profiles: round across the thread, dipping where it passes under.
            const double warp = std::sin(M_PI * fx) * (warpOver ? 1.0 : 0.55 + 0.45 * std::abs(std::cos(M_PI * fy)));
            const double weft = std::sin(M_PI * fy) * (!warpOver ? 1.0 : 0.55 + 0.45 * std::abs(std::cos(M_PI * fx)));
            double hgt = std::max(warp, weft);
            const double n = fractal(size, seed, x, y, 64, 4);
            // Noise of 0.5 leaves the height unchanged; the extremes scale it by 1 - slub and 1 +
            // slub.
            hgt = hgt * (1 - slub + slub * 2 * n);
            const double fibre = fractal(size, seed + 7, x, y, 8, 2);
            const int g = int(std::clamp(150 + 90 * hgt + 20 * (fibre - 0.5), 0.0, 255.0));
            im.setPixel(x, y, qRgb(g, g, std::max(0, g - 6)));
        }
    return im;
}

QImage drawPaper(int size, int period, int octaves, double contrast, uint32_t seed)
{
    QImage im(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double n = fractal(size, seed, x, y, period, octaves);
            // Only noise above 0.55 makes a pit, so pits are separate spots. Their lattice is four
            // times finer than the grain's, and the seed offset keeps them independent of it.
            const double pits = smooth(0.55, 0.8, valueNoise(size, std::max(2, period / 4), seed + 99, x, y));
            const int g = int(std::clamp(205 + contrast * (n - 0.5) * 160 - contrast * 30 * pits, 0.0, 255.0));
            im.setPixel(x, y, qRgb(g, g, g));
        }
    return im;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the first JPEG is saved, since Qt locates its image plug-ins through the
    // application object.
    QCoreApplication app(argc, argv); // image format plug-ins (JPEG)
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (const Brush &b : kBrushes) {
        const QString base = root.filePath(QStringLiteral("texture/brushes/") + QLatin1String(b.file));
        const QImage stamp = drawStamp(b);
        ok &= savePicture(stamp, base + QStringLiteral("_stamp.png"), "PNG");
        ok &= savePicture(drawPreview(stamp), base + QStringLiteral("normal_thumb.png"), "PNG");
        QJsonObject o;
        o.insert(QStringLiteral("format"), QStringLiteral("kvauralo-brush"));
        o.insert(QStringLiteral("version"), 1);
        o.insert(QStringLiteral("name"), QLatin1String(b.name));
        o.insert(QStringLiteral("stamp"), QLatin1String(b.file) + QStringLiteral("_stamp.png"));
        o.insert(QStringLiteral("aspect"), b.aspect);
        o.insert(QStringLiteral("spacing"), b.spacing);
        // QFile does not create folders. This relies on savePicture having made the brush folder
        // just above.
        QFile f(base + QStringLiteral(".json"));
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            ok = false;
        }
    }
    const QString canvas = root.filePath(QStringLiteral("texture/canvas/"));
    ok &= savePicture(drawWeave(512, 8, 0.15, 3), canvas + QStringLiteral("canvas_fine.jpg"), "JPG");
    ok &= savePicture(drawWeave(512, 16, 0.35, 5), canvas + QStringLiteral("canvas_linen.jpg"), "JPG");
    ok &= savePicture(drawPaper(512, 64, 6, 0.6, 7), canvas + QStringLiteral("paper_cold.png"), "PNG");
    ok &= savePicture(drawPaper(512, 128, 6, 1.0, 9), canvas + QStringLiteral("paper_rough.png"), "PNG");
    ok &= savePicture(drawWeave(512, 32, 0.5, 13), canvas + QStringLiteral("weave_burlap.jpg"), "JPG");
    return ok ? 0 : 1;
}
