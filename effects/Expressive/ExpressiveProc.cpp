/*
 * Paints a picture as layers of brush strokes that follow its flow field, then lights, smudges,
 * recolours and grades the result. updateOutput drives it: preparePlane builds the working plane
 * and the field, placeStrokes computes the strokes on the CPU, drawStrokes stamps them,
 * finishPainting runs the later passes, and requestedRegion cuts out what was asked for. Steps
 * keep their output textures, and m_doneThrough marks the last one that matches m_runParams, so a
 * change repeats the work from the first step it affects. A new plane or released GL resources set
 * it back to -1.
 */
#include "ExpressiveProc.h"
#include "ParamSteps.h"
#include "KvLog.h"
#include "GLHSLAdjust.h"
#include "GLLIC.h"
#include "GLProg.h"
#include "GLSST.h"
#include "GLStrokes.h"
#include "GLTFM.h"
#include "TImprocServer.h"

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QOpenGLFunctions>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <opencv2/imgproc.hpp>

static void initExpressiveShaders()
{
    Q_INIT_RESOURCE(expressive);
}

namespace {

// Figures of the latest finished painting, or for the step the latest start, shared by all
// processors. They are atomic so that the static getters can be called from another thread.
std::atomic<int> g_lastWidth{0};
std::atomic<int> g_lastHeight{0};
std::atomic<int> g_lastStrokes{0};
std::atomic<int> g_lastFirstStep{0};

float param(const QVariantMap &p, const char *key, float low, float high)
{
    bool ok = false;
    const float v = p.value(QLatin1String(key)).toFloat(&ok);
    // Zero is inside the ranges used in this code, so a missing, non-numeric or NaN value becomes
    // 0 and not the entry of the default table. Infinities are clamped to the nearer bound.
    if (!ok || std::isnan(v))
        return 0.0f;
    return std::min(high, std::max(low, v));
}

// Deterministic hash of a stroke's cell to [0, 1).
float hash01(uint32_t a, uint32_t b, uint32_t salt)
{
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    // Keeps the top 24 bits, which a float holds exactly; the largest result is 16777215/16777216,
    // so 1 is not reached.
    return float(h >> 8) / 16777216.0f;
}

cv::Vec3f colourAt(const cv::Mat &rgba, float x, float y)
{
    // Coordinates outside the plane are pulled to its border, which lets clipExtent walk past an
    // edge. The plane itself must not be empty.
    const int xi = std::min(rgba.cols - 1, std::max(0, int(x)));
    const int yi = std::min(rgba.rows - 1, std::max(0, int(y)));
    const cv::Vec4b p = rgba.at<cv::Vec4b>(yi, xi);
    return cv::Vec3f(p[0], p[1], p[2]) / 255.0f;
}

cv::Mat toRGBA8(const QImage &image)
{
    const QImage im = image.convertToFormat(QImage::Format_RGBA8888);
    cv::Mat m(im.height(), im.width(), CV_8UC4);
    // Copied row by row, since the two images may pad their rows differently, and the matrix must
    // own its pixels once the QImage is gone.
    for (int y = 0; y < im.height(); ++y)
        memcpy(m.ptr(y), im.constScanLine(y), size_t(im.width()) * 4);
    return m;
}

template <typename T> void drop(T *&p)
{
    delete p;
    // With the pointer nulled, a second drop does nothing and the lazy creation tests work again.
    p = nullptr;
}

} // namespace

ExpressiveProc::ExpressiveProc(QObject *effect, std::shared_ptr<Expressive::Folder> folder)
    : TImProc(effect), m_folder(std::move(folder))
{
    initExpressiveShaders();
}

ExpressiveProc::~ExpressiveProc()
{
    // Inside a destructor this call resolves to this class's own version, even if it is virtual.
    releaseGLResources();
}

QSize ExpressiveProc::workingSize(const QSize &full, bool runningMode, int maxTexture)
{
    if (full.isEmpty())
        return QSize();
    // A picture is reduced to the limit but not enlarged. 6000 x 4000 becomes 2048 x 1365, or 4096
    // x 2731 in running mode. A maxTexture of 0 means the limit is not known and sets no cap.
    int limit = runningMode ? 4096 : 2048;
    if (maxTexture > 0)
        limit = std::min(limit, maxTexture);
    const int longSide = std::max(full.width(), full.height());
    if (longSide <= limit)
        return full;
    const double s = double(limit) / longSide;
    // A very narrow picture could round to 0 on its short side, hence the floor of 1.
    return QSize(std::max(1, int(std::lround(full.width() * s))), std::max(1, int(std::lround(full.height() * s))));
}

