// The copies made from pictures to draw them, which a loaded picture never
// holds (it does not change once made): for each picture drawn, its levels'
// filtered copies, the last scaled copy (a redraw at the same size costs a
// copy) and the room kept for it, and of a picture kept reduced, its
// top-left corner at full resolution for a backdrop. A form's window owns
// one for its life; a picture's copies go once no Picture holds it.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "forms/picture.h"

class QPainter;

namespace forms {

class PictureData;

class PictureCopies {
public:
    PictureCopies();
    ~PictureCopies();
    PictureCopies(const PictureCopies&) = delete;
    PictureCopies& operator=(const PictureCopies&) = delete;

    // Draws the whole picture stretched into `target` (the painter's logical
    // coordinates), filtered by area when shrinking and smoothly when enlarging.
    void draw(const PictureData& picture, QPainter& painter, const QRectF& target);
    // For an opaque picture, what draw() does on a painter of `image` that
    // has no transform, clip or blending of its own: the picture scaled
    // straight over its pixels, without the copy draw() keeps for a redraw
    // at the same size. False, having drawn nothing, for a translucent one.
    bool drawOver(const PictureData& picture, QImage& image, const QRectF& target);
    // The pixels of `image` that drawOver would write whole: none for a
    // picture it does not draw.
    static QRect coveredBy(const PictureData& picture, const QImage& image, const QRectF& target);
    // Draws the picture at its own size, one picture pixel to one logical
    // pixel, from `topLeft`: at a whole-number device pixel ratio each
    // becomes a crisp block of device pixels, at a fractional one it is
    // smoothed.
    void drawAtOwnSize(const PictureData& picture, QPainter& painter, QPointF topLeft);

    // Makes now all that drawing the picture at any size up to `largest`
    // (device pixels) starts from: the smaller levels and, on the second
    // core, the filtered copies of those it is shrunk from. Made at a key
    // press instead, the filtering of a large level takes longer than a
    // frame.
    void prepareToShrinkTo(const PictureData& picture, QSize largest);
    // Room for the scaled copy draw() keeps, for any size up to `largest`
    // (device pixels), in memory now and kept.
    void reserveScaledCopy(const PictureData& picture, QSize largest);

    // What a backdrop shows of `picture`: the picture itself, or of one kept
    // reduced, its top-left corner at full resolution, at least `corner`
    // large, read once for every surface that shows it.
    const PictureData* backdropOf(const Picture& picture, QSize corner);

private:
    struct Copies;
    // The copies of `picture`; those of pictures gone are dropped here.
    Copies& of(const PictureData& picture);
    const QImage& sourceFor(const PictureData& picture, Copies& copies, QSize size);
    const QImage& filtered(const PictureData& picture, Copies& copies, const QImage& level);
    QImage& scaled(const PictureData& picture, Copies& copies, QSize size);
    void makeRoom(const PictureData& picture, Copies& copies, QSize size);

    std::vector<std::unique_ptr<Copies>> copies_;
};

}  // namespace forms
