#pragma once
// A picture area of the video engine: it registers as a frame sink, keeps a
// copy of the last frame and paints it on black, fitted (VIDEO_KEEP_RATIO) or
// stretched. With fillParent it follows its parent's size, so it can sit
// under the other children of a panel (the lyrics stay above the picture).
//
// Thread: UI thread.

#include "engine/video/ff_engine.h"

#include <QImage>
#include <QWidget>

#include <functional>

class VideoSurfaceWidget : public QWidget, public VideoFrameSink {
public:
    explicit VideoSurfaceWidget(QWidget *parent, bool fillParent);
    ~VideoSurfaceWidget() override;

    bool wantsFrames() const override;
    void takeFrame(const uchar *bits, int width, int height, int stride) override;
    void clearFrame() override;
    void showOutput(bool shown) override;

    // Replaces what showOutput does (the monitor also shows its video
    // rectangle); the default shows or hides this widget.
    void setShowHandler(std::function<void(bool shown)> handler) { showHandler_ = std::move(handler); }

    // The last picture (black after clearFrame, null before any frame).
    const QImage &picture() const { return picture_; }
    int framesTaken() const { return framesTaken_; }
    // Where the picture is painted inside `area`: fitted keeping its aspect
    // ratio and centred, or the whole area when stretched.
    static QRect pictureRect(QSize picture, QRect area, bool keepRatio);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QImage picture_;
    int framesTaken_ = 0;
    std::function<void(bool)> showHandler_;
};
