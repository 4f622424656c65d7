// Draws the pictures of the parameter controls: band icons, slider grooves, handles and marks.
// Usage: kv_controlpicturesgen <output folder>; writes <folder>/resources/... as PNG files.
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The fill is needed because a new QImage holds uninitialised pixels, and the drawing functions
// leave parts of the canvas untouched.
QImage blank(int w, int h)
{
    QImage im(w, h, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    return im;
}

// Here rel already contains the resources/ prefix. Missing folders are made before writing, and a
// false result lets main carry on while remembering the failure.
bool save(const QImage &im, const QString &root, const QString &rel)
{
    const QString path = QDir(root).filePath(rel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!im.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// 28 x 28: a 2-pixel frame around a 24 x 24 fill; the four corner pixels half transparent.
QImage bandIcon(QColor frame, QColor fill, bool wheel)
{
    // Each pixel is set directly, without a painter, so the frame edges stay sharp. The fill
    // argument is not used when wheel is true.
    QImage im = blank(28, 28);
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < 28; ++x) {
            const bool inFrame = x < 2 || y < 2 || x >= 26 || y >= 26;
            QColor c = frame;
            if (!inFrame) {
                if (wheel) {
                    // Hue is the angle around the middle, clockwise on the screen from red at the right.
                    const double dx = x + 0.5 - 14.0, dy = y + 0.5 - 14.0;
                    // The half-pixel offsets above put the centre between pixels, so dx and dy are
                    // never zero. Image y grows downwards, which makes the angle run clockwise.
                    // Pixel (14, 2) has dx 0.5 and dy -11.5, giving about -87.5 degrees; adding
                    // 360 makes 272.5, a hue of about 0.757. Without that step the hue would be
                    // negative, outside the range fromHslF accepts.
                    double a = qRadiansToDegrees(std::atan2(dy, dx));
                    if (a < 0)
                        a += 360.0;
                    c = QColor::fromHslF(a / 360.0, 1.0, 0.5);
                } else {
                    c = fill;
                }
            }
            const bool corner = (x == 0 || x == 27) && (y == 0 || y == 27);
            // The alpha is changed last, after the colour has been chosen, because either
            // assignment to c would replace it.
            if (corner)
                c.setAlpha(128);
            im.setPixelColor(x, y, c);
        }
    }
    return im;
}

// A strip whose colour runs from left to right.
template <typename F> QImage strip(int w, int h, F colourAt)
{
    QImage im = blank(w, h);
    for (int x = 0; x < w; ++x) {
        // Dividing by w - 1 makes the last column exactly 1, so both end colours appear; w must be
        // at least 2. In a 300-pixel strip, column 150 gets 150 / 299, about 0.502. The colour is
        // computed once for each column and repeated down it.
        const QColor c = colourAt(double(x) / (w - 1));
        for (int y = 0; y < h; ++y)
            im.setPixelColor(x, y, c);
    }
    return im;
}

// Blends each channel linearly: 130 and 250 at t = 0.5 give 190. The alpha of a and b is ignored
// and the result is opaque. t must stay within 0..1 to keep the channels in range.
QColor mix(QColor a, QColor b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// The parity of the cell column plus the cell row picks the colour: with cell 8, pixel (9, 3) is
// in cell (1, 0), an odd sum, so it takes b. The tile repeats without a seam when size is an even
// multiple of cell, as 16 and 8 are.
QImage checker(int size, int cell, QColor a, QColor b)
{
    QImage im(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            im.setPixelColor(x, y, ((x / cell + y / cell) % 2) ? b : a);
    return im;
}

// Round knob: a light disc with a dark rim.
QImage knob(int size, QColor face, QColor rim)
{
    QImage im = blank(size, size);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(rim, 1.5));
    p.setBrush(face);
    // The pen is centred on the ellipse edge and reaches 0.75 pixels outside it, so the inset of 1
    // keeps the rim inside the image.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return im;
}

// Ring marker: a white circle with a dark outline, open in the middle.
QImage ring(int size)
{
    QImage im = blank(size, size);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // The wide dark stroke must come first. The narrower white one on the same path covers its
    // middle and leaves about 0.95 pixels of dark on either side, which keeps the ring visible on
    // light and dark colours.
    p.setPen(QPen(QColor(0, 0, 0, 200), 3.5));
    p.drawEllipse(QRectF(2.5, 2.5, size - 5, size - 5));
    p.setPen(QPen(Qt::white, 1.6));
    p.drawEllipse(QRectF(2.5, 2.5, size - 5, size - 5));
    return im;
}

// Circular arrow: an open arc with an arrow head at its end.
QImage resetMark(int size, QColor c)
{
    QImage im = blank(size, size);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    // All measures scale with size: for 20 the margin m is 4, the radius r is 6 and the pen is 2.5
    // wide.
    const double m = size * 0.2, r = (size - 2 * m) / 2, cx = size / 2.0, cy = size / 2.0;
    p.setPen(QPen(c, size / 8.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, counted anticlockwise from three o'clock. A
    // span of 280 degrees leaves an 80-degree gap at the upper right.
    p.drawArc(QRectF(cx - r, cy - r, 2 * r, 2 * r), 90 * 16, 280 * 16);
    // The arc ends at the top, pointing right; the head sits there.
    QPolygonF head;
    const double hs = size * 0.22;
    head << QPointF(cx + hs * 0.2, cy - r - hs) << QPointF(cx + hs * 1.3, cy - r) << QPointF(cx + hs * 0.2, cy - r + hs);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
    return im;
}

// Fills the polygons without an outline, so each shape covers just the area its points enclose and
// does not grow by a pen width.
QImage shapes(int w, int h, const QVector<QPolygonF> &polys, QColor c)
{
    QImage im = blank(w, h);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (const QPolygonF &poly : polys)
        p.drawPolygon(poly);
    return im;
}

QImage gridMark(int size, QColor c)
{
    QImage im = blank(size, size);
    QPainter p(&im);
    // For size 18 each cell is 6 pixels, so squares of 4 start at 1, 7 and 13 with 2 pixels
    // between them. Integer division leaves any remainder as empty space at the right and bottom.
    const int cell = size / 3, gap = 1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.fillRect(i * cell + gap, j * cell + gap, cell - 2 * gap, cell - 2 * gap, c);
    return im;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = true;

    struct Band { const char *file; const char *frame; const char *fill; };
    const Band bands[] = {{"red", "#ff0000", "#800000"},    {"orange", "#ffa700", "#915f00"},
                          {"yellow", "#fff500", "#837e00"}, {"green", "#00ff1e", "#00750d"},
                          {"aqua", "#10c691", "#027151"},   {"blue", "#0076ff", "#00316c"},
                          {"purple", "#7e00ff", "#36006e"}, {"magenta", "#ff00ae", "#760150"}};
    // save is the right-hand operand of &=, so it runs for each band even after an earlier
    // failure.
    for (const Band &b : bands)
        ok &= save(bandIcon(QColor(b.frame), QColor(b.fill), false), root,
                   QString("resources/hslchs/%1.png").arg(b.file));
    ok &= save(bandIcon(Qt::white, Qt::black, true), root, "resources/hslchs/overall.png");

    // The cap keeps the last column just short of a full turn of hue, so the strip ends on a red
    // next to where it began.
    ok &= save(strip(300, 4, [](double t) { return QColor::fromHslF(std::min(t, 0.9999), 1.0, 0.5); }), root,
               "resources/sliderHue.png");
    ok &= save(strip(300, 4, [](double t) { return mix(QColor(130, 126, 126), QColor(250, 15, 28), t); }), root,
               "resources/sliderSat.png");
    ok &= save(strip(300, 4, [](double t) { return mix(Qt::black, Qt::white, t); }), root,
               "resources/sliderLightness.png");

    ok &= save(checker(16, 8, QColor("#cccccc"), QColor("#999999")), root, "resources/background.png");
    ok &= save(ring(14), root, "resources/slider_handle.png");
    ok &= save(knob(20, QColor("#e2e2e2"), QColor("#3a3a3a")), root, "resources/slider-handle-s2.png");
    ok &= save(resetMark(20, QColor("#e0e0e0")), root, "resources/reset.png");
    const QColor arrow("#dadad9");
    ok &= save(shapes(10, 10, {QPolygonF({QPointF(1, 3), QPointF(9, 3), QPointF(5, 8)})}, arrow), root,
               "resources/arrow-down-s.png");
    ok &= save(shapes(6, 12,
                      {QPolygonF({QPointF(0, 5), QPointF(3, 1), QPointF(6, 5)}),
                       QPolygonF({QPointF(0, 7), QPointF(6, 7), QPointF(3, 11)})},
                      arrow),
               root, "resources/arrow-up-down-s.png");
    ok &= save(gridMark(18, QColor("#e0e0e0")), root, "resources/grid.png");
    return ok ? 0 : 1;
}
