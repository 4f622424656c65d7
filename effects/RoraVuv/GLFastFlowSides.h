#pragma once

#include "GLFastFlow.h"

// The two-sided, backward and forward flows of one direction in one pass, into three targets.
class GLFastFlowSides : public GLFastFlow
{
    Q_OBJECT
public:
    GLFastFlowSides();
};