QSize ExpressiveProc::lastWorkingSize()
{
    return QSize(g_lastWidth, g_lastHeight);
}

int ExpressiveProc::lastStrokeCount()
{
    return g_lastStrokes;
}

int ExpressiveProc::lastFirstStep()
{
    return g_lastFirstStep;
}

int ExpressiveProc::stepOf(const QString &key)
{
    static const QHash<QString, int> steps = [] {
        QHash<QString, int> h;
        const QList<QPair<int, QStringList>> reads = {
            {Composite, {"stroke.norm", "bg.canvas.texture", "bg.canvas.texture.xdir", "bg.canvas.texture.ydir",
                         "bg.canvas.texture.strength", "bg.canvas.texture.scale", "bg.canvas.texture.color",
                         "backgroundTypeTB"}},
            {Smudge, {"stroke.smugesize"}},
            {Finish, {"stroke.lightness", "adjust.contrast", "vignette.size", "vignette.spread", "vignette.center.x",
                      "vignette.center.y"}},
            {StepCount, {"runningMode"}}};
        for (const auto &r : reads)
            for (const QString &k : r.second)
                h.insert(k, r.first);
        return h;
    }();
    // These keys share a prefix and a step, so they need no entries in the table.
    if (key.startsWith(QLatin1String("hsl.")))
        return Colour;
    // A key not listed above counts as a stroke key and repaints everything, which costs time but
    // cannot leave an old picture. A new key that affects a later pass needs its entry in the
    // table. runningMode maps to StepCount because its effect is on the plane size, which
    // preparePlane checks by itself.
    return steps.value(key, Strokes);
}

int ExpressiveProc::firstChangedStep(const QVariantMap &a, const QVariantMap &b)
{
    return ParamSteps::firstChanged(a, b, &stepOf, StepCount);
}

ExpressiveProc::Brush ExpressiveProc::loadBrush(const QString &jsonPath)
{
    Brush b;
    // Set before anything can fail, so the caller can name the file in its warning. Failure shows
    // as an empty stamp.
    b.path = jsonPath;
    QFile f(jsonPath);
    if (!f.open(QIODevice::ReadOnly))
        return b;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.value(QStringLiteral("format")).toString() != QLatin1String("kvauralo-brush"))
        return b;
    // A missing or non-numeric value takes the default, and others are forced into range: an
    // aspect of 20 becomes 8. The lower limit on spacing also bounds how dense the stroke grid can
    // get.
    b.aspect = float(std::min(8.0, std::max(0.5, o.value(QStringLiteral("aspect")).toDouble(3.0))));
    b.spacing = float(std::min(2.0, std::max(0.2, o.value(QStringLiteral("spacing")).toDouble(0.55))));
    // The stamp lies beside the file; only its file name is taken.
    const QString stamp = QFileInfo(o.value(QStringLiteral("stamp")).toString()).fileName();
    const QImage im(QFileInfo(jsonPath).dir().filePath(stamp));
    if (!stamp.isEmpty() && !im.isNull())
        b.stamp = toRGBA8(im);
    return b;
}

namespace {

// The stroke keys of a parameter map, each within its range.
struct StrokeKeys
{
    float size, opacity, rotation, rotJitter, colJitter, widthScale, lengthScale, spill;
    float revealSize, revealSpread, rcx, rcy;

