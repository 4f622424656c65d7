// Draws the start screen's tour picture: three numbered circles in growing shades of blue,
// linked by arrows. Usage: kv_startuppicturesgen <output folder>; writes <folder>/resources/startup-tour.png.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Digits 1 to 3 as strokes in a unit box (x right, y down), so no font is needed.
QPainterPath digit(int n)
{
    QPainterPath p;
    switch (n) {
    case 1:
        p.moveTo(0.35, 0.25);
        p.lineTo(0.55, 0.1);
        p.lineTo(0.55, 0.9);
        p.moveTo(0.35, 0.9);
        p.lineTo(0.75, 0.9);
        break;
    case 2:
        p.moveTo(0.25, 0.3);
        p.cubicTo(0.3, 0.0, 0.8, 0.05, 0.75, 0.35);
        p.cubicTo(0.7, 0.55, 0.35, 0.7, 0.25, 0.9);
        p.lineTo(0.78, 0.9);
        break;
    // Any value other than 1 or 2 draws a 3; main passes only 1 to 3.
    default:
        p.moveTo(0.25, 0.2);
        p.cubicTo(0.4, 0.0, 0.8, 0.05, 0.72, 0.3);
        p.cubicTo(0.68, 0.45, 0.5, 0.48, 0.45, 0.48);
        p.cubicTo(0.6, 0.48, 0.82, 0.55, 0.75, 0.75);
        p.cubicTo(0.68, 0.98, 0.3, 0.95, 0.22, 0.8);
        break;
    }
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kv_startuppicturesgen <folder>\n");
        return 2;
    }
    const int w = 166, h = 49;
    QImage im(w, h, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor shades[3] = {QColor("#9fd3fb"), QColor("#3fa9f5"), QColor("#0a6fc2")};
    const double r = 20, cy = h / 2.0;
    // With radius 20 the circles span x = 4 to 44, 63 to 103 and 122 to 162, which leaves 4 pixels
    // free at both ends of the 166 wide image.
    const double cx[3] = {24, 83, 142};
    for (int i = 0; i < 2; ++i) {
        // Arrow from circle i to circle i + 1.
        const double x0 = cx[i] + r + 4, x1 = cx[i + 1] - r - 4;
        p.setPen(QPen(QColor("#8a8a8a"), 2, Qt::SolidLine, Qt::RoundCap));
        // For the first arrow x0 is 48 and x1 is 59. The line stops at 58 because its round cap
        // adds half the pen width, 1 pixel, and so ends level with the tip.
        p.drawLine(QPointF(x0, cy), QPointF(x1 - 1, cy));
        QPainterPath head;
        head.moveTo(x1, cy);
        head.lineTo(x1 - 6, cy - 4);
        head.lineTo(x1 - 6, cy + 4);
        head.closeSubpath();
        p.fillPath(head, QColor("#8a8a8a"));
    }
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(shades[i]);
        p.drawEllipse(QPointF(cx[i], cy), r, r);
        QTransform t;
        // The scale acts on a point before the translation, so the unit box becomes a 22 x 26 box
        // centred on the circle: (0, 0) lands at cx - 11, cy - 13 and (1, 1) at cx + 11, cy + 13.
        t.translate(cx[i] - 11, cy - 13);
        t.scale(22, 26);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The path is mapped instead of the painter being scaled, because a scaled painter would
        // also stretch the 3.2 pixel pen.
        p.drawPath(t.map(digit(i + 1)));
    }
    p.end();
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).filePath("resources");
    // If the folder cannot be made, the save below fails and main returns 1.
    QDir().mkpath(dir);
    if (!im.save(dir + "/startup-tour.png", "PNG")) {
        std::fprintf(stderr, "cannot write %s/startup-tour.png\n", qPrintable(dir));
        return 1;
    }
    return 0;
}
