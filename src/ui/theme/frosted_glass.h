#pragma once
// Frosted glass for floating panels: the picture behind a panel, blurred, for
// the panel to draw under its tint so the page's text cannot be read through it.

#include <QImage>

namespace velmoro::theme {

// `source` blurred like a Gaussian of about `sigma` pixels of the source
// (device pixels when the image has a device pixel ratio). A null image stays null.
QImage frostedBackdrop(const QImage &source, double sigma);

} // namespace velmoro::theme
