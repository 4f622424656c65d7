#pragma once

#include "SpotHealOp.h"
#include "Zeleffect.h"

#include <QHash>
#include <QPointer>
#include <QRectF>

// Spot healing and cloning. Edits are kept in full-image pixels and replayed on whatever image a
// request renders: the preview input, or the full image for a full-size request.
class SpotHeal : public Zeleffect
{
    Q_OBJECT
    Q_PROPERTY(bool bShowContour READ bShowContour WRITE setBShowContour NOTIFY bShowContourChanged)
    Q_PROPERTY(bool bShowStroke READ bShowStroke WRITE setBShowStroke NOTIFY bShowStrokeChanged)
    Q_PROPERTY(QObject *paintedItem_p READ paintedItem WRITE setPaintedItem NOTIFY paintedItemChanged)
    // Empty while renders succeed; a text from the first failed render until the next success.
    Q_PROPERTY(QString renderError READ renderError NOTIFY renderErrorChanged)

public:
    static constexpr int kUndoDepth = 50;

    explicit SpotHeal(QObject *parent = nullptr);
    ~SpotHeal() override;

    TImProc *createProc() override;

    bool bShowContour() const { return m_showContour; }
    bool bShowStroke() const { return m_showStroke; }
    QObject *paintedItem() const { return m_paintedItem; }
    QString renderError() const { return m_renderError; }
    void setBShowContour(bool value);
    void setBShowStroke(bool value);
    void setPaintedItem(QObject *item);

    int proc() override;
    int proc(QString tag) override;

    Q_INVOKABLE bool bComputing() const { return !m_pending.isEmpty(); }
    Q_INVOKABLE bool bCanReset() const;
    Q_INVOKABLE bool bCanUndo() const { return m_applied > 0; }
    Q_INVOKABLE bool bCanRedo() const { return m_applied < m_steps.size(); }
    Q_INVOKABLE void reset();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void saveCloneResult();
    // Brush diameter in the preview's pixels, at most the widest stroke the renderer draws.
    Q_INVOKABLE void setPaintedBrushSize(qreal size);
    Q_INVOKABLE qreal paintedBrushSize() const { return m_brush; }

    // Painter brush: preview points, the stroke drawn into the painted item as it goes.
    Q_INVOKABLE void paintStart(QPointF decPos);
    Q_INVOKABLE void paintDot(QPointF decPos);
    Q_INVOKABLE void paintEnd();
    // Segment brush: full-image points.
    Q_INVOKABLE void drawStart();
    Q_INVOKABLE void drawDot(QPointF from, QPointF to);
    Q_INVOKABLE void drawEnd();
    // Ends the stroke as the destination of a new clone and looks for its source.
    Q_INVOKABLE void clonePaintEnd();

    // Preview-pixel boxes of the clone being edited (empty when none).
    Q_INVOKABLE QRectF dstROI() const;
    Q_INVOKABLE QRectF srcROI() const;
    Q_INVOKABLE void cloneMoveDstStart(QPointF imPos);
    Q_INVOKABLE void cloneMoveDst(QPointF imPos);
    Q_INVOKABLE void cloneMoveDstEnd();
    Q_INVOKABLE void cloneMoveSrcStart(QPointF imPos);
    Q_INVOKABLE void cloneMoveSrc(QPointF imPos);
    Q_INVOKABLE void cloneMoveSrcEnd();

    // Undoable steps kept, and whether a clone is being edited.
    int stepCount() const { return m_steps.size(); }
    bool hasClone() const { return m_hasEdit; }
    // Tests: the next count renders fail.
    Q_INVOKABLE void injectFailures(int count) { m_failures = count; }
    // The scene a request made now would render.
    SpotHealScene scene() const;

signals:
    void bShowContourChanged(bool arg);
    void bShowStrokeChanged(bool arg);
    void paintedItemChanged();
    void renderErrorChanged();
    void bReadyToSwitchToCloneEdit();
    void bSpotHealComputeStart();
    void bSpotHealComputeFinished();

public slots:
    void setCloneSource(quint64 serial, QPointF srcShift);

protected:
    ZelCmdProcParam *createProcCmd(const QString &tag, int cmdUid) override;
    void cmdFinished(int cmdUid, bool ok) override;

private:
    int request(const QString &tag);
    void pushStep(const SpotHealOp &op);
    void clearRedo();
    bool finishStroke();
    void setRenderFailed(bool failed);
    // Diameter of a new stroke in full-image pixels.
    double strokeDiameter() const;
    // Mapping between full-image and preview pixels.
    ESTImage frame() const;
    QPointF toFull(const QPointF &decPos) const;
    QPointF toPreview(const QPointF &imPos) const;
    QRectF toPreview(const QRectF &r) const;
    void canvasSegment(const QPointF &a, const QPointF &b);
    void canvasClear();

    QVector<SpotHealOp> m_fixed; // folded out of the undo depth, always applied
    QVector<SpotHealOp> m_steps;
    int m_applied = 0;
    quint64 m_nextOpId = 1;

    SpotHealOp m_stroke;
    bool m_stroking = false;
    QPointF m_lastCanvas;
    qreal m_brush = 20.0;

    bool m_hasEdit = false;
    SpotHealOp m_edit;
    quint64 m_editSerial = 0;
    bool m_dragging = false;
    bool m_dragSrc = false;
    QPointF m_dragAnchor;
    QPointF m_dragFrom;

    bool m_showContour = false;
    bool m_showStroke = false;
    QPointer<QObject> m_paintedItem;

    // Pending requests: id -> counted in the start/finished bracket; tags of tagged requests.
    QHash<int, bool> m_pending;
    QHash<int, QString> m_tags;
    int m_bracketed = 0;
    int m_failures = 0;
    QString m_renderError;
};
