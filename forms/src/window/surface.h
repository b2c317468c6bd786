// A drawing surface's pixels, with no widget in it: the back colour, the
// backdrop at its own size and what was drawn since the last Cls, in one
// image at device resolution. Each drawing says where the pixels changed, so
// that whatever shows it copies only that.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <vector>

namespace forms {

class PictureData;
class PictureCopies;

class Surface {
public:
    // `copies`: where the copies made to draw pictures are kept.
    Surface(QColor backColor, PictureCopies& copies);

    // The size in logical pixels and the device pixels to each; the image
    // follows when it is next needed, keeping what was drawn.
    void setSize(QSize logical, qreal devicePixelRatio);
    QSize size() const { return size_; }
    // The backdrop (none when null). A new backdrop erases what was drawn.
    void setBackdrop(const PictureData* backdrop);
    const PictureData* backdrop() const { return backdrop_; }

    // Erases what was drawn since the last Cls; the backdrop stays. Returns
    // where the pixels changed, in logical pixels (as does paintPicture).
    QRegion cls();
    // The whole picture stretched into `target` (logical pixels), clipped.
    QRegion paintPicture(const PictureData& picture, const QRectF& target);

    // The pixels, up to date, at device resolution.
    const QImage& image();
    // Where each picture went since the last Cls, in logical pixels.
    const std::vector<QRectF>& drawn() const { return drawn_; }

    // Whether the two show the same pixels wherever neither has drawn: the
    // same size, back colour and backdrop.
    bool sharesCleanState(const Surface& other) const;
    // Where the pixels may differ from the clean surface (what was drawn
    // since the last Cls and what Cls has not yet put back), logical pixels.
    QRegion notClean() const;

private:
    void ensureImage();
    void rebuild();
    void paintClean(const QRect& area);  // back colour and backdrop, device pixels
    QRect toDevice(const QRectF& logical) const;
    // The part of `logical` on the surface and a few pixels around it.
    QRectF onAndNear(const QRectF& logical) const;
    // Where drawing into `logical` changes pixels, its edges included.
    QRegion changedBy(const QRectF& logical) const;
    // Puts back what Cls erased, except `covered` (device pixels).
    void settleClean(const QRect& covered = QRect());

    QColor backColor_;
    PictureCopies* copies_;
    QSize size_;
    qreal ratio_ = 1;
    const PictureData* backdrop_ = nullptr;
    QImage image_;
    bool stale_ = true;
    std::vector<QRectF> drawn_;
    QRegion pendingClean_;  // erased by Cls, not yet put back (device pixels)
};

}  // namespace forms
