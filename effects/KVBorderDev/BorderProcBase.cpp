/*
 * Renders a border mask on the GPU at half resolution and blends border, spread and image on the
 * CPU. procInputs creates the program, uploads its textures and sizes the targets, so it must come
 * before renderMask, which uses the program without testing it. renderMask fills m_mask or keeps
 * the last one, cutMask picks the part for the requested region, and composite blends the colour
 * plane with it directly and the luma plane through an enlarged copy made in bands.
 */
#include "BorderProcBase.h"
#include "KvLog.h"
#include "CvUtils.h"
#include "GLBorderBase.h"

#include <QDebug>
#include <opencv2/imgproc.hpp>

namespace {

inline uchar lumaOf(float r, float g, float b)
{
    // The fraction is cut off, so pure red gives int(76.245) = 76. The clamp keeps colours outside
    // 0..1 from wrapping round in the byte.
    const int v = int(255.0f * (0.299f * r + 0.587f * g + 0.114f * b));
    return uchar(std::min(255, std::max(0, v)));
}

// Tile view for the passes: RGB fractions and luma of each tile pixel.
struct Tile
{
    cv::Mat rgba;
    cv::Mat luma;

    explicit Tile(const cv::Mat &tile)
    {
        // A tile that is empty or not 8-bit with four channels leaves both matrices empty; valid()
        // is then false and the composite falls back to the plain colours.
        if (tile.empty() || tile.type() != CV_8UC4)
            return;
        rgba = tile;
        luma.create(tile.rows, tile.cols, CV_8UC1);
        for (int y = 0; y < tile.rows; ++y) {
            const cv::Vec4b *s = tile.ptr<cv::Vec4b>(y);
            uchar *o = luma.ptr<uchar>(y);
            for (int x = 0; x < tile.cols; ++x)
                o[x] = lumaOf(s[x][0] / 255.0f, s[x][1] / 255.0f, s[x][2] / 255.0f);
        }
    }
    bool valid() const { return !rgba.empty(); }
    int index(int i, int num, int den, int size) const
    {
        // The product is computed in 64 bits so that it can't overflow, then wrapped: i = 700 with
        // num 2, den 1 and size 512 gives 1400 % 512 = 376. A C++ remainder can be negative, hence
        // the shift by size.
        const long long v = (long long)i * num / den % size;
        return int(v < 0 ? v + size : v);
    }
};

} // namespace

BorderProcBase::BorderProcBase(QObject *effect) : TImProc(effect) {}

BorderProcBase::~BorderProcBase()
{
    releaseGLResources();
}

bool BorderProcBase::procInputs(ESTImage in, ESTImage)
{
    if (in.isEmpty())
        return false;
    qCDebug(lcEffects) << "Border::procFullInput - entered";
    // The program outlives a change of input and is created again only after releaseGLResources
    // has cleared it.
    if (!m_program)
        m_program = createProgram();
    rebuildTextureTargets();
    const cv::Mat half = in.halfRGBA();
    m_inputTexture = ESFbo(half.cols, half.rows, 1);
    m_maskTarget = ESFbo(half.cols, half.rows, 1);
    m_mask = cv::Mat::zeros(half.rows, half.cols, half.type());
    m_maskValid = false;
    return true;
}

bool BorderProcBase::releaseGLResources()
{
    m_inputTexture = ESFbo();
    m_maskTarget = ESFbo();
    for (ESFbo &t : m_textureTargets)
        t = ESFbo();
    delete m_program;
    // Nulling the pointer makes a repeated release harmless, including the one from the
    // destructor.
    m_program = nullptr;
    m_maskValid = false;
    return true;
}

void BorderProcBase::rebuildTextureTargets()
{
    // Slots 0 to 4 feed the shader; the colour tile in slot 5 is read on the CPU by composite
    // instead.
    for (int i = 0; i < 5; ++i) {
        const cv::Mat &image = m_program->texture(i);
        m_program->textureSize[i] = QVector2D(image.cols, image.rows);
        m_textureTargets[i] = ESFbo(image.cols, image.rows, 1);
        if (!image.empty())
            m_textureTargets[i].upload(image.isContinuous() ? image : image.clone());
    }
    m_maskValid = false;
}

bool BorderProcBase::renderMask(const ESTImage &in, const QVariantMap &params, const QStringList &compositeOnly)
{
    QVariantMap maskParams = params;
    for (const QString &k : compositeOnly)
        maskParams.remove(k);
    m_maskReused = m_maskValid && in.uid() == m_maskInputUid && maskParams == m_maskParams;
    if (m_maskReused)
        return true;
    // Cleared before any work, so an early return leaves the mask marked stale; it is set again
    // only after the download.
    m_maskValid = false;
    if (isCancelled())
        return false;
    m_program->imageSize = QVector2D(m_inputTexture.width(), m_inputTexture.height());
    m_program->decFactor = float(in.dec());
    const cv::Mat half = in.halfRGBA();
    m_inputTexture.upload(half.isContinuous() ? half : half.clone());
    QList<ESFbo> inputs;
    // The order matters: the input is at index 0 and slot i at index i + 1, the same numbering as
    // in the texture1Size to texture5Size uniforms.
    inputs << m_inputTexture;
    for (const ESFbo &t : m_textureTargets)
        inputs << t;
    m_program->proc(inputs, m_maskTarget);
    if (isCancelled()) // the pass may have stopped part-way
        return false;
    m_maskTarget.download(m_mask);
    m_maskValid = true;
    m_maskInputUid = in.uid();
    m_maskParams = maskParams;
    // A cancel that arrives during the download still fails this request, but the finished mask
    // stays valid for the next one.
    return !isCancelled();
}