    // The two scales are powers of two, so -1, 0 and 1 mean half, equal and double. The vertical
    // centre changes sign because image rows count downwards: reveal.center.y at 1 becomes -1, the
    // top row.
    explicit StrokeKeys(const QVariantMap &p)
        : size(param(p, "stroke.size", 0, 1)), opacity(param(p, "stroke.transparent", 0, 1)),
          rotation(param(p, "stroke.rotation", -1, 1)), rotJitter(param(p, "stroke.rotation.jitter", 0, 1)),
          colJitter(param(p, "stroke.color.jitter", 0, 1)),
          widthScale(std::pow(2.0f, param(p, "stroke.widthscale", -1, 1))),
          lengthScale(std::pow(2.0f, param(p, "stroke.lengthscale", -1, 1))),
          spill(param(p, "stroke.abstraction", 0, 1)), revealSize(param(p, "reveal.size", 0, 1)),
          revealSpread(param(p, "reveal.spread", 0, 1)), rcx(param(p, "reveal.center.x", -1, 1)),
          rcy(-param(p, "reveal.center.y", -1, 1))
    {
    }
};

// Coverage: a disc about the centre whose rim fades over the transition.
bool revealKeeps(const StrokeKeys &k, float x, float y, int w, int h, uint32_t ui, uint32_t uj, uint32_t li)
{
    if (k.revealSize <= 0.0f)
        return true;
    const float dx = x / w * 2 - 1 - k.rcx, dy = y / h * 2 - 1 - k.rcy;
    const float d = std::sqrt(dx * dx + dy * dy);
    // At small sizes the radius approaches 1.45, just beyond the corner distance of 1.414 for a
    // centred disc, so the fade starts outside the picture.
    const float r = 1.45f * (1.0f - k.revealSize);
    const float t = std::min(1.0f, std::max(0.0f, (d - r) / (0.05f + 0.8f * k.revealSpread)));
    const float keep = 1.0f - t * t * (3 - 2 * t);
    // Strokes are dropped whole, with a chance that grows across the rim. With size 0.5 and spread
    // 0.5 the radius is 0.725 and the rim 0.45 wide; at distance 0.95 half the strokes stay.
    // Inside the radius keep is 1, which the hash stays below.
    return hash01(ui, uj, li * 8 + 3) < keep;
}

// Both half lengths of a stroke: it stops where the colour leaves the centre's, unless it may spill.
void clipExtent(const cv::Mat &colour, float x, float y, float ca, float sa, float len, float wid, float clipLimit,
                float ext[2])
{
    const cv::Vec3f c0 = colourAt(colour, x, y);
    // Both halves start at full reach and are shortened separately, so an edge on one side does
    // not cut the other.
    ext[0] = ext[1] = len * 0.5f;
    for (int dir = 0; dir < 2; ++dir) {
        const float sgn = dir == 0 ? 1.0f : -1.0f;
        for (float s = 1.0f; s < len * 0.5f; s += 1.0f) {
            const cv::Vec3f c = colourAt(colour, x + sgn * s * ca, y + sgn * s * sa);
            if (cv::norm(c - c0) > clipLimit) {
                // A share of the width is kept even right beside an edge, so the stroke does not
                // vanish. With width 20 and a colour break after 4 pixels, the half length is 6.
                ext[dir] = std::max(wid * 0.3f, s);
                break;
            }
        }
    }
}

// One cell of a stroke layer: its place, the layer's sizes and the keys.
struct StrokeCell
{
    // Not owned; the keys have to outlive the cell, as they do in placeStrokes.
    const StrokeKeys *keys = nullptr;
    uint32_t ui = 0, uj = 0, li = 0;
    float x = 0, y = 0, wid = 0, len = 0, clipLimit = 0;
};

// The stroke of a cell along the tangent f, coloured from its centre.
ExpressiveProc::Stroke strokeAt(const cv::Mat &colour, const cv::Vec4f &f, const StrokeCell &cell)
{
    const StrokeKeys &k = *cell.keys;
    const float x = cell.x, y = cell.y;
    const uint32_t ui = cell.ui, uj = cell.uj, li = cell.li;
    float tx = f[0], ty = f[1];
    // Where the field has no direction the stroke stands vertical before rotation and jitter are
    // added.
    if (tx == 0.0f && ty == 0.0f)
        ty = 1.0f;
    // Rotation at 1 turns the stroke by 90 degrees, and jitter at 1 swings it by up to 54 degrees
    // either way.
    const float angle = std::atan2(ty, tx) + k.rotation * float(M_PI) * 0.5f +
                        (hash01(ui, uj, li * 8 + 4) - 0.5f) * k.rotJitter * float(M_PI) * 0.6f;
    const float ca = std::cos(angle), sa = std::sin(angle);
    float ext[2];
    clipExtent(colour, x, y, ca, sa, cell.len, cell.wid, cell.clipLimit, ext);
    ExpressiveProc::Stroke st;
    // The clipped halves may differ, so the centre moves to the middle of what is left. With 6
    // ahead and 30 behind, it moves 12 backwards and the half length becomes 18, which leaves both
    // ends where clipExtent put them.
    const float shift = (ext[0] - ext[1]) * 0.5f;
    st.x = x + shift * ca;
    st.y = y + shift * sa;
    st.angle = angle;
    st.halfLength = (ext[0] + ext[1]) * 0.5f;
    st.halfWidth = cell.wid * 0.5f;
    // One offset common to the three channels changes the brightness, by up to 0.25 at full
    // jitter; the smaller one added per channel below, up to 0.1, shifts the hue. The base colour
    // is read at the cell's place, not at the moved centre.
    const float lum = (hash01(ui, uj, li * 8 + 5) - 0.5f) * k.colJitter * 0.5f;
    cv::Vec3f c = colourAt(colour, x, y);
    for (int i = 0; i < 3; ++i)
        c[i] = std::min(1.0f, std::max(0.0f, c[i] + lum +
                                                 (hash01(ui, uj, li * 8 + 6 + uint32_t(i) * 16) - 0.5f) *
                                                     k.colJitter * 0.2f));
    st.r = c[0];
    st.g = c[1];
    st.b = c[2];
    st.a = k.opacity;
    return st;
}

} // namespace

