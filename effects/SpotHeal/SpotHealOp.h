#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>
#include <opencv2/core.hpp>

// One spot-heal edit in full-image pixels: a healed stroke, a clone, or a reset of all before it.
class SpotHealOp
{
public:
    enum Kind { Heal, Clone, Reset };
    // The widest stroke, in full-image pixels, that the renderer draws (OpenCV's line limit).
    static constexpr double kMaxDiameter = 32767.0;

    quint64 id = 0;
    Kind kind = Heal;
    QVector<QPointF> pts; // stroke centre line
    double diameter = 1.0;
    QPointF dstShift; // clone: where the stroke is moved to
    QPointF srcShift; // clone: where its source lies
    bool srcAuto = false;

    // Box of the stroke with its brush, moved by shift.
    QRectF bounds(const QPointF &shift = QPointF()) const;
    // Stroke moved by shift, drawn into an 8-bit mask (255 inside) over area of an image whose
    // pixel p shows full-image point p * dec + origin.
    cv::Mat mask(const cv::Rect &area, int dec, const QPointF &origin, const QPointF &shift) const;
    // The same box in that image's pixels, whole pixels, grown by margin.
    cv::Rect area(int dec, const QPointF &origin, const QPointF &shift, int margin) const;
};

// What one request renders: the applied edits and the clone being edited.
struct SpotHealScene
{
    QVector<SpotHealOp> ops;
    int fixedCount = 0; // the first ops fell off the undo depth and never change
    bool hasEdit = false;
    SpotHealOp edit;
    quint64 editSerial = 0;
    bool showContour = false;
    bool fail = false; // injected failure (tests)
};
