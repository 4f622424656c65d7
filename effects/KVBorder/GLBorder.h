#pragma once

#include "GLBorderBase.h"

// Mask program of the preset border; its texture set is the one built into the program.
class GLBorder : public GLBorderBase
{
    Q_OBJECT
public:
    GLBorder();
};
