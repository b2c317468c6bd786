// The Qt side of a PictureBox: a widget that owns its backing image at
// device resolution. Cls, the backdrop and PaintPicture draw into the image;
// paintEvent only copies the exposed part of it to the screen.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <vector>

#include "forms/controls.h"

namespace forms {

class FormWindow;
class PictureData;

class SurfaceWidget : public QWidget, public Image::Host {
public:
    SurfaceWidget(FormWindow& window, PictureBox& box, const PictureBoxSettings& settings);
    ~SurfaceWidget() override;

    int tabIndex() const { return tabIndex_; }

    void setTwipsGeometry(Twips left, Twips top, Twips width, Twips height);
    Twips twipsLeft() const { return left_; }
    Twips twipsTop() const { return top_; }
    Twips twipsWidth() const { return width_; }
    Twips twipsHeight() const { return height_; }
    int borderWidth() const { return borderStyle_ == BorderStyles::FixedSingle ? 1 : 0; }
    QSize innerSize() const;  // logical pixels

    void setBackdrop(const Picture& picture);
    void clear();
    void paintPicture(const PictureData& picture, const QRectF& target);

    // What the surface holds: backdrop and drawing, without the images on it.
    const QImage& backing();
    // What the surface shows inside its border, images included.
    QImage render();
    // Where the last PaintPicture went, in logical pixels; for tests.
    QRectF lastPaint() const { return lastPaint_; }

    void imageMoved(const Image& image, Twips oldLeft, Twips oldTop, Twips oldWidth,
                    Twips oldHeight) override;
    void addImage(const Image& image) override;
    void removeImage(const Image& image) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void ensureBacking();
    void rebuild();  // after a change of size, backdrop or pixel ratio
    void paintClean(const QRect& area);  // back colour and backdrop only
    void settleClean(const QRect& covered = QRect());
    void paintContents(QPainter& painter, const QRect& exposed);
    QRectF imageRect(const Image& image) const;

    FormWindow& window_;
    PictureBox& box_;
    Twips left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    QColor backColor_;
    BorderStyles borderStyle_;
    int tabIndex_;
    Picture backdrop_;
    QImage backing_;  // back colour, backdrop, and what was drawn since Cls
    QRect drawn_;     // where something was drawn since Cls, in device pixels
    QRegion pendingClean_;  // erased by Cls, not yet put back (device pixels)
    std::vector<const Image*> images_;
    QRectF lastPaint_;
    bool stale_ = true;
};

}  // namespace forms
