// The Image controls a container holds. The form and the surfaces each
// keep one layer and draw it over their own contents; moving an Image
// repaints only where it was and where it is.
#pragma once

#include <QPoint>
#include <QSize>
#include <vector>

#include "forms/controls.h"

class QPainter;
class QWidget;

namespace forms {

class PictureCopies;

// What an Image tells its container's widget, which draws it.
class Image::Host {
public:
    // The image moved, changed size or picture; the old rectangle in twips.
    virtual void imageMoved(const Image& image, Twips oldLeft, Twips oldTop, Twips oldWidth,
                            Twips oldHeight) = 0;
    virtual void addImage(const Image& image) = 0;
    virtual void removeImage(const Image& image) = 0;

protected:
    ~Host() = default;
};

class ImageLayer : public Image::Host {
public:
    // `origin`: where the container's inner area starts in the widget.
    ImageLayer(QWidget& container, PictureCopies& copies, QPoint origin = QPoint());

    // Draws the images in the order they were created; the painter's
    // coordinates are the container's inner area.
    void paint(QPainter& painter) const;
    // Makes now what drawing the images' pictures would otherwise make at a
    // key press: stretched in the container, or painted on a surface of up
    // to `largestSurface` (device pixels).
    void prepare(QSize largestSurface) const;
    bool empty() const { return images_.empty(); }

    void imageMoved(const Image& image, Twips oldLeft, Twips oldTop, Twips oldWidth,
                    Twips oldHeight) override;
    void addImage(const Image& image) override;
    void removeImage(const Image& image) override;

private:
    QWidget& container_;
    PictureCopies& copies_;
    QPoint origin_;
    std::vector<const Image*> images_;
};

}  // namespace forms
