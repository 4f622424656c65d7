#pragma once

#include "GLFastFlowA.h"

// One direction of the forward one-sided flow; fields and uniforms as the backward one.
class GLFastFlowB : public GLFastFlowA
{
    Q_OBJECT
public:
    GLFastFlowB();
};
