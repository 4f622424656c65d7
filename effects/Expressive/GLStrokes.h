#pragma once

#include "ESFbo.h"

#include <QOpenGLBuffer>
#include <QOpenGLShaderProgram>
#include <vector>

// Draws textured stroke quads (six vertices each) into a target with alpha blending: the colour
// pass writes paint colour and coverage, the height pass the stamp's height.
class GLStrokes : public QOpenGLShaderProgram
{
    Q_OBJECT
public:
    GLStrokes();
    ~GLStrokes() override;

    // Per vertex: position (target pixels), stamp coordinate, colour (RGBA).
    static constexpr int kFloats = 8;
    void setGeometry(const std::vector<float> &vertices);
    bool draw(const ESFbo &stamp, const ESFbo &target, bool heightPass);

private:
    bool buildProgram();
    QOpenGLBuffer m_vbo;
    int m_count = 0;
    bool m_built = false;
};
