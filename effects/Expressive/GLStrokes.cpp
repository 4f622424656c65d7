/*
 * Uploads stroke triangles to a vertex buffer and paints them, textured with a stamp, into an
 * off-screen target. Call setGeometry first; the same vertices then serve any number of draw
 * calls, such as a colour and a height pass. The shader program is built on the first draw, and
 * drawing is split into runs through GLTurns. These methods need a current GL context.
 */
#include "GLStrokes.h"
#include "GLTurns.h"
#include "KvLog.h"
#include "TImprocServer.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLFunctions>

namespace {
// Triangles of a first run; later runs are sized to a turn's target time.
const qint64 kFirstTriangles = 2000;
} // namespace

GLStrokes::GLStrokes() : m_vbo(QOpenGLBuffer::VertexBuffer) {}

GLStrokes::~GLStrokes()
{
    m_vbo.destroy();
}

bool GLStrokes::buildProgram()
{
    // The flag is set before the attempt, so a failed build is not retried: later calls return
    // isLinked(), which stays false, and draw gives up early.
    if (m_built)
        return isLinked();
    m_built = true;
    auto read = [](const char *path) {
        QFile f(QString::fromLatin1(path));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    if (!addShaderFromSourceCode(QOpenGLShader::Vertex, read(":/expressive/strokes.vert")) ||
        !addShaderFromSourceCode(QOpenGLShader::Fragment, read(":/expressive/strokes.frag")) || !link()) {
        qCWarning(lcEffects) << "GLStrokes: cannot build the stroke program:" << log();
        return false;
    }
    return true;
}

void GLStrokes::setGeometry(const std::vector<float> &vertices)
{
    if (!m_vbo.isCreated())
        m_vbo.create();
    GLTurns::Turn turn(false);
    m_vbo.bind();
    m_vbo.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    m_vbo.allocate(vertices.data(), int(vertices.size() * sizeof(float)));
    m_vbo.release();
    m_count = int(vertices.size() / kFloats);
}

bool GLStrokes::draw(const ESFbo &stamp, const ESFbo &target, bool heightPass)
{
    if (!buildProgram() || !bind())
        return false;
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    {
        GLTurns::Turn turn;
        target.bind();
        gl->glViewport(0, 0, target.width(), target.height());
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    // With no vertices the target has still been cleared to transparent, so an empty painting
    // counts as success.
    if (m_count == 0)
        return true;
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, stamp.texture());
    setUniformValue("stampTexture", 0);
    setUniformValue("targetSize", QVector2D(float(target.width()), float(target.height())));
    setUniformValue("heightPass", heightPass ? 1.0f : 0.0f);
    // Colour and height accumulate "over"; alpha accumulates coverage.
    gl->glEnable(GL_BLEND);
    // Alpha has its own factors: two layers of alpha 0.5 give 0.5, then 0.5 + 0.5 * 0.5 = 0.75.
    // With GL_SRC_ALPHA for alpha too, the first layer would leave only 0.25.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_vbo.bind();
    const int pos = attributeLocation("vPos");
    const int uv = attributeLocation("vUV");
    const int col = attributeLocation("vColour");
    // 32 bytes a vertex: position at byte 0, stamp coordinate at 8, colour at 16. This must match
    // the order of the floats given to setGeometry.
    const int stride = kFloats * int(sizeof(float));
    enableAttributeArray(pos);
    enableAttributeArray(uv);
    enableAttributeArray(col);
    setAttributeBuffer(pos, GL_FLOAT, 0, 2, stride);
    setAttributeBuffer(uv, GL_FLOAT, 2 * sizeof(float), 2, stride);
    setAttributeBuffer(col, GL_FLOAT, 4 * sizeof(float), 4, stride);
    // The strokes in their order, a run of triangles a turn, so the window's frames come between.
    GLTurns::inSteps(m_count / 3, kFirstTriangles, true, [gl](qint64 from, qint64 n) {
        // Runs count whole triangles, so a split never cuts one; three vertices each turn them
        // into vertex offsets.
        gl->glDrawArrays(GL_TRIANGLES, GLint(from * 3), GLsizei(n * 3));
    });
    disableAttributeArray(pos);
    disableAttributeArray(uv);
    disableAttributeArray(col);
    m_vbo.release();
    gl->glDisable(GL_BLEND);
    return true;
}
