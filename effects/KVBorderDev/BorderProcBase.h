#pragma once

#include "ESFbo.h"
#include "TImProc.h"

#include <QStringList>
#include <QVariantMap>
#include <QVector3D>
#include <opencv2/core.hpp>

class GLBorderBase;

// Shared part of the border processors: the GL targets, the half-resolution mask render and
// the CPU composite of the border, spread and image zones.
class BorderProcBase : public TImProc
{
    Q_OBJECT
public:
    explicit BorderProcBase(QObject *effect);
    ~BorderProcBase() override;

    bool procInputs(ESTImage in, ESTImage in1) override;
    virtual bool releaseGLResources();
    // True when the last request composited the mask of the one before.
    bool maskReused() const { return m_maskReused; }

    // How the two composite passes read the mask and the colour tile.
    struct Composite
    {
        int outerChannel = 1;
        int innerChannel = 2;
        QVector3D c1;            // border colour, 0..1
        QVector3D c2;            // spread colour, 0..1
        bool singleTone = true;  // the spread colour follows the border colour (and the tile)
        bool tileColour = false; // the tile replaces c1 in the colour pass
        bool tileLuma = false;   // ... and in the luma pass
        // Tile pixel of plane pixel (i, j): (floor(i * num / den), floor(j * num / den)) modulo the tile.
        int colourNum = 2, colourDen = 1;
        int lumaNum = 1, lumaDen = 1;
    };

    // Composites in with the mask; the tile may be empty or of any size.
    static ESTImage composite(const ESTImage &in, const cv::Mat &halfMask, const cv::Mat &tile, const Composite &c);
    // The part of the mask at the input's offset, or the whole mask (with a warning) when that
    // part does not lie inside it.
    static cv::Mat cutMask(const cv::Mat &mask, const ESTImage &in);

protected:
    virtual GLBorderBase *createProgram() = 0;
    GLBorderBase *program() const { return m_program; }
    // Rebuilds the five texture targets from the program's images 1 to 5.
    void rebuildTextureTargets();
    // Uploads the colour plane and renders the mask into `mask`, unless the mask of the last render
    // holds: the same input and texture targets, and params equal to the last ones apart from the
    // keys in compositeOnly (which only the composite reads). False when the request was cancelled.
    bool renderMask(const ESTImage &in, const QVariantMap &params, const QStringList &compositeOnly);

    QVector3D m_grungeChannelSelector;
    QVector3D m_stripeSelector;
    cv::Mat m_mask;

private:
    ESFbo m_inputTexture;
    ESFbo m_maskTarget;
    ESFbo m_textureTargets[5];
    GLBorderBase *m_program = nullptr;
    bool m_maskValid = false;
    bool m_maskReused = false;
    int m_maskInputUid = -1;
    QVariantMap m_maskParams;
};
