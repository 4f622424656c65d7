/*
 * Compiles a program from two files, binds textures to consecutive units and draws the unit quad.
 * The calls build on each other: init() links, cacheUniformLocations() then looks up names, and
 * bind() comes before bindTextures() and draw(), which set uniforms and attributes of the bound
 * program. bindTextures() may run several times, as m_unitsInUse carries the next free unit from
 * call to call until releaseTextureUnits() resets it.
 */
#include "GLProgram.h"
#include "GLTurns.h"
#include "TImprocServer.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#ifndef GL_TEXTURE_1D
#define GL_TEXTURE_1D 0x0DE0
#endif
#ifndef GL_TEXTURE_3D
#define GL_TEXTURE_3D 0x806F
#endif

GLProgram::GLProgram() : m_program(new QOpenGLShaderProgram()) {}

GLProgram::~GLProgram()
{
    // The shaders are QObject children of m_program. Deleting them first detaches them from it; in
    // the other order the program would delete them and these pointers would dangle.
    delete m_fragmentShader;
    delete m_vertexShader;
    delete m_program;
}

void GLProgram::init(const char *vertexPath, const char *fragmentPath)
{
    m_vertexShader = new QOpenGLShader(QOpenGLShader::Vertex, m_program);
    m_vertexShader->compileSourceFile(QString::fromUtf8(vertexPath));
    m_fragmentShader = new QOpenGLShader(QOpenGLShader::Fragment, m_program);
    m_fragmentShader->compileSourceFile(QString::fromUtf8(fragmentPath));
    m_program->addShader(m_vertexShader);
    m_program->addShader(m_fragmentShader);
    m_program->link();
    m_vVertex = m_program->attributeLocation("vVertex");
    m_vertices.clear();
    m_vertices << QVector3D(0, 0, 0) << QVector3D(1, 0, 0) << QVector3D(0, 1, 0) << QVector3D(1, 1, 0);
}

// Needs the linked program. A name the linker did not keep is stored as -1, and setting a uniform
// at -1 does nothing.
bool GLProgram::cacheUniformLocations(const QStringList &names)
{
    for (const QString &n : names)
        m_uniformLocations.insert(n, m_program->uniformLocation(n));
    return true;
}

bool GLProgram::bind()
{
    return m_program->bind();
}

// Names are matched by position within one call. With 3 units in use, two 2D textures go to units
// 3 and 4, the first two 2D sampler names get those numbers, and the next call starts at 5.
bool GLProgram::bindTextures(const QList<GLuint> &textures, GLenum target)
{
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    const int u = m_unitsInUse;
    const QList<QString> *names = target == GL_TEXTURE_1D   ? &m_sampler1DNames
                                  : target == GL_TEXTURE_2D ? &m_sampler2DNames
                                  : target == GL_TEXTURE_3D ? &m_sampler3DNames
                                                            : nullptr;
    if (names && gl) {
        for (int i = 0; i < textures.size(); ++i) {
            gl->glActiveTexture(GLenum(GL_TEXTURE0 + u + i));
            gl->glBindTexture(target, textures.at(i));
            if (target == GL_TEXTURE_2D) {
                gl->glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                gl->glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                gl->glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                gl->glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            }
            // A texture beyond the list of names is still bound, but no sampler is pointed at it.
            if (i < names->size())
                m_program->setUniformValue(uniformLocation(names->at(i)), GLint(u + i));
        }
    }
    m_unitsInUse = u + int(textures.size());
    return true;
}

void GLProgram::draw()
{
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    // A GLProg pass may have left its vertex buffer bound; these vertices live in client memory.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_program->enableAttributeArray(m_vVertex);
    m_program->setAttributeArray(m_vVertex, GL_FLOAT, m_vertices.constData(), 3, 0);
    GLint viewport[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    GLTurns::drawInBands(viewport[2], viewport[3], [gl] { gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); });
    m_program->disableAttributeArray(m_vVertex);
}

void GLProgram::releaseTextureUnits()
{
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    // The target used on a unit is not recorded, so all three are cleared.
    for (int unit = 0; gl && unit < m_unitsInUse; ++unit) {
        gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glBindTexture(GL_TEXTURE_1D, 0);
        gl->glBindTexture(GL_TEXTURE_3D, 0);
    }
    if (gl)
        gl->glActiveTexture(GL_TEXTURE0);
    m_unitsInUse = 0;
}