std::vector<ExpressiveProc::Stroke> ExpressiveProc::placeStrokes(const cv::Mat &colour, const cv::Mat &field,
                                                                 const QVariantMap &p, const Brush &brush,
                                                                 float scale)
{
    // The result depends on the arguments alone, so equal input gives equal strokes. The field
    // must have the size of colour and four float channels, because it is read at the positions
    // computed for colour.
    const StrokeKeys keys(p);
    const int w = colour.cols, h = colour.rows;
    std::vector<Stroke> out;
    if (w == 0 || h == 0)
        return out;

    // Squaring gives finer control at small sizes. Size 0.5 gives 15 pixels on a plane with a long
    // side of 2048 and 7.5 on one of 1024, so the strokes look alike at both resolutions.
    const float width0 = (5.0f + 40.0f * keys.size * keys.size) * scale;
    const float edgeLimit = 0.04f;
    struct Layer
    {
        float width;
        bool edgesOnly;
    };
    // From broad to fine, which is also the painting order: the half-width layer comes last, lies
    // on top, and is placed just where the field's third channel reaches edgeLimit.
    const Layer layers[3] = {{width0 * 2.0f, false}, {width0, false}, {width0 * 0.5f, true}};
    for (uint32_t li = 0; li < 3; ++li) {
        StrokeCell cell;
        cell.keys = &keys;
        // The layer number is part of the hash salts, in steps of eight. Within a step, 1 and 2
        // move the place, 3 decides the reveal, 4 the angle, 5 the brightness, 6 the channel tints
        // and 7 the overlap. A new random choice needs a salt of its own, or it would follow one
        // of these.
        cell.li = li;
        // The colour distance at which a stroke stops: 0.12 without spill, about 1.02 with full
        // spill.
        cell.clipLimit = 0.12f + 0.9f * keys.spill * keys.spill;
        cell.wid = std::max(3.0f, layers[li].width * keys.widthScale);
        // The length does not fall below the width, so lengthscale cannot turn a stroke sideways.
        cell.len = std::max(cell.wid, layers[li].width * brush.aspect * keys.lengthScale);
        // The step leaves out the width and length scales, so those sliders change the cover of
        // the strokes and not their number. Width 15 at spacing 0.55 gives a step of 8.25, or 249
        // columns on a plane 2048 wide.
        const float step = std::max(2.5f, layers[li].width * brush.spacing);
        const int nx = int(std::ceil(w / step)), ny = int(std::ceil(h / step));
        std::vector<std::pair<float, Stroke>> layer;
        layer.reserve(size_t(nx) * size_t(ny));
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                cell.ui = uint32_t(i);
                cell.uj = uint32_t(j);
                // The offset spans exactly one cell, so stroke i falls between i and i + 1 steps.
                // The last cell can reach past the border, hence the limit, which also keeps the
                // field lookup below in range.
                cell.x = std::min(w - 1.0f, (i + 0.5f + (hash01(cell.ui, cell.uj, li * 8 + 1) - 0.5f)) * step);
                cell.y = std::min(h - 1.0f, (j + 0.5f + (hash01(cell.ui, cell.uj, li * 8 + 2) - 0.5f)) * step);
                const cv::Vec4f f = field.at<cv::Vec4f>(int(cell.y), int(cell.x));
                if (layers[li].edgesOnly && f[2] < edgeLimit)
                    continue;
                if (!revealKeeps(keys, cell.x, cell.y, w, h, cell.ui, cell.uj, li))
                    continue;
                // The hash is the sort key: without it the strokes would overlap row by row and
                // show the grid.
                layer.push_back({hash01(cell.ui, cell.uj, li * 8 + 7), strokeAt(colour, f, cell)});
            }
        }
        // Strokes of a layer overlap in a scattered but fixed order.
        std::stable_sort(layer.begin(), layer.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &s : layer)
            out.push_back(s.second);
    }
    return out;
}

