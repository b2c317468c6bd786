// Pictures in use, by the file they came from: a file loaded again while an
// earlier load of it is still held (a backdrop for each of two surfaces)
// shares the decoded pixels instead of decoding and keeping them twice.
#pragma once

#include <memory>

namespace forms {

class PictureData;

// The picture decoded from this very file (same place, size and time of
// change), while some earlier load of it is still held.
std::shared_ptr<const PictureData> pictureInUse(int fd);
// Remembers `picture` as decoded from the file open on `fd`.
void keepInUse(int fd, const std::shared_ptr<const PictureData>& picture);

}  // namespace forms
