// Writes the border texture sets: seven PNG images per border type, made from seeded,
// tileable value noise.
//   kv_bordertexgen <root> <first type> <last type>   sets in <root>/borderTex<t>/
//   kv_bordertexgen --flat <dir> <seed>                one set directly in <dir>
#include <QDir>
#include <QImage>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One octave of tileable value noise in 0..1: a random lattice of px x py cells, wrapped and
// upsampled bicubically to the image size.
cv::Mat octave(cv::Size size, int px, int py, uint32_t seed)
{
    // At least one cell and at most one per pixel. The one-row noise in stripe() asks for 1, 2, 4,
    // 8 and 16 rows and gets 1 each time.
    px = std::clamp(px, 1, size.width);
    py = std::clamp(py, 1, size.height);
    cv::Mat lat(py, px, CV_32F);
    // The same seed always gives the same lattice, so a set can be made again unchanged.
    cv::RNG rng(uint64_t(seed) * 0x9e3779b97f4a7c15ull + 1);
    rng.fill(lat, cv::RNG::UNIFORM, 0.0f, 1.0f);
    // Bicubic sampling reads two cells to each side, so two wrapped cells let pixels at one edge
    // blend with the opposite edge. With 8 cells on 512 pixels, the 12 padded cells scale to 768
    // pixels and the tile is cut out from pixel 128.
    const int pad = 2;
    cv::Mat wrapped;
    cv::copyMakeBorder(lat, wrapped, pad, pad, pad, pad, cv::BORDER_WRAP);
    const double fx = double(size.width) / px, fy = double(size.height) / py;
    cv::Mat up;
    cv::resize(wrapped, up, cv::Size(), fx, fy, cv::INTER_CUBIC);
    const cv::Rect inner(int(std::lround(pad * fx)), int(std::lround(pad * fy)), size.width, size.height);
    // The clone detaches the tile from the larger padded image.
    return up(inner).clone();
}

// Fractal sum of octaves, normalised to 0..1 and stretched so the values use most of the range.
cv::Mat fbm(cv::Size size, int px, int py, int octaves, uint32_t seed, double gain = 0.5)
{
    cv::Mat sum(size, CV_32F, cv::Scalar(0));
    double amp = 1.0, norm = 0.0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the cell count and, at the default gain, halves the weight: 1, 0.5,
        // 0.25. Whole cell counts keep the sum tileable.
        sum += amp * octave(size, px << o, py << o, seed + uint32_t(o) * 101u);
        norm += amp;
        amp *= gain;
    }
    sum /= norm;
    // Averaged octaves crowd around the middle, and bicubic overshoot can leave 0..1. Mapping the
    // real minimum to 0 and maximum to 1 corrects both.
    cv::normalize(sum, sum, 0.0, 1.0, cv::NORM_MINMAX);
    return sum;
}

// fbm mapped to -1..1.
cv::Mat signedFbm(cv::Size size, int px, int py, int octaves, uint32_t seed)
{
    return fbm(size, px, py, octaves, seed) * 2.0 - 1.0;
}

int to8(double v)
{
    // Rounds, then limits, so planes may overshoot 0..255 without wrapping round.
    return std::clamp(int(std::lround(v)), 0, 255);
}

double smooth(double t)
{
    // Keeps 0, 0.5 and 1 in place and flattens the slope at both ends.
    return t * t * (3.0 - 2.0 * t);
}

// e0 and e1 must differ. With 0.06 and 0.42, x = 0.24 gives t = 0.5 and the result 0.5.
double smoothstep(double e0, double e1, double x)
{
    return smooth(std::clamp((x - e0) / (e1 - e0), 0.0, 1.0));
}

// Per-type look: each type gets its own roughness, grain and paper colour.
struct Style
{
    uint32_t seed;
    double rough;  // contrast of the grunge
    double specks; // share of blotches in the grunge
    double waves;  // stripe waviness
    double hue;    // hue of the colour tile
    double sat;
    double value;

    // Types lie 7919 apart, while the offsets the textures add stay below 2500, so neighbouring
    // types share no noise seed.
    explicit Style(uint32_t s) : seed(s * 7919u + 17u)
    {
        // Keeping only the fraction spreads consecutive types over each range: rough is about 0.79
        // for type 1 and 0.58 for type 2, within 0.45 to 1.
        auto frac = [](double x) { return x - std::floor(x); };
        rough = 0.45 + 0.55 * frac(s * 0.618034);
        specks = 0.2 + 0.6 * frac(s * 0.414214 + 0.3);
        waves = 0.2 + 0.8 * frac(s * 0.732051 + 0.1);
        hue = frac(s * 0.381966 + 0.08);
        sat = 0.15 + 0.5 * frac(s * 0.236068);
        value = 0.35 + 0.6 * frac(s * 0.529 + 0.5);
    }
};