bool ExpressiveProc::preparePlane(const ESTImage &source, bool runningMode)
{
    const int maxTexture = TImprocServer::instance() ? TImprocServer::instance()->glMaxTextureSize() : 0;
    const QSize target = workingSize(source.size(), runningMode, maxTexture);
    // The plane depends on the source and the working size alone, so requests for other regions or
    // with other sliders reuse it. The texture test forces a rebuild after a release.
    if (source.uid() == m_planeUid && target == m_planeSize && m_fieldTex)
        return false;
    // The half plane serves when it is at least as large as the working plane.
    const cv::Mat half = source.halfRGBA();
    const cv::Mat src = (!half.empty() && half.cols >= target.width() && half.rows >= target.height())
                            ? half
                            : source.toRGBA();
    // Cloned so that m_work does not share its pixels with the source image. The other branch
    // averages areas, which suits a reduction.
    if (src.cols == target.width() && src.rows == target.height())
        m_work = src.clone();
    else
        cv::resize(src, m_work, cv::Size(target.width(), target.height()), 0, 0, cv::INTER_AREA);
    const float scale = float(std::max(target.width(), target.height())) / 2048.0f;
    // The empty size lets OpenCV choose the kernel from the sigma, which is 8 at a long side of
    // 2048.
    cv::GaussianBlur(m_work, m_soft, cv::Size(), 2.0 + 6.0 * scale);

    // Flow field: structure tensor on the GL, smoothed, then the tangent map.
    if (!m_sst)
        m_sst = new GLSST();
    if (!m_tfm)
        m_tfm = new GLTFM();
    ESFbo photo(target.width(), target.height(), 1);
    photo.upload(m_work);
    ESFbo tensor(target.width(), target.height(), 3);
    m_sst->size = target;
    m_sst->proc(photo, tensor);
    // The tensor goes through the CPU to be blurred and back into the same texture before the
    // tangents are derived. Averaging tensors instead of finished directions keeps opposite
    // gradients from cancelling out.
    cv::Mat t;
    tensor.download(t);
    cv::GaussianBlur(t, t, cv::Size(), 2.0 + 2.0 * scale);
    tensor.upload(t);
    drop(m_fieldTex);
    m_fieldTex = new ESFbo(target.width(), target.height(), 3);
    m_tfm->size = target;
    m_tfm->proc(tensor, *m_fieldTex);
    m_fieldTex->download(m_field);

    drop(m_softTex);
    m_softTex = new ESFbo(target.width(), target.height(), 1);
    m_softTex->upload(m_soft);
    // These hold the outputs of the steps. Their content is lost here, which is why a return of
    // true makes updateOutput start from the first step.
    for (ESFbo **f : {&m_paint, &m_height, &m_composited, &m_smudged, &m_coloured, &m_finished}) {
        drop(*f);
        *f = new ESFbo(target.width(), target.height(), 1);
    }
    // A field whose passes stopped part-way belongs to no plane.
    m_planeUid = isCancelled() ? -1 : source.uid();
    m_planeSize = target;
    return true;
}

cv::Mat ExpressiveProc::loadCanvas(const QString &path)
{
    const QImage im(path);
    if (im.isNull())
        return cv::Mat();
    return toRGBA8(im);
}

bool ExpressiveProc::procFullInput(ESTImage full)
{
    // The plane is not built here, because its size depends on runningMode, which arrives with the
    // parameters in updateOutput.
    return !full.isEmpty();
}

