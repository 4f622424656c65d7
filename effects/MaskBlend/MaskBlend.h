#pragma once

#include "Zeleffect.h"

#include <QPointF>
#include <QVector>
#include <opencv2/core.hpp>

Q_DECLARE_METATYPE(cv::Mat)

// Module result (input1) over the module's input (input) through a mask the user paints. The mask
// is 8-bit at half the full image's size; 255 shows the module result, 0 holds it back.
class MaskBlend : public Zeleffect
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(int maskMode READ maskMode WRITE setMaskMode NOTIFY maskModeChanged)
    Q_PROPERTY(qreal crSize READ crSize WRITE setCrSize NOTIFY crSizeChanged)
    Q_PROPERTY(qreal crAwareness READ crAwareness WRITE setCrAwareness NOTIFY crAwarenessChanged)
    Q_PROPERTY(bool bActiveCRDot READ bActiveCRDot NOTIFY bActiveCRDotChanged)
    Q_PROPERTY(bool bShowStroke READ bShowStroke WRITE setBShowStroke NOTIFY bShowStrokeChanged)

public:
    static constexpr int kUndoDepth = 20;

    explicit MaskBlend(QObject *parent = nullptr);
    ~MaskBlend() override;

    TImProc *createProc() override;

    qreal opacity() const { return m_opacity; }
    int maskMode() const { return m_maskMode; }
    qreal crSize() const { return m_crSize; }
    qreal crAwareness() const { return m_crAwareness; }
    bool bActiveCRDot() const { return !m_state.dots.isEmpty(); }
    bool bShowStroke() const { return m_showStroke; }
    void setOpacity(qreal v);
    void setMaskMode(int v);
    void setCrSize(qreal v);
    void setCrAwareness(qreal v);
    void setBShowStroke(bool v);

    qreal brushSize() const { return m_brushSize; }
    qreal brushInSize() const { return m_brushInSize; }
    qreal brushStrength() const { return m_brushStrength; }
    Q_INVOKABLE void setBrushSize(qreal v) { m_brushSize = qBound(0.0, v, 1.0); }
    Q_INVOKABLE void setBrushInSize(qreal v) { m_brushInSize = qBound(0.0, v, 1.0); }
    Q_INVOKABLE void setBrushStrength(qreal v) { m_brushStrength = qBound(0.0, v, 1.0); }

    // Painting, in mask pixels (half the full image's pixels).
    Q_INVOKABLE void drawStart(QPointF pos);
    Q_INVOKABLE void drawADot(QPointF pos);
    Q_INVOKABLE void drawEnd();
    Q_INVOKABLE void setColorRangeDot(QPointF pos);

    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void invertMask();
    Q_INVOKABLE void resetMask();
    Q_INVOKABLE bool bCanUndo() const { return !m_undo.isEmpty(); }
    Q_INVOKABLE bool bCanRedo() const { return !m_redo.isEmpty(); }

    // The share of the module result shown per mask pixel (255 everywhere when unedited).
    cv::Mat mask();
    cv::Size maskSize() const;
    int undoCount() const { return m_undo.size(); }

signals:
    void opacityChanged();
    void maskModeChanged();
    void crSizeChanged();
    void crAwarenessChanged();
    void bActiveCRDotChanged();
    void bShowStrokeChanged();

protected:
    ZelCmdProcParam *createProcCmd(const QString &tag, int cmdUid) override;

private:
    struct Dot
    {
        QPointF pos;
        cv::Vec3f lab;
    };
    struct State
    {
        cv::Mat painted; // CV_8UC1, empty while nothing is painted
        QVector<Dot> dots;
        bool inverted = false;
    };
    bool ensureMask();
    void pushUndo();
    void changed();
    double brushRadius() const;
    // False for a non-finite point and for one too far outside the mask for the brush to reach.
    bool paintable(const QPointF &p) const;
    void stamp(const QPointF &c);
    void commitDots();
    const cv::Mat &lab();

    State m_state;
    QVector<State> m_undo, m_redo;
    qreal m_opacity = 1.0;
    int m_maskMode = 0;
    qreal m_crSize = 0.8, m_crAwareness = 0.1;
    qreal m_brushSize = 0.2, m_brushInSize = 0.8, m_brushStrength = 1.0;
    bool m_showStroke = false;

    // Stroke in progress: the base it adds to and its own coverage (0..1).
    bool m_stroking = false;
    cv::Mat m_strokeBase, m_strokeCover;
    QPointF m_last;
    bool m_hasLast = false; // false until the stroke's first paintable point
    double m_carry = 0.0;
    bool m_dotGroup = false;

    cv::Mat m_lab;
    int m_labUid = -1;
    cv::Mat m_mask;
    bool m_maskDirty = true;
    int m_rev = 0;
};
