#pragma once

#include <QtGlobal>

class QWindow;

// How the X server orders top-level windows (there is no window manager under Xvfb).
namespace stacking {

// The X window named in w's WM_TRANSIENT_FOR property; 0 when it has none.
quint64 transientFor(QWindow *w);
// w's place among the root window's children, bottom first; -1 when it is not one of them.
int placeFromBottom(QWindow *w);

} // namespace stacking