ESTImage ExpressiveProc::updateOutput(ESTImage full, ESTImage in, ESTImage, QVariantMap params)
{
    if (in.isEmpty())
        return ESTImage();
    // Without a full image the input is both the source and the region asked for.
    const ESTImage &source = full.isEmpty() ? in : full;
    const bool runningMode = params.value(QStringLiteral("runningMode")).toBool();
    if (preparePlane(source, runningMode))
        m_doneThrough = -1;
    if (isCancelled())
        return ESTImage();
    const int w = m_planeSize.width(), h = m_planeSize.height();
    const float scale = float(std::max(w, h)) / 2048.0f;
    const QString dataPath = m_folder ? m_folder->get() : QString();

    // The painting belongs to the plane: steps before the first one whose keys (or brush or
    // canvas file) changed keep their outputs, also for another region of the same plane.
    const QString stampPath = m_stampPath, canvasPath = m_canvasPath;
    // This call and the next one replace the path members, so the old values were copied first. A
    // path can change while the parameters stay the same, for instance when the data folder is set
    // later.
    const Brush brush = prepareBrush(dataPath, params);
    prepareCanvas(dataPath, params);
    // Starts no later than the step after the last complete one. If the previous run was cancelled
    // once Composite was done, the same request now resumes at Smudge.
    int start = std::min(firstChangedStep(params, m_runParams), m_doneThrough + 1);
    if (stampPath != m_stampPath)
        start = Strokes;
    if (canvasPath != m_canvasPath)
        start = std::min(start, int(Composite));
    m_runParams = params;
    // Written before the work begins, so a cancelled run leaves the outputs from start onwards
    // marked as stale, although m_runParams already holds the new values.
    m_doneThrough = start - 1;
    g_lastFirstStep = start;

    if (start <= Strokes) {
        const std::vector<Stroke> strokes = placeStrokes(m_work, m_field, params, brush, scale);
        if (isCancelled())
            return ESTImage();
        drawStrokes(strokes);
        if (isCancelled()) // the strokes may have stopped part-way
            return ESTImage();
        m_strokeCount = int(strokes.size());
        m_doneThrough = Strokes;
    }
    if (!finishPainting(params, scale, start))
        return ESTImage();
    cv::Mat painted;
    // When nothing has changed, this is the first real work of the request: the finished texture
    // is read again and another region cut from it.
    m_finished->download(painted);
    g_lastWidth = w;
    g_lastHeight = h;
    g_lastStrokes = m_strokeCount;
    if (isCancelled())
        return ESTImage();
    return requestedRegion(painted, full, in, source.size());
}

// Brush of the request (a missing file falls back to the first of its folder), its stamp uploaded.
ExpressiveProc::Brush ExpressiveProc::prepareBrush(const QString &dataPath, const QVariantMap &params)
{
    const QString brushPath =
        Expressive::resolveFile(dataPath, QStringLiteral("brushes"), params.value(QStringLiteral("stroke.sets")).toString());
    Brush brush = loadBrush(brushPath);
    if (brush.stamp.empty()) {
        qCWarning(lcEffects) << "Expressive: brush" << brushPath << "is unreadable; using the first drawn brush";
        // An empty data path sends resolveFile straight to the built-in brushes.
        brush = loadBrush(Expressive::resolveFile(QString(), QStringLiteral("brushes"), QString()));
    }
    // The texture is keyed by path, so the stamp is uploaded again when another file is chosen or
    // after a release. Aspect and spacing come from the file on each request.
    if (m_stampPath != brush.path || !m_stampTex) {
        drop(m_stampTex);
        m_stampTex = new ESFbo(brush.stamp.cols, brush.stamp.rows, 1);
        m_stampTex->upload(brush.stamp);
        m_stampPath = brush.path;
    }
    return brush;
}

// Canvas texture of the request (a missing file falls back to the first of its folder).
void ExpressiveProc::prepareCanvas(const QString &dataPath, const QVariantMap &params)
{
    QString canvasPath = Expressive::resolveFile(dataPath, QStringLiteral("canvas"),
                                                 params.value(QStringLiteral("bg.canvas.texture")).toString());
    // Unlike the brush, the canvas has no values to read besides its pixels, so the file is not
    // even opened when the path is the same.
    if (m_canvasPath == canvasPath && m_canvasTex)
        return;
    cv::Mat canvas = loadCanvas(canvasPath);
    if (canvas.empty()) {
        qCWarning(lcEffects) << "Expressive: canvas" << canvasPath << "is unreadable; using the first drawn canvas";
        canvasPath = Expressive::resolveFile(QString(), QStringLiteral("canvas"), QString());
        canvas = loadCanvas(canvasPath);
    }
    drop(m_canvasTex);
    m_canvasTex = new ESFbo(canvas.cols, canvas.rows, 1);
    m_canvasTex->upload(canvas);
    // Records the canvas really in use, which after a fallback is the built-in one.
    m_canvasPath = canvasPath;
}

