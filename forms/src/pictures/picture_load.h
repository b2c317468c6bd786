// Loading that only the runtime itself asks for.
#pragma once

#include <QSize>
#include <string_view>

#include "forms/picture.h"

namespace forms {

// The top-left `corner` of the picture file at `path`, at full resolution
// and never shared with other loads. A picture larger than the screens is
// kept reduced (see reductionFor); shown at its own size, as a backdrop
// is, only such a corner of it shows, and it must stay sharp.
Picture loadPictureCorner(std::string_view path, QSize corner);

}  // namespace forms
