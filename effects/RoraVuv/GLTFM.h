#pragma once

#include "GLProg.h"

#include <QSize>

// Tangent flow map from a smoothed structure tensor.
class GLTFM : public GLProg
{
    Q_OBJECT
public:
    GLTFM();
    bool setUniforms() override;

    QSize size;
};
