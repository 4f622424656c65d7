/*
 * Declares the base of named shader programs: a subclass supplies the name and the sampler names,
 * and the base does the GL work on a program it owns.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVector3D>
#include <QVector>
#include <qopengl.h>

class QOpenGLShader;
class QOpenGLShaderProgram;

// Plain shader program: cached uniform locations, textures on consecutive units,
// the unit quad drawn from client memory. Engine thread only.
class GLProgram
{
public:
    GLProgram();
    virtual ~GLProgram();

    GLProgram(const GLProgram &) = delete;
    GLProgram &operator=(const GLProgram &) = delete;

    // The key under which GLProgramManager files the program.
    virtual QString name() const = 0;

    void init(const char *vertexPath, const char *fragmentPath);
    bool cacheUniformLocations(const QStringList &names);
    bool bind();
    bool bindTextures(const QList<GLuint> &textures, GLenum target);
    void draw();
    void releaseTextureUnits();

    // -1 for a name that was not cached.
    int uniformLocation(const QString &name) const { return m_uniformLocations.value(name, -1); }
    int unitsInUse() const { return m_unitsInUse; }
    QOpenGLShaderProgram *program() const { return m_program; }

protected:
    QStringList m_uniformNames;
    // Sampler uniforms in texture order, one list for each target; bindTextures() picks the list
    // by its target.
    QList<QString> m_sampler1DNames;
    QList<QString> m_sampler2DNames;
    QList<QString> m_sampler3DNames;

private:
    int m_vVertex = -1;
    QVector<QVector3D> m_vertices;
    QOpenGLShaderProgram *m_program;
    QOpenGLShader *m_vertexShader = nullptr;
    QOpenGLShader *m_fragmentShader = nullptr;
    QMap<QString, int> m_uniformLocations;
    // Also the first free unit for the next bindTextures().
    int m_unitsInUse = 0;
};