// Stamps the strokes into the paint and height planes.
void ExpressiveProc::drawStrokes(const std::vector<Stroke> &strokes)
{
    std::vector<float> v;
    v.reserve(strokes.size() * 6 * GLStrokes::kFloats);
    for (const Stroke &s : strokes) {
        const float ca = std::cos(s.angle), sa = std::sin(s.angle);
        const float lx = ca * s.halfLength, ly = sa * s.halfLength;
        // The length vector's direction turned by 90 degrees, so the quad stays a rectangle at any
        // angle.
        const float wx = -sa * s.halfWidth, wy = ca * s.halfWidth;
        const float corners[4][4] = {{s.x - lx - wx, s.y - ly - wy, 0, 0},
                                     {s.x + lx - wx, s.y + ly - wy, 1, 0},
                                     {s.x + lx + wx, s.y + ly + wy, 1, 1},
                                     {s.x - lx + wx, s.y - ly + wy, 0, 1}};
        // Two triangles that share the diagonal from corner 0 to corner 2. A vertex has eight
        // floats: position, stamp coordinates with the first running along the stroke, then colour
        // and opacity. GL draws triangles in buffer order, so the order from placeStrokes decides
        // which stroke lies on top.
        for (int k : {0, 1, 2, 0, 2, 3}) {
            v.insert(v.end(), corners[k], corners[k] + 4);
            v.insert(v.end(), {s.r, s.g, s.b, s.a});
        }
    }
    if (!m_strokes)
        m_strokes = new GLStrokes();
    m_strokes->setGeometry(v);
    // The same geometry is drawn twice, and the flag tells the paint pass from the height pass.
    // Composite reads both planes, so they must come from the same strokes.
    m_strokes->draw(*m_stampTex, *m_paint, false);
    m_strokes->draw(*m_stampTex, *m_height, true);
}

// Background, paint and lighting; smudge along the flow; selective colour; finishing. Each step
// has its own target, so a later one can run again on the kept output of the one before.
bool ExpressiveProc::finishPainting(const QVariantMap &params, float scale, int start)
{
    const int w = m_planeSize.width(), h = m_planeSize.height();
    // Both programs are made together, so testing one pointer covers the other.
    if (!m_composite) {
        m_composite = new GLProg();
        m_composite->loadShaderFile(QStringLiteral(":/expressive/composite.frag"), true);
        m_grade = new GLProg();
        m_grade->loadShaderFile(QStringLiteral(":/expressive/grade.frag"), true);
    }
    if (start <= Composite) {
        if (isCancelled())
            return false;
        const QColor bgColor = params.value(QStringLiteral("bg.canvas.texture.color")).value<QColor>();
        const float lx = param(params, "bg.canvas.texture.xdir", -1, 1);
        const float ly = -param(params, "bg.canvas.texture.ydir", -1, 1);
        // The fixed depth of 0.8 keeps the vector from being zero, so it can be normalised even
        // when both directions are 0; the light then falls straight on.
        QVector3D light(lx, ly, 0.8f);
        light.normalize();
        // Uniforms go to the bound program, so it has to be built and bound before they are set.
        m_composite->build();
        m_composite->bind();
        m_composite->setUniformValue("imgSize", QVector2D(float(w), float(h)));
        // Follows the plane size, so the canvas looks equally coarse at each resolution. At a long
        // side of 2048 a tile measures 512 pixels, and 1024 with the scale at 1.
        m_composite->setUniformValue("tilePx",
                                     512.0f * scale * std::pow(2.0f, param(params, "bg.canvas.texture.scale", -1, 1)));
        m_composite->setUniformValue("texStrength", param(params, "bg.canvas.texture.strength", 0, 1));
        m_composite->setUniformValue("volume", param(params, "stroke.norm", 0, 1));
        m_composite->setUniformValue("lightDir", light);
        m_composite->setUniformValue("bgType",
                                     params.value(QStringLiteral("backgroundTypeTB")).toInt() == 1 ? 1.0f : 0.0f);
        m_composite->setUniformValue("bgColor", QVector3D(float(bgColor.redF()), float(bgColor.greenF()),
                                                          float(bgColor.blueF())));
        m_composite->proc({*m_paint, *m_height, *m_softTex, *m_canvasTex}, *m_composited);
        if (isCancelled())
            return false;
        m_doneThrough = Composite;
    }

    const float smudge = param(params, "stroke.smugesize", 0, 1);
    // Chosen outside the step because Colour also needs it when Smudge is skipped. At 0 no smudge
    // pass runs and Colour reads the composited texture directly. A change of this slider starts
    // at Smudge or earlier, so the choice matches what was last rendered.
    ESFbo *smudged = smudge > 0.0f ? m_smudged : m_composited;
    if (start <= Smudge) {
        if (isCancelled())
            return false;
        if (smudge > 0.0f) {
            if (!m_lic)
                m_lic = new GLLIC();
            // The smear length follows the plane size too: a slider at 0.5 gives a sigma of 6 at a
            // long side of 2048.
            m_lic->sigma = 1.0f + smudge * 10.0f * scale;
            m_lic->size = m_planeSize;
            m_lic->proc({*m_fieldTex, *m_composited}, *m_smudged);
        }
        if (isCancelled())
            return false;
        m_doneThrough = Smudge;
    }

    if (start <= Colour) {
        if (isCancelled())
            return false;
        if (!m_hsl) {
            m_hsl = new GLHSLAdjust();
            m_hsl->buildHueWeightTables();
            // The hue tables do not depend on the parameters, so they are uploaded once, and
            // releaseGLResources drops them together with m_hsl. The reshape views a table as one
            // row of four-channel texels without copying it.
            m_hue1 = new ESFbo(1024, 1, 3);
            m_hue2 = new ESFbo(1024, 1, 3);
            m_hue1->upload(m_hsl->hueTable1.reshape(4, 1));
            m_hue2->upload(m_hsl->hueTable2.reshape(4, 1));
        }
        GLHSLAdjust::hslCoefficients(params, m_hsl->hslCoeff1, m_hsl->hslCoeff2, m_hsl->overallCoeff);
        m_hsl->proc({*smudged, *m_hue1, *m_hue2}, *m_coloured);
        if (isCancelled())
            return false;
        m_doneThrough = Colour;
    }

    if (start <= Finish) {
        if (isCancelled())
            return false;
        m_grade->build();
        m_grade->bind();
        m_grade->setUniformValue("lightness", param(params, "stroke.lightness", -1, 1));
        m_grade->setUniformValue("contrast", param(params, "adjust.contrast", -1, 1));
        m_grade->setUniformValue("vignetteSize", param(params, "vignette.size", 0, 1));
        m_grade->setUniformValue("vignetteSpread", param(params, "vignette.spread", 0, 1));
        // The vertical centre is negated as in StrokeKeys, so positive values point up for the
        // vignette and the reveal alike.
        m_grade->setUniformValue("vignetteCenter", QVector2D(param(params, "vignette.center.x", -1, 1),
                                                             -param(params, "vignette.center.y", -1, 1)));
        m_grade->proc(*m_coloured, *m_finished);
        if (isCancelled())
            return false;
        m_doneThrough = Finish;
    }
    return true;
}

