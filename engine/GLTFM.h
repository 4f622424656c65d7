#pragma once

#include "GLSST.h"

// Tangent flow map from a smoothed structure tensor; fields and uniforms as the tensor pass.
class GLTFM : public GLSST
{
    Q_OBJECT
public:
    GLTFM();
};
