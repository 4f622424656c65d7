#pragma once

#include "GLProg.h"

#include <QSize>

// Structure tensor of an RGB image.
class GLSST : public GLProg
{
    Q_OBJECT
public:
    GLSST();
    bool setUniforms() override;

    QSize size;
};
