// Draws the pictures of the module framework and the module screens: panel and preset icons,
// arrows, eyes, tabs, the module tiles, the HSL band icons, the crop tools and aspect shapes. Usage: kv_modulepicturesgen <output folder>; writes <folder>/resources/*.png.
#include <QColor>
#include <QConicalGradient>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// The parent folder is made first, so a new output folder needs no preparation. The result of
// mkpath is not tested, because a missing folder shows up as a failed save just after. A failure
// gives a message and false instead of ending the program, so main can go on with the remaining
// pictures.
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

// Runs f once on a painter over a cleared w x h image and hands back the picture. f has finished
// before draw returns, so the lambdas in main can capture locals and loop variables by reference.
QImage draw(int w, int h, const std::function<void(QPainter &)> &f)
{
    QImage im(w, h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before the first stroke.
    // Whatever f leaves untouched stays see-through.
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    f(p);
    return im;
}

// Round caps reach half the pen width past the end points: a line of width 2 from x 4 to 18 covers
// 3 to 19. Coordinates close to the image edge must leave room for that.
QPen pen(QColor c, double w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Three horizontal slider tracks with knobs at different places.
void sliders(QPainter &p, QColor c, double s)
{
    // The factor s scales positions, pen width and knobs together; at 1.0 the drawing fits a 22 x
    // 22 picture.
    p.setPen(pen(c, 1.6 * s));
    const double xs[3] = { 0.35, 0.7, 0.5 };
    for (int i = 0; i < 3; ++i) {
        // At s = 1 the tracks lie at y 5, 11 and 17 and run from x 3 to 19. The knobs then sit at
        // x 3 + 16 * 0.35 = 8.6, 14.2 and 11.
        const double y = (5 + 6 * i) * s;
        p.drawLine(QPointF(3 * s, y), QPointF(19 * s, y));
        p.setBrush(c);
        p.drawEllipse(QPointF((3 + 16 * xs[i]) * s, y), 2.2 * s, 2.2 * s);
    }
}

// Open and closed share the upper lid, in coordinates of a 22 x 22 picture. The brush is still
// unset when the lid is drawn, so it stays an outline.
void eye(QPainter &p, bool open)
{
    const QColor c(235, 235, 235);
    p.setPen(pen(c, 1.5));
    QPainterPath lid;
    lid.moveTo(1.5, 11);
    // A quadratic curve reaches only halfway to its control point: with the ends at y 11 and the
    // control at y 1, the lid peaks at y 6. The lower lid mirrors it and reaches y 16.
    lid.quadTo(11, 1, 20.5, 11);
    if (open)
        lid.quadTo(11, 21, 1.5, 11);
    p.drawPath(lid);
    if (open) {
        p.setBrush(c);
        p.drawEllipse(QPointF(11, 11), 3, 3);
    } else {
        // The lashes fan outwards because their lower ends are 4.5 apart and the upper ones 4: the
        // first runs from x 5 to 4, the last from x 17 to 17.5.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(5 + 4 * i, 13.5), QPointF(4 + 4.5 * i, 17));
        p.drawLine(QPointF(3, 19), QPointF(19, 3));
    }
}

void tile(QPainter &p, int w, int h, int kind)
{
    // Transparent so the module colour shows; a light motif towards the right end, clear of the
    // title lines that the list centres over the tile.
    p.setPen(pen(QColor(255, 255, 255, 90), 2));
    p.setBrush(Qt::NoBrush);
    // For the 300 x 100 tiles this gives x 204 to 276 and y 28 to 72. The motifs are placed
    // relative to it, but knob radii and crop offsets are fixed pixels and do not grow with the
    // tile.
    const QRectF r(w * 0.68, h * 0.28, w * 0.24, h * 0.44);
    switch (kind) {
    case 0: // adjust: sliders
        for (int i = 0; i < 3; ++i) {
            // With a 300 x 100 tile the tracks stand at x 218.4, 240 and 261.6, and the knobs step
            // down through y 41.2, 50 and 58.8.
            const double x = r.left() + r.width() * (0.2 + 0.3 * i);
            p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
            p.drawEllipse(QPointF(x, r.top() + r.height() * (0.3 + 0.2 * i)), 4, 4);
        }
        break;
    case 1: // contrast: half-filled circle
        p.drawEllipse(r.center(), r.height() / 2, r.height() / 2);
        p.setBrush(QColor(255, 255, 255, 90));
        // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 90 degrees and spanning 180 therefore fills the left half.
        p.drawPie(QRectF(r.center().x() - r.height() / 2, r.top(), r.height(), r.height()), 90 * 16, 180 * 16);
        break;
    case 2: // hsl: three circles
        // In a 300 x 100 tile the centres are 18 apart. Radius 8 plus half the pen of 2 makes 9,
        // so neighbouring rings just touch.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(r.left() + r.width() * (0.25 + 0.25 * i), r.center().y()), 8, 8);
        break;
    case 3: // corner
        p.drawPolyline(QPolygonF() << QPointF(r.left(), r.bottom()) << r.topLeft() << QPointF(r.right(), r.top()));
        break;
    default: // crop
        // Two L shapes, each overshooting the crossing corners, form the crop mark: the first goes
        // down the left side and along the bottom, the second along the top and down the right
        // side.
        p.drawLine(QPointF(r.left() + 6, r.top() - 4), QPointF(r.left() + 6, r.bottom() - 6));
        p.drawLine(QPointF(r.left() + 6, r.bottom() - 6), QPointF(r.right() + 4, r.bottom() - 6));
        p.drawLine(QPointF(r.left() - 4, r.top() + 6), QPointF(r.right() - 6, r.top() + 6));
        p.drawLine(QPointF(r.right() - 6, r.top() + 6), QPointF(r.right() - 6, r.bottom() + 4));
        break;
    }
    // The shade runs from clear at the top to a faint black at the bottom. It is painted last, so
    // it darkens the lower part of the motif as well as the module colour behind the tile.
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, 70));
    p.fillRect(QRectF(0, 0, w, h), g);
}

