/*
 * Runs one shader pass from input textures into an output framebuffer. A subclass loads its shader
 * files in its constructor and supplies its uniforms in setUniforms(); proc() then builds on
 * demand, binds the program, sets the uniforms, binds the inputs and draws the quad. A failed
 * build, bind or setUniforms() ends the pass before anything is drawn. The linked program and the
 * vertex buffer stay with the object, so later passes skip compiling.
 */
#include "GLProg.h"
#include "GLTurns.h"
#include "KvLog.h"
#include "TImprocServer.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLFunctions>

namespace {
QString readText(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty string, which the source getters take as not loaded and
    // replace by the default shader.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(f.readAll());
}
} // namespace

GLProg::GLProg(QObject *parent) : QOpenGLShaderProgram(parent), m_vbo(QOpenGLBuffer::VertexBuffer) {}

GLProg::~GLProg()
{
    m_vbo.destroy();
}

// Takes effect only before the first successful link, since build() compiles nothing once the
// program is linked.
void GLProg::loadShaderFile(const QString &path, bool fragment)
{
    (fragment ? m_fragmentSource : m_vertexSource) = readText(path);
}

QString GLProg::vertexShaderSource()
{
    if (m_vertexSource.isEmpty())
        m_vertexSource = readText(QStringLiteral(":/shaders/es2/shader.vert"));
    return m_vertexSource;
}

QString GLProg::fragmentShaderSource()
{
    if (m_fragmentSource.isEmpty())
        m_fragmentSource = readText(QStringLiteral(":/shaders/es2/shader.frag"));
    return m_fragmentSource;
}

bool GLProg::setUniforms()
{
    return true;
}

bool GLProg::build()
{
    // The quad's upload is a transfer at the driver.
    GLTurns::Turn turn(false);
    if (!isLinked()) {
        // A failed earlier attempt can leave a shader attached; without this the retry would add a
        // second one of the same kind.
        removeAllShaders();
        if (!addShaderFromSourceCode(QOpenGLShader::Vertex, vertexShaderSource())) {
            qCDebug(lcEngine) << "GLProg::build - vertex shader:" << log();
            return false;
        }
        if (!addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentShaderSource())) {
            qCDebug(lcEngine) << "GLProg::build - fragment shader:" << log();
            return false;
        }
        if (!link()) {
            qCDebug(lcEngine) << "GLProg::build - link:" << log();
            return false;
        }
    }
    m_vVertex = attributeLocation("vVertex");
    m_vertices.clear();
    // As a strip the corners form triangles 0-1-2 and 1-2-3, which together cover the unit square.
    m_vertices << QVector2D(0, 0) << QVector2D(0, 1) << QVector2D(1, 0) << QVector2D(1, 1);
    if (!m_vbo.isCreated())
        m_vbo.create();
    m_vbo.bind();
    m_vbo.setUsagePattern(QOpenGLBuffer::StaticDraw);
    m_vbo.allocate(m_vertices.constData(), int(m_vertices.size() * sizeof(QVector2D)));
    return true;
}

bool GLProg::proc(const QList<ESFbo> &inputs, const ESFbo &output)
{
    // A failed build must not draw: a vertex-only program would still bind and write pixels.
    if (!build() || !bind()) {
        qCDebug(lcEngine) << "GLProg::proc - bind:" << log();
        return false;
    }
    if (!setUniforms()) {
        qCDebug(lcEngine) << "GLProg::proc - setUniforms:" << log();
        return false;
    }
    for (int i = 0; i < inputs.size(); ++i)
        bindInputTexture(inputs.at(i), i);
    TImprocServer::glFunctions()->glViewport(0, 0, output.width(), output.height());
    output.bind();
    enableAttributeArray(m_vVertex);
    setAttributeBuffer(m_vVertex, GL_FLOAT, 0, 2, 0);
    // The turn taken in build() has ended by now, so a large target can be split; inside a turn
    // held by the caller it is drawn in one piece.
    GLTurns::drawInBands(output.width(), output.height(),
                         [] { TImprocServer::glFunctions()->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); });
    return true;
}

bool GLProg::proc(const ESFbo &input, const ESFbo &output)
{
    return proc(QList<ESFbo>() << input, output);
}

void GLProg::bindInputTexture(const ESFbo &fbo, int unit)
{
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl->glBindTexture(GL_TEXTURE_2D, fbo.texture());
    // Input 2, for example, is bound to GL_TEXTURE2 and read by the sampler inputTexture2.
    setUniformValue(qPrintable(QStringLiteral("inputTexture%1").arg(unit)), unit);
}

// Relies on build() for the buffer and the attribute location, and on the caller for a bound
// program and a viewport.
void GLProg::drawQuad()
{
    // The classic programs draw from client memory and unbind the array buffer.
    m_vbo.bind();
    enableAttributeArray(m_vVertex);
    setAttributeBuffer(m_vVertex, GL_FLOAT, 0, 2, 0);
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    GLint viewport[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    GLTurns::drawInBands(viewport[2], viewport[3], [gl] { gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); });
    disableAttributeArray(m_vVertex);
}
