// Draws the guided tour's pictures: a framed preset thumbnail with a mouse pointer (31 x 39),
// three slider bars (41 x 41) and the step card's pointer, a white triangle pointing right
// (20 x 60, drawn at half size). Usage: kv_tutorialpicturesgen <output folder>; writes
// <folder>/resources/tutorial-grid.png, tutorial-params.png and tutorial-triangle.png.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage blank(int w, int h)
{
    QImage im(w, h, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    return im;
}

QImage grid()
{
    QImage im = blank(31, 39);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    // The thumbnail: a grey frame around a small landscape.
    p.setPen(QPen(QColor("#7a7a7a"), 2));
    p.setBrush(QColor("#f4f4f4"));
    p.drawRect(QRectF(1, 1, 26, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#8cc8f5"));
    p.drawRect(QRectF(4, 4, 20, 16));
    p.setBrush(QColor("#f1a31a"));
    p.drawEllipse(QPointF(19, 8.5), 2.5, 2.5);
    QPainterPath hill;
    hill.moveTo(4, 20);
    hill.lineTo(11, 11);
    hill.lineTo(16, 16);
    hill.lineTo(19, 13);
    hill.lineTo(24, 20);
    hill.closeSubpath();
    p.fillPath(hill, QColor("#3d8b3d"));
    // The mouse pointer over its lower right corner.
    QPainterPath arrow;
    arrow.moveTo(16, 16);
    arrow.lineTo(16, 33);
    arrow.lineTo(20, 29);
    arrow.lineTo(23, 36);
    arrow.lineTo(26, 34.5);
    arrow.lineTo(23, 28);
    arrow.lineTo(28.5, 28);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);
    return im;
}

QImage params()
{
    QImage im = blank(41, 41);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    const double ys[3] = {8, 20.5, 33};
    const double knobs[3] = {26, 12, 31};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#c8c8c8"));
        p.drawRoundedRect(QRectF(2, ys[i] - 2, 37, 4), 2, 2);
        p.setBrush(QColor("#4a90e2"));
        p.drawRoundedRect(QRectF(2, ys[i] - 2, knobs[i] - 2, 4), 2, 2);
        p.setBrush(QColor("#e2e2e2"));
        p.setPen(QPen(QColor("#6b6b6b"), 1.2));
        p.drawEllipse(QPointF(knobs[i], ys[i]), 5, 5);
    }
    return im;
}

QImage triangle()
{
    QImage im = blank(20, 60);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath t;
    t.moveTo(0, 0);
    t.lineTo(20, 30);
    t.lineTo(0, 60);
    t.closeSubpath();
    p.fillPath(t, Qt::white);
    return im;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kv_tutorialpicturesgen <folder>\n");
        return 2;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).filePath("resources");
    QDir().mkpath(dir);
    const struct {
        const char *name;
        QImage im;
    } out[] = {{"tutorial-grid.png", grid()}, {"tutorial-params.png", params()}, {"tutorial-triangle.png", triangle()}};
    for (const auto &o : out) {
        if (!o.im.save(dir + "/" + o.name, "PNG")) {
            std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(dir), o.name);
            return 1;
        }
    }
    return 0;
}