// The requested region of the painting at the request's size.
ESTImage ExpressiveProc::requestedRegion(const cv::Mat &painted, const ESTImage &full, const ESTImage &in,
                                         const QSize &sourceSize)
{
    const int w = painted.cols, h = painted.rows;
    // Converts full-resolution source pixels to painting pixels, separately per axis because
    // rounding can make the two ratios differ slightly.
    const double sx = double(w) / sourceSize.width(), sy = double(h) / sourceSize.height();
    const int dec = full.isEmpty() ? 1 : std::max(1, in.dec());
    const QPoint off = full.isEmpty() ? QPoint() : in.offset();
    // Rounded outwards so the region is fully covered. For a 6000 x 4000 source painted at 2048 x
    // 1365, a 500 x 300 request with dec 2 at offset (3100, 1000) starts at (1058, 341) and
    // measures 342 x 205, which is then enlarged to 500 x 300.
    cv::Rect r(int(std::floor(off.x() * sx)), int(std::floor(off.y() * sy)),
               int(std::ceil(in.size().width() * dec * sx)), int(std::ceil(in.size().height() * dec * sy)));
    // Rounding up can pass the border of the painting, and a rectangle outside it would make
    // OpenCV throw.
    r &= cv::Rect(0, 0, w, h);
    if (r.width <= 0 || r.height <= 0)
        return ESTImage();
    cv::Mat result;
    if (r.width == in.size().width() && r.height == in.size().height())
        result = painted(r).clone();
    else
        cv::resize(painted(r), result, cv::Size(in.size().width(), in.size().height()), 0, 0,
                   r.width > in.size().width() ? cv::INTER_AREA : cv::INTER_LINEAR);
    // Carries the decimation and offset of the request, so the caller can place the result like
    // the input.
    return ESTImage(result, in.dec(), in.offset());
}

bool ExpressiveProc::releaseGLResources()
{
    for (ESFbo **f : {&m_softTex, &m_fieldTex, &m_hue1, &m_hue2, &m_paint, &m_height, &m_composited, &m_smudged,
                      &m_coloured, &m_finished, &m_stampTex,
                      &m_canvasTex})
        drop(*f);
    drop(m_sst);
    drop(m_tfm);
    drop(m_lic);
    drop(m_hsl);
    drop(m_composite);
    drop(m_grade);
    drop(m_strokes);
    // The keys are reset along with the textures they describe, so the next request builds the
    // plane, stamp and canvas again and starts from the first step.
    m_planeUid = -1;
    m_planeSize = QSize();
    m_doneThrough = -1;
    m_stampPath.clear();
    m_canvasPath.clear();
    return true;
}
