// Draws the web panel's tool bar icons. Usage: kv_cloudpicturesgen <output folder>; writes
// <folder>/resources/*.png.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// The target folder is created first because QImage::save does not create missing folders. A
// failure is reported on stderr and returned, so the caller can go on with the other icons.
bool save(const QImage &im, const QString &root, const QString &name)
{
    const QString path = QDir(root).filePath("resources/" + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!im.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Gives each icon a fresh transparent canvas and a light round-capped pen, then lets f draw. No
// brush is set, so paths stay unfilled. Changes f makes to the painter end with this call.
QImage draw(const std::function<void(QPainter &)> &f)
{
    QImage im(32, 32, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(235, 235, 235), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    f(p);
    return im;
}

// A curved arrow from right to left (mirrored for redo).
void curvedArrow(QPainter &p, bool mirrored)
{
    // Together the two calls map x to 32 - x, so the arrow tip at (7, 12) lands at (25, 12).
    if (mirrored) {
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(25, 24);
    path.cubicTo(25, 12, 16, 10, 8, 12);
    p.drawPath(path);
    p.drawPolyline(QPolygonF() << QPointF(12, 6) << QPointF(7, 12) << QPointF(13, 17));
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
    // The &= operator does not short-circuit, so a failed icon does not stop the later ones, yet
    // still makes the exit code 1.
    ok &= save(draw([](QPainter &p) { curvedArrow(p, false); }), root, "undo-light-l.png");
    ok &= save(draw([](QPainter &p) { curvedArrow(p, true); }), root, "redo-light-l.png");
    ok &= save(draw([](QPainter &p) {
        p.drawArc(QRectF(7, 7, 18, 18), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF() << QPointF(19, 4) << QPointF(21, 9.5) << QPointF(15.5, 11));
    }), root, "reset-light-l.png");
    ok &= save(draw([](QPainter &p) {
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
    }), root, "close-light-l.png");
    return ok ? 0 : 1;
}