// Three float planes (R, G, B) in 0..255 to an opaque image.
QImage toImage(const cv::Mat planes[3])
{
    // The first plane sets the size; the other two must match it and hold floats as well.
    const cv::Size size = planes[0].size();
    QImage img(size.width, size.height, QImage::Format_RGB32);
    for (int y = 0; y < size.height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const float *r = planes[0].ptr<float>(y), *g = planes[1].ptr<float>(y), *b = planes[2].ptr<float>(y);
        for (int x = 0; x < size.width; ++x)
            line[x] = qRgb(to8(r[x]), to8(g[x]), to8(b[x]));
    }
    return img;
}

// Apply fn(u, v, values...) per pixel, u and v at pixel centres in 0..1.
template <class Fn>
cv::Mat perPixel(cv::Size size, Fn fn)
{
    cv::Mat out(size, CV_32F);
    for (int y = 0; y < size.height; ++y) {
        float *o = out.ptr<float>(y);
        for (int x = 0; x < size.width; ++x)
            o[x] = float(fn(x, y, (x + 0.5) / size.width, (y + 0.5) / size.height));
    }
    return out;
}

QImage grunge(const Style &st, cv::Size size, uint32_t salt)
{
    cv::Mat planes[3];
    for (int c = 0; c < 3; ++c) {
        // Each channel has its own seed, and green uses a 16-cell lattice where red and blue use
        // 8, so the channels carry different patterns.
        const uint32_t s = st.seed + salt + uint32_t(c) * 1013u;
        const cv::Mat g = signedFbm(size, 8 << (c % 2), 8 << (c % 2), 5, s);
        const cv::Mat blot = fbm(size, 16, 16, 3, s + 7u);
        planes[c] = perPixel(size, [&](int x, int y, double, double) {
            double v = g.at<float>(y, x) * (0.6 + 0.8 * st.rough);
            const double b = blot.at<float>(y, x);
            // More specks widen both blotch bands and strengthen them. At 0.5, blot values above
            // 0.85 darken by 0.4 and those below 0.125 brighten by 0.3.
            if (b > 1.0 - 0.3 * st.specks)
                v -= 0.8 * st.specks;
            else if (b < 0.25 * st.specks)
                v += 0.6 * st.specks;
            // The clamp keeps the result within 7 to 247.
            return 127.0 + 120.0 * std::clamp(v, -1.0, 1.0);
        });
    }
    return toImage(planes);
}

QImage grungeA(const Style &st, cv::Size size)
{
    // The two grunge textures share the style and differ only in the salt, 11 here and 29 below.
    return grunge(st, size, 11u);
}

QImage grungeB(const Style &st, cv::Size size)
{
    return grunge(st, size, 29u);
}

QImage cloudy(const Style &st, cv::Size size)
{
    cv::Mat planes[3];
    for (int c = 0; c < 3; ++c)
        planes[c] = signedFbm(size, 3, 3, 4, st.seed + 300u + uint32_t(c) * 7u) * 110.0 + 127.0;
    return toImage(planes);
}

// u along the edge, v across the band (both tileable): torn edges, brush streaks and soft waves.
QImage stripe(const Style &st, cv::Size size)
{
    // A single row of noise, read by x alone, so each column shifts as a whole and the torn edge
    // stays coherent across the band.
    const cv::Mat jag = signedFbm(cv::Size(size.width, 1), 12, 1, 5, st.seed + 500u);
    const cv::Mat streak = signedFbm(size, 64, 2, 2, st.seed + 600u);
    const cv::Mat grain = signedFbm(size, 32, 4, 3, st.seed + 700u);
    cv::Mat planes[3];
    planes[0] = perPixel(size, [&](int x, int, double, double v) {
        // The shift reaches at most a quarter of the band, when waves is near 1. The sine runs one
        // full period over v, so the band tiles.
        return 127.0 + 120.0 * std::sin(2.0 * kPi * (v + st.waves * 0.25 * jag.at<float>(0, x)));
    });
    planes[1] = perPixel(size, [&](int x, int y, double, double v) {
        // Streaks scale the strength between 0.2 and 1 and leave the zero crossings where they
        // are.
        return 127.0 + 110.0 * std::sin(2.0 * kPi * v) * (0.6 + 0.4 * streak.at<float>(y, x));
    });
    planes[2] = perPixel(size, [&](int x, int y, double u, double v) {
        // Exactly three waves fit along u, which keeps the tile seamless; a fractional count would
        // break at the edge.
        const double wave = 0.15 * std::sin(2.0 * kPi * (3.0 * u + st.waves));
        return 127.0 + 120.0 * std::sin(2.0 * kPi * (v + wave)) * (0.8 + 0.2 * grain.at<float>(y, x));
    });
    return toImage(planes);
}

