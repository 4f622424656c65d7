#include "QuickadjustProc.h"
