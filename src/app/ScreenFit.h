#pragma once

// Keeps top-level windows inside the available area of their screen, whatever its size and
// scaling: a window that would reach past that area, or land outside it, is moved in (and, when
// it can be resized, shrunk to it); a window that fits where it is placed stays there.

#include <QMargins>
#include <QRect>

class QWidget;

namespace pelmira::app {

// Where a window whose client area is `client`, with a frame of `frame` around it, goes inside
// `available` (all in the same pixels). The client rectangle returned keeps the window's place
// when the whole framed window fits there; otherwise it is moved the least that brings it inside.
// A window larger than `available` is shrunk to it when `resizable` (not below `minimum`), and
// else keeps its size with its top left corner inside, so that its caption stays reachable.
QRect fittedClientRect(const QRect& client, const QMargins& frame, const QRect& available,
                       bool resizable, const QSize& minimum = QSize());

// Moves (and, when resizable, shrinks) the top-level `window` into the available area of the
// screen under its centre (or of the primary screen). A window that is some other window's
// child is left where it is.
void fitIntoScreen(QWidget* window);

// Fits `window` into its screen each time it is shown, before it appears (and once more when its
// frame is first known). The window owns what this installs.
void keepOnScreen(QWidget* window);

} // namespace pelmira::app