// The texture centre is the image corner: red fades the stripes there, green perturbs the masks.
QImage corner(const Style &st, cv::Size size)
{
    const cv::Mat n = signedFbm(size, 6, 6, 4, st.seed + 900u);
    cv::Mat planes[3];
    planes[0] = perPixel(size, [&](int x, int y, double u, double v) {
        // Red is 0 at the centre and 255 outside. Even the middle of a side, about 0.5 away, stays
        // above 0.42 after the noise takes off 0.05, so the whole rim is 255.
        return 255.0 * smoothstep(0.06, 0.42, std::hypot(u - 0.5, v - 0.5) + 0.05 * n.at<float>(y, x));
    });
    planes[1] = perPixel(size, [&](int x, int y, double u, double v) {
        // The perturbation fades out towards radius 0.5, leaving a neutral 127 on the rim.
        return 127.0 + 120.0 * n.at<float>(y, x) * (1.0 - smoothstep(0.15, 0.5, std::hypot(u - 0.5, v - 0.5)));
    });
    planes[2] = signedFbm(size, 4, 4, 3, st.seed + 950u) * 60.0 + 127.0;
    return toImage(planes);
}

// Colour tile: tinted paper with fibres, tileable in both directions.
QImage colourTile(const Style &st, cv::Size size)
{
    const double h6 = st.hue * 6.0;
    // Gives the pure hue as red, green and blue: hue 0.5 makes h6 = 3 and the result 0, 1, 1,
    // which is cyan.
    const double base[3] = {std::clamp(std::fabs(h6 - 3.0) - 1.0, 0.0, 1.0),
                            std::clamp(2.0 - std::fabs(h6 - 2.0), 0.0, 1.0),
                            std::clamp(2.0 - std::fabs(h6 - 4.0), 0.0, 1.0)};
    // Shade (0.55 to 1.15) and fibre (plus or minus 0.06) are shared by the three channels, so
    // they change brightness and barely the hue.
    const cv::Mat shade = signedFbm(size, 4, 4, 3, st.seed + 1100u) * 0.3 + 0.85;
    // On the 1024-pixel tile the first octave's cells are 16 wide and 64 high, which draws the
    // fibres out vertically.
    const cv::Mat fibre = signedFbm(size, 64, 16, 2, st.seed + 1200u) * 0.06;
    cv::Mat planes[3];
    for (int c = 0; c < 3; ++c) {
        // Saturation 0 would give 1 in each channel, a grey; a higher one pulls down the channels
        // that the hue lacks.
        const double tint = (1.0 - st.sat) + st.sat * base[c];
        planes[c] = (shade * (st.value * tint) + fibre) * 255.0;
    }
    return toImage(planes);
}

QImage edge(const Style &st, cv::Size size)
{
    cv::Mat planes[3];
    for (int c = 0; c < 3; ++c)
        planes[c] = signedFbm(size, 16, 16, 4, st.seed + 1300u + uint32_t(c)) * 120.0 + 127.0;
    return toImage(planes);
}

struct TexFile
{
    const char *name;
    cv::Size size;
    QImage (*make)(const Style &, cv::Size);
};

// Each entry ties a file name to its size and generator; writeSet() works through them in this
// order.
const TexFile kFiles[] = {
    {"grunge_texture_0_2.png", {512, 512}, grungeA}, {"cloudy_texture.png", {256, 256}, cloudy},
    {"stripe_texture.png", {1024, 128}, stripe},     {"corner_texture.png", {256, 256}, corner},
    {"grunge_texture_3_5.png", {512, 512}, grungeB}, {"border_texture.png", {1024, 1024}, colourTile},
    {"edge_texture.png", {256, 256}, edge},
};

bool writeSet(const QString &dir, uint32_t seed)
{
    if (!QDir().mkpath(dir))
        return false;
    const Style st(seed);
    for (const TexFile &f : kFiles) {
        // PNG is lossless, so the 80 affects file size and not the pixels. The first failure ends
        // the set, and files already written stay.
        if (!f.make(st, f.size).save(dir + "/" + f.name, "PNG", 80)) {
            std::fprintf(stderr, "kv_bordertexgen: cannot write %s/%s\n", qPrintable(dir), f.name);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Tested before the other form, which also takes three arguments and would read --flat as the
    // root.
    if (argc == 4 && QString(argv[1]) == "--flat")
        return writeSet(QString::fromLocal8Bit(argv[2]), uint32_t(std::atoi(argv[3]))) ? 0 : 1;
    if (argc != 4) {
        std::fprintf(stderr, "usage: kv_bordertexgen <root> <first type> <last type>\n"
                             "       kv_bordertexgen --flat <dir> <seed>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // Both ends are included. If first is above last, nothing is written and the exit code is 0.
    const int first = std::atoi(argv[2]), last = std::atoi(argv[3]);
    std::atomic<int> next{first};
    std::atomic<bool> ok{true};
    std::vector<std::thread> pool;
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower limit of 1.
    const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < n; ++i) {
        pool.emplace_back([&] {
            // The atomic increment hands each type to exactly one thread; a thread stops when it
            // draws a number past last.
            for (int t = next++; t <= last; t = next++) {
                // A failed set does not stop the others; it only makes the exit code 1.
                if (!writeSet(root + "/borderTex" + QString::number(t), uint32_t(t)))
                    ok = false;
            }
        });
    }
    // The threads use next, ok, root and last by reference, so they must end before main reads ok
    // and returns.
    for (std::thread &th : pool)
        th.join();
    return ok ? 0 : 1;
}
