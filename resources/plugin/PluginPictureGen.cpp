// Draws the plug-in's picture (bitmap 103 of its wait dialog): 48 x 48, 24-bit, the product's
// mark. Usage: kv_pluginpicturegen <out.cpp> [<out.png>]; writes the samples as a C++ array
// for the plug-in, which has no Qt, and optionally the picture itself.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QLinearGradient>
#include <cstdio>

namespace {

constexpr int kSize = 48;

QImage drawMark()
{
    QImage im(kSize, kSize, QImage::Format_RGB888);
    im.fill(QColor(0xF0, 0xF0, 0xF0)); // the dialog's face behind the rounded corners
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    // A rounded tile, deep blue at the top to violet at the bottom.
    QLinearGradient tile(0, 0, 0, kSize);
    tile.setColorAt(0, QColor(0x1B, 0x2A, 0x6B));
    tile.setColorAt(1, QColor(0x5A, 0x1E, 0x78));
    QPainterPath frame;
    frame.addRoundedRect(QRectF(1, 1, kSize - 2, kSize - 2), 9, 9);
    p.fillPath(frame, tile);
    // The aura: a warm glow around a bright core, a little above the middle.
    const QPointF centre(24, 21);
    QRadialGradient glow(centre, 19);
    glow.setColorAt(0.0, QColor(255, 250, 225, 255));
    glow.setColorAt(0.25, QColor(255, 214, 120, 235));
    glow.setColorAt(0.6, QColor(255, 120, 70, 110));
    glow.setColorAt(1.0, QColor(255, 80, 60, 0));
    p.setClipPath(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, 19, 19);
    // A band of light flowing across the lower part.
    QPainterPath flow;
    flow.moveTo(2, 38);
    flow.cubicTo(14, 30, 30, 44, 46, 33);
    flow.lineTo(46, 37);
    flow.cubicTo(30, 48, 14, 34, 2, 42);
    flow.closeSubpath();
    p.fillPath(flow, QColor(0x9F, 0xE8, 0xFF, 210));
    p.end();
    return im;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.cpp [OUT.png]\n", argv[0]);
        return 2;
    }
    const QImage im = drawMark();
    FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "// Drawn at build time by kv_pluginpicturegen.\n#include \"PluginPicture.h\"\n\n"
                      "const unsigned char kvPluginPicture[kvPluginPictureSize * kvPluginPictureSize * 3] = {\n");
    for (int y = 0; y < kSize; ++y) {
        const uchar *row = im.constScanLine(y);
        for (int i = 0; i < kSize * 3; ++i)
            std::fprintf(out, "%u,%s", row[i], (i % 24 == 23) ? "\n" : "");
    }
    std::fprintf(out, "};\n");
    const bool ok = std::fclose(out) == 0;
    if (argc > 2 && !im.save(argv[2], "PNG"))
        return 1;
    return ok ? 0 : 1;
}
