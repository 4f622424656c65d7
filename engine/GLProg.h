/*
 * Declares the pass that subclasses fill in with shader files and uniforms, while proc() runs the
 * fixed sequence of build, bind and draw.
 */
#pragma once

#include "ESFbo.h"

#include <QList>
#include <QOpenGLBuffer>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <QVector>

// Single-pass shader program: draws a full-viewport quad from input textures into an ESFbo.
class GLProg : public QOpenGLShaderProgram
{
    Q_OBJECT
public:
    explicit GLProg(QObject *parent = nullptr);
    ~GLProg() override;

    void loadShaderFile(const QString &path, bool fragment);
    virtual QString vertexShaderSource();
    virtual QString fragmentShaderSource();
    virtual bool setUniforms();

    bool build();
    bool proc(const QList<ESFbo> &inputs, const ESFbo &output);
    bool proc(const ESFbo &input, const ESFbo &output);

    void bindInputTexture(const ESFbo &fbo, int unit);
    void drawQuad();

private:
    // Empty means not loaded yet; the getters then read the default shader.
    QString m_vertexSource;
    QString m_fragmentSource;
    QVector<QVector2D> m_vertices;
    QOpenGLBuffer m_vbo;
    // Set by build(); -1 until then.
    int m_vVertex = -1;
};