cv::Mat BorderProcBase::cutMask(const cv::Mat &mask, const ESTImage &in)
{
    const cv::Mat half = in.halfRGBA();
    // The offset counts full-resolution pixels, so it is halved: (200, 100) starts the cut at
    // (100, 50).
    const cv::Rect rect(in.offset().x() / 2, in.offset().y() / 2, half.cols, half.rows);
    // OpenCV throws on a region that leaves the matrix, so the cut is made only when the
    // intersection equals the whole rectangle.
    if ((rect & cv::Rect(0, 0, mask.cols, mask.rows)) != rect) {
        qCWarning(lcEffects) << "Border: region at offset" << in.offset() << "lies outside the mask; the mask is used whole";
        if (mask.size() == half.size())
            return mask;
        cv::Mat out;
        cv::resize(mask, out, half.size(), 0, 0, cv::INTER_LINEAR);
        return out;
    }
    // This is a view sharing the mask's pixels, not a copy.
    return mask(rect);
}

ESTImage BorderProcBase::composite(const ESTImage &in, const cv::Mat &halfMask, const cv::Mat &tileImage,
                                   const Composite &c)
{
    const Tile tile(tileImage);
    const cv::Mat srcHalf = in.halfRGBA();
    const cv::Mat srcY = in.fullY();
    const float c1[3] = {c.c1.x(), c.c1.y(), c.c1.z()};
    const float c2[3] = {c.c2.x(), c.c2.y(), c.c2.z()};
    const bool tileColour = c.tileColour && tile.valid();
    const bool tileLuma = c.tileLuma && tile.valid();
    const int outerCh = c.outerChannel, innerCh = c.innerChannel;

    cv::Mat half = CvUtils::largeMat(srcHalf.rows, srcHalf.cols, CV_8UC4);
    // Each worker writes just the output rows of its own range, so no locking is needed.
    cv::parallel_for_(cv::Range(0, half.rows), [&](const cv::Range &range) {
        for (int i = range.start; i < range.end; ++i) {
            const cv::Vec4b *m = halfMask.ptr<cv::Vec4b>(i);
            const cv::Vec4b *s = srcHalf.ptr<cv::Vec4b>(i);
            cv::Vec4b *o = half.ptr<cv::Vec4b>(i);
            const cv::Vec4b *tileRow =
                tileColour ? tile.rgba.ptr<cv::Vec4b>(tile.index(i, c.colourNum, c.colourDen, tile.rgba.rows)) : nullptr;
            for (int j = 0; j < half.cols; ++j) {
                const float G = m[j][outerCh] / 255.0f;
                const float B = m[j][innerCh] / 255.0f;
                float b1[3] = {c1[0], c1[1], c1[2]};
                float b2[3] = {c2[0], c2[1], c2[2]};
                if (tileRow) {
                    const cv::Vec4b &t = tileRow[tile.index(j, c.colourNum, c.colourDen, tile.rgba.cols)];
                    for (int k = 0; k < 3; ++k) {
                        b1[k] = t[k] / 255.0f;
                        // The spread zone follows the tile only in single tone; otherwise it keeps
                        // c2.
                        if (c.singleTone)
                            b2[k] = b1[k];
                    }
                }
                // The three weights add up to 1: G * B for the image, 1 - G for the border and G *
                // (1 - B) for the spread. With G = 0.8 and B = 0.5 they are 0.4, 0.2 and 0.4, so
                // colours within 0..1 can't overflow the byte.
                for (int k = 0; k < 3; ++k)
                    o[j][k] = uchar(int(s[j][k] * G * B + 255.0f * (1.0f - G) * b1[k] + 255.0f * (1.0f - B) * G * b2[k]));
                o[j][3] = 255;
            }
        }
    });

    const uchar plainL1 = lumaOf(c1[0], c1[1], c1[2]);
    const uchar plainL2 = lumaOf(c2[0], c2[1], c2[2]);
    cv::Mat y = CvUtils::largeMat(srcY.rows, srcY.cols, CV_8UC1);
    // The full-size mask is made and used band by band, never whole.
    pyrUpToSizeInBands(halfMask, y.size(), [&](const cv::Mat &fullMask, int y0, int y1, int maskRow0) {
        for (int i = y0; i < y1; ++i) {
            // fullMask holds one band starting at row maskRow0 of the full mask: with maskRow0 at
            // 96, output row 100 is row 4 here.
            const cv::Vec4b *m = fullMask.ptr<cv::Vec4b>(i - maskRow0);
            const uchar *s = srcY.ptr<uchar>(i);
            uchar *o = y.ptr<uchar>(i);
            const uchar *tileRow =
                tileLuma ? tile.luma.ptr<uchar>(tile.index(i, c.lumaNum, c.lumaDen, tile.luma.rows)) : nullptr;
            for (int j = 0; j < y.cols; ++j) {
                const float G = m[j][outerCh] / 255.0f;
                const float B = m[j][innerCh] / 255.0f;
                const uchar L1 = tileRow ? tileRow[tile.index(j, c.lumaNum, c.lumaDen, tile.luma.cols)] : plainL1;
                const uchar L2 = c.singleTone ? L1 : plainL2;
                // The same three weights as in the colour pass, applied to luma.
                o[j] = uchar(int((1.0f - B) * G * L2 + (1.0f - G) * L1 + s[j] * G * B));
            }
        }
    });
    return ESTImage(half, y, in.dec(), in.offset());
}