// An aspect shape: a frame of ratio rw:rh (or a dashed free frame when rw is 0) in 40 x 30.
void aspect(QPainter &p, double rw, double rh)
{
    const QColor c(235, 235, 235);
    QPen pe = pen(c, 1.5);
    // This test also keeps a zero rw out of the division below. Only rw is checked, so a caller
    // passing a positive rw must pass a positive rh too.
    if (rw <= 0) {
        pe.setStyle(Qt::DashLine);
        p.setPen(pe);
        p.drawRect(QRectF(6.5, 5.5, 27, 19));
        return;
    }
    // The smaller factor wins, so the frame fits within 26 x 24 whichever side is longer. For 3:2
    // it is 26 / 3 = 8.67, giving 26 x 17.3; for 3:4 it is 24 / 4 = 6, giving 18 x 24.
    const double s = std::min(26.0 / rw, 24.0 / rh);
    const double w = rw * s, h = rh * s;
    p.setPen(pe);
    // The frame is centred on (20, 15), the middle of the 40 x 30 picture; the dashed free frame
    // has the same centre.
    p.drawRect(QRectF(20 - w / 2, 15 - h / 2, w, h));
}

} // namespace

// Exit codes are 0 when all pictures were written, 1 when at least one failed and 2 for wrong
// arguments. No application object is created, which is enough for painting shapes on a QImage;
// drawing text would need one for the fonts.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QColor white(235, 235, 235), light(200, 200, 200);
    bool ok = true;

    // With &= the right side is evaluated even when ok is already false, so one failed file does
    // not keep the later ones from being drawn. Using && here would skip them.
    ok &= save(draw(22, 22, [&](QPainter &p) { // back to the presets: an arrow left over a grid
        p.setPen(pen(white, 2));
        p.drawLine(QPointF(4, 11), QPointF(18, 11));
        p.drawPolyline(QPolygonF() << QPointF(9, 6) << QPointF(4, 11) << QPointF(9, 16));
    }), root, "back2.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // picture with a mountain
        p.setPen(pen(white, 1.5));
        p.drawRoundedRect(QRectF(2.5, 4.5, 17, 13), 1.5, 1.5);
        p.drawPolyline(QPolygonF() << QPointF(4, 15) << QPointF(9, 9) << QPointF(12, 12) << QPointF(14, 10) << QPointF(18, 15));
        p.drawEllipse(QPointF(15, 8), 1.2, 1.2);
    }), root, "picturePort.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { sliders(p, white, 1.0); }), root, "slidersPort2_white.png");
    ok &= save(draw(41, 41, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(15, 154, 248, 220));
        p.drawEllipse(QPointF(20.5, 20.5), 19, 19);
        // The slider drawing is centred on (11, 11) in its own coordinates. The shift brings that
        // point to (20, 20.5), about the middle of the disc.
        p.translate(9, 9.5);
        sliders(p, Qt::white, 1.0);
    }), root, "slidersPort2.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // plus in a circle
        p.setPen(pen(white, 1.6));
        p.drawEllipse(QPointF(11, 11), 8.5, 8.5);
        p.drawLine(QPointF(11, 6.5), QPointF(11, 15.5));
        p.drawLine(QPointF(6.5, 11), QPointF(15.5, 11));
    }), root, "add2.png");
    ok &= save(draw(16, 16, [&](QPainter &p) { // bin
        p.setPen(pen(white, 1.3));
        p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
        p.drawLine(QPointF(6, 4), QPointF(6.5, 2));
        p.drawLine(QPointF(6.5, 2), QPointF(9.5, 2));
        p.drawLine(QPointF(9.5, 2), QPointF(10, 4));
        p.drawPolyline(QPolygonF() << QPointF(4, 4) << QPointF(5, 14) << QPointF(11, 14) << QPointF(12, 4));
        p.drawLine(QPointF(8, 6.5), QPointF(8, 12));
    }), root, "trash.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // circular arrow
        p.setPen(pen(white, 1.8));
        // The arc starts at 100 degrees, just left of the top, and runs 290 degrees
        // counterclockwise to 30 degrees. That leaves a gap of 70 degrees at the upper right, and
        // the arrowhead sits at the start of the arc.
        p.drawArc(QRectF(4, 4, 14, 14), 100 * 16, 290 * 16);
        p.drawPolyline(QPolygonF() << QPointF(6.5, 3) << QPointF(10.5, 4.5) << QPointF(8, 8));
    }), root, "reset2.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // brush
        p.setPen(pen(white, 2.2));
        p.drawLine(QPointF(18, 3), QPointF(10, 12));
        // The handle needs the wide pen, the tip none: an outline would swell the filled shape.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        QPainterPath tip;
        tip.moveTo(9, 11);
        tip.cubicTo(4, 11, 5, 17, 3, 19);
        tip.cubicTo(8, 19, 12, 17, 11, 13);
        tip.closeSubpath();
        p.drawPath(tip);
    }), root, "brush.png");
    ok &= save(draw(16, 16, [&](QPainter &p) { // paper plane
        p.setPen(pen(light, 1.2));
        p.drawPolygon(QPolygonF() << QPointF(1.5, 7.5) << QPointF(14.5, 2) << QPointF(10, 14) << QPointF(7.5, 9));
        p.drawLine(QPointF(7.5, 9), QPointF(14.5, 2));
    }), root, "send-light-s.png");
    ok &= save(draw(16, 16, [&](QPainter &p) { // heart
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        QPainterPath h;
        h.moveTo(8, 14);
        // The right half mirrors the left about x 8, so a point x there matches 16 - x here, such
        // as 4 and 12. Change both halves together to keep the heart even.
        h.cubicTo(1, 9, 0.5, 4, 4, 2.5);
        h.cubicTo(6, 1.8, 7.5, 3, 8, 4.5);
        h.cubicTo(8.5, 3, 10, 1.8, 12, 2.5);
        h.cubicTo(15.5, 4, 15, 9, 8, 14);
        p.drawPath(h);
    }), root, "heart.png");
    ok &= save(draw(12, 12, [&](QPainter &p) {
        p.setPen(pen(white, 1.6));
        p.drawPolyline(QPolygonF() << QPointF(2, 4) << QPointF(6, 8.5) << QPointF(10, 4));
    }), root, "arrow-down-l.png");
    ok &= save(draw(12, 12, [&](QPainter &p) {
        p.setPen(pen(white, 1.6));
        // This is the down arrow flipped within the 12 pixel height: each y becomes 12 - y.
        p.drawPolyline(QPolygonF() << QPointF(2, 8) << QPointF(6, 3.5) << QPointF(10, 8));
    }), root, "arrow-up-l.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { eye(p, true); }), root, "open-eye-white.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { eye(p, false); }), root, "closed-eye-white.png");
    ok &= save(draw(60, 6, [&](QPainter &p) { // value track with a centre mark
        p.fillRect(QRectF(0, 2, 60, 2), QColor(90, 90, 90));
        // The mark is one pixel wide but centred on x 30, the exact middle, so antialiasing
        // spreads it over columns 29 and 30.
        p.fillRect(QRectF(29.5, 0, 1, 6), QColor(160, 160, 160));
    }), root, "indicator-bar-l.png");
    for (int selected = 0; selected < 2; ++selected) {
        ok &= save(draw(70, 16, [&](QPainter &p) {
            QLinearGradient g(0, 0, 0, 16);
            g.setColorAt(0, selected ? QColor(15, 154, 248) : QColor(90, 94, 95));
            g.setColorAt(1, selected ? QColor(10, 110, 180) : QColor(76, 80, 81));
            p.setPen(QPen(QColor(34, 37, 37), 1));
            p.setBrush(g);
            // The half pixel inset puts the one pixel outline on pixel centres, which keeps its
            // straight edges sharp and inside the 70 x 16 picture.
            p.drawRoundedRect(QRectF(0.5, 0.5, 69, 15), 3, 3);
        }), root, selected ? "tab_selected.png" : "tabs_standard.png");
    }
    ok &= save(draw(22, 22, [&](QPainter &p) { // reset: circular arrow, light
        p.setPen(pen(light, 1.8));
        // Same arc and arrowhead as reset2.png, only in the lighter colour; a change of shape has
        // to be made in both places.
        p.drawArc(QRectF(4, 4, 14, 14), 100 * 16, 290 * 16);
        p.drawPolyline(QPolygonF() << QPointF(6.5, 3) << QPointF(10.5, 4.5) << QPointF(8, 8));
    }), root, "reset-light-s.png");
    for (int forward = 0; forward < 2; ++forward) { // undo / redo: a hooked arrow
        ok &= save(draw(22, 22, [&](QPainter &p) {
            if (forward) {
                // Together these two calls map x to 22 - x, so the arrow tip at x 5 moves to 17.
                // The order matters: scaling first would put the drawing at negative x, outside
                // the picture.
                p.translate(22, 0);
                p.scale(-1, 1);
            }
            p.setPen(pen(white, 1.8));
            QPainterPath a;
            a.moveTo(5, 9);
            a.lineTo(13, 9);
            // The curve turns the line back on itself: it leaves (13, 9) to the right and comes
            // back at (13, 18), bulging towards x 19.
            a.cubicTo(19, 9, 19, 18, 13, 18);
            a.lineTo(8, 18);
            p.drawPath(a);
            p.drawPolyline(QPolygonF() << QPointF(9, 5) << QPointF(5, 9) << QPointF(9, 13));
        }), root, forward ? "redoPort.png" : "undoPort.png");
    }
    // Mask brush panel.
    for (int forward = 0; forward < 2; ++forward) { // undo / redo: a small curved arrow, light
        ok &= save(draw(22, 22, [&](QPainter &p) {
            if (forward) {
                p.translate(22, 0);
                p.scale(-1, 1);
            }
            p.setPen(pen(light, 1.6));
            // From 0 over 180 degrees is the upper half of the ellipse, ending at its left edge
            // (5, 11.5), where the arrowhead points. Redo uses the same mirroring as above.
            p.drawArc(QRectF(5, 6, 12, 11), 0, 180 * 16);
            p.drawPolyline(QPolygonF() << QPointF(2.5, 9) << QPointF(5, 12) << QPointF(8, 9.5));
        }), root, forward ? "redo-light-s.png" : "undo-light-s.png");
    }
    ok &= save(draw(22, 22, [&](QPainter &p) { // a tool: a ring half filled with a middle grey
        p.setPen(pen(white, 1.5));
        p.setBrush(QColor(128, 128, 128));
        // A chord closes the left half with a straight vertical edge. The brush has to be cleared
        // before the full ring, or the ring would fill the right half grey too.
        p.drawChord(QRectF(4, 4, 14, 14), 90 * 16, 180 * 16);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 14, 14));
    }), root, "med-tone-s.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // invert: a disc, white on one side, black on the other
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The black half goes from 45 to 225 degrees, the upper left; the white half takes the
        // other 180 degrees. Both are drawn without a pen, and the ring comes last so that it lies
        // over their edges.
        p.drawPie(QRectF(4, 4, 14, 14), 45 * 16, 180 * 16);
        p.setBrush(white);
        p.drawPie(QRectF(4, 4, 14, 14), 225 * 16, 180 * 16);
        p.setPen(pen(white, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 14, 14));
    }), root, "invert.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // plus
        p.setPen(pen(light, 2));
        p.drawLine(QPointF(11, 3.5), QPointF(11, 18.5));
        p.drawLine(QPointF(3.5, 11), QPointF(18.5, 11));
    }), root, "plus-light-s.png");
    // The position in this list is the kind passed to tile(), so the order must match its cases;
    // crop, the last, takes the default branch. A further tile needs a name, a case and a higher
    // loop limit.
    const char *tiles[] = { "adjust-s.png", "lucidel-s.png", "hsl-s.png", "corner3.png", "crop-s.png" };
    for (int i = 0; i < 5; ++i)
        ok &= save(draw(300, 100, [&](QPainter &p) { tile(p, 300, 100, i); }), root, tiles[i]);

    // HSL band choice: hue (colour wheel), saturation (grey to red), luminance (dark to light).
    ok &= save(draw(22, 22, [&](QPainter &p) {
        QConicalGradient g(11, 11, 0);
        // Seven stops 60 degrees apart go once round the wheel. The modulo turns the last hue,
        // 360, into 0, since fromHsv accepts hues only up to 359; the first and last stops are
        // then the same red and no seam shows.
        for (int i = 0; i <= 6; ++i)
            g.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 220, 240));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(11, 11), 8, 8);
    }), root, "hue-s.png");
    ok &= save(draw(22, 22, [&](QPainter &p) {
        // The gradient runs from x 3 to 19, exactly the width of the disc (11 - 8 to 11 + 8), so
        // both end colours are reached at its edges.
        QLinearGradient g(3, 0, 19, 0);
        g.setColorAt(0, QColor(128, 128, 128));
        g.setColorAt(1, QColor(230, 40, 40));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(11, 11), 8, 8);
    }), root, "saturation-s.png");
    ok &= save(draw(22, 22, [&](QPainter &p) {
        QLinearGradient g(3, 0, 19, 0);
        g.setColorAt(0, QColor(20, 20, 20));
        g.setColorAt(1, QColor(250, 250, 250));
        // Unlike the other two band icons this one has an outline: the mid grey keeps the edge
        // visible where the fill is nearly black or nearly white.
        p.setPen(pen(QColor(150, 150, 150), 1));
        p.setBrush(g);
        p.drawEllipse(QPointF(11, 11), 8, 8);
    }), root, "luminance-s.png");
    // Crop screen tools.
    ok &= save(draw(22, 22, [&](QPainter &p) {
        p.setPen(pen(white, 2));
        p.drawPolyline(QPolygonF() << QPointF(4, 11.5) << QPointF(9, 16.5) << QPointF(18, 6));
    }), root, "check-light-s.png");
    ok &= save(draw(22, 22, [&](QPainter &p) {
        p.setPen(pen(white, 2));
        p.drawLine(QPointF(5, 5), QPointF(17, 17));
        p.drawLine(QPointF(17, 5), QPointF(5, 17));
    }), root, "close-light-s.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // half picture, half outline
        p.setPen(pen(white, 1.5));
        p.drawRect(QRectF(3.5, 5.5, 15, 11));
        // 7.5 is half the frame's width of 15, so the fill ends at x 11, the middle of the
        // picture.
        p.fillRect(QRectF(3.5, 5.5, 7.5, 11), white);
    }), root, "beforeAfter-light-s.png");
    // Preset tool bar.
    ok &= save(draw(22, 22, [&](QPainter &p) { // presets: three stacked cards
        p.setPen(pen(white, 1.5));
        // The cards have no fill, so the outlines of the ones behind show through. Each is moved
        // by (2, 3), which puts the last at x 8.5 to 19.5 and y 10.5 to 18.5.
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(4.5 + 2 * i, 4.5 + 3 * i, 11, 8), 1.5, 1.5);
    }), root, "presets-light-s.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // save: a floppy disk
        p.setPen(pen(white, 1.5));
        p.drawPolygon(QPolygonF() << QPointF(3.5, 3.5) << QPointF(15.5, 3.5) << QPointF(18.5, 6.5)
                                  << QPointF(18.5, 18.5) << QPointF(3.5, 18.5));
        p.drawRect(QRectF(7, 3.5, 7, 5));
        p.drawRect(QRectF(6.5, 12.5, 9, 6));
    }), root, "disk.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // help: a question mark in a ring
        p.setPen(pen(white, 1.5));
        p.drawEllipse(QPointF(11, 11), 8, 8);
        QPainterPath q;
        q.moveTo(8.5, 8.5);
        q.cubicTo(8.5, 5.5, 13.5, 5.5, 13.5, 8.5);
        q.cubicTo(13.5, 10.5, 11, 10.5, 11, 13);
        // The hook is drawn while no brush is set; with one, Qt would close the open path and fill
        // it. Only the dot below is filled.
        p.drawPath(q);
        p.setBrush(white);
        p.drawEllipse(QPointF(11, 15.8), 0.8, 0.8);
    }), root, "questionMark-light-s.png");
    ok &= save(draw(22, 22, [&](QPainter &p) { // a frame with a clockwise arrow over it
        p.setPen(pen(white, 1.5));
        p.drawRect(QRectF(4.5, 10.5, 10, 8));
        // A negative span runs clockwise: from 180 degrees at the left over the top to 30 degrees
        // at the right, where the arrowhead is.
        p.drawArc(QRectF(6, 3, 12, 12), 180 * 16, -150 * 16);
        p.drawPolyline(QPolygonF() << QPointF(16, 3.5) << QPointF(17.4, 7.2) << QPointF(13.5, 7.5));
    }), root, "rotate_cw.png");
    ok &= save(draw(200, 6, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 90));
        p.drawRoundedRect(QRectF(0, 2, 200, 2), 1, 1);
    }), root, "slider-background-s.png");
    ok &= save(draw(18, 18, [&](QPainter &p) {
        p.setPen(pen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(220, 220, 220));
        p.drawEllipse(QPointF(9, 9), 7.5, 7.5);
    }), root, "slider-handle-s.png");
    // A width of 0 selects the dashed free frame in aspect(). Only the proportion counts, so 3:2
    // and 6:4 give the same frame.
    const struct { const char *name; double w, h; } aspects[] = {
        { "aspect_unconstrained.png", 0, 0 }, { "aspect_original.png", 3, 2 }, { "aspect_square.png", 1, 1 },
        { "aspect_4x3.png", 4, 3 }, { "aspect_3x4.png", 3, 4 }, { "aspect_6x4.png", 6, 4 }, { "aspect_4x6.png", 4, 6 },
        { "aspect_7x5.png", 7, 5 }, { "aspect_5x7.png", 5, 7 }, { "aspect_10x8.png", 10, 8 },
        { "aspect_8x10.png", 8, 10 } };
    for (const auto &a : aspects)
        ok &= save(draw(40, 30, [&](QPainter &p) {
            aspect(p, a.w, a.h);
            // The name is a plain char pointer, so it is wrapped in a std::string to compare the
            // text and not the addresses. The mountain is what tells this picture from
            // aspect_6x4.png.
            if (std::string(a.name) == "aspect_original.png") { // a small mountain inside
                p.setPen(pen(white, 1));
                p.drawPolyline(QPolygonF() << QPointF(13, 20) << QPointF(18, 14) << QPointF(21, 17) << QPointF(27, 20));
            }
        }), root, a.name);
    return ok ? 0 : 1;
}
