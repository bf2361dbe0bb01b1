#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <list>
#include <memory>
#include <vector>

class QLabel;
class QOpenGLShaderProgram;
class QThreadPool;
class QOpenGLTexture;

namespace image {
class Image;
}

namespace ui {
namespace widget {

/// The OpenGL view of the preview dock: an ordered list of frame files,
/// one shown at a time as a texture on a quad, stepped through at a frame
/// rate (optionally looping), with wheel zoom, drag panning, F to fit and
/// 1 for pixel for pixel. Frames come from the image manager's "Previewer"
/// category, read at a proxy scale of their full width, and stay in its
/// cache while caching is on, so a second pass reads no files: up to a
/// total of bytes, the least recently read freed first.
///
/// GUI thread only; playback steps are single-shot timers of the event
/// loop. Frames are read and converted on a pool of their own, one request
/// per step tagged with its frame: a read the user stepped past is never
/// shown, and one not started yet never runs. The last picture stays until
/// the new one is read; playback waits for each frame before it times the
/// next step. Frames are shown only once the widget has been shown (its
/// OpenGL context exists). The pool also puts a picture in the textures'
/// format with its mipmap levels; a picture longer than 4096 pixels on a
/// side goes up in tiles, one per turn of the event loop, and replaces the
/// picture shown once all are up.
class Previewer : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    explicit Previewer(QWidget* parent = nullptr);
    ~Previewer() override;

    void addImage(const QString& path);
    void setFrame(int frame);
    void setFrame(const QString& path, bool force);
    void clear();
    void setProxy(double proxy);
    void setFPS(double fps);
    void setLoop(bool loop);
    void setCache(bool cache);
    void clearCache();
    void setUpdate(bool update);
    void stop();
    void zoomFit();
    void zoomOneToOne();
    void updateFraming();
    void applyProxyToFrameRatio(double& x, double& y) const;
    void testInvariants(const QString& file, int line) const;

    // State, for the preview widget and tests.
    int currentFrame() const { return currentFrame_; }
    /// The frame whose picture is shown now, or is once the view is shown
    /// (-1 for none): while the frame stepped to is read, the last stays.
    int shownFrame() const { return shownFrame_; }
    /// The pool on which frames are read, for tests that wait for reads.
    static QThreadPool* readPool();
    QString currentPath() const { return currentPath_; }
    int frameCount() const { return indexPath_.size(); }
    double proxy() const { return proxy_; }
    double fps() const { return fps_; }
    double zoom() const { return zoom_; }
    double panX() const { return panX_; }
    double panY() const { return panY_; }
    bool isPlaying() const { return playing_; }
    bool loops() const { return loop_; }
    bool caches() const { return cache_; }
    bool updates() const { return update_; }
    int block() const { return block_; }
    /// The full size of a frame, known once a read of it found its header
    /// (empty before, and for a file without a readable header).
    QSizeF frameSize(int index) const { return frameSizes_.value(index); }
    /// What the view says over the picture: that it is reading a frame
    /// (at once when nothing is shown yet, else after a moment), or why
    /// the frame asked for cannot be shown; empty otherwise.
    QString statusText() const;
    /// A picture is going up in tiles (its frame not shown yet).
    bool uploading() const { return rise_ != nullptr; }
    /// Size of the picture on the texture now.
    QSize textureImageSize() const { return textureImageSize_; }
    /// The transform last uploaded.
    QMatrix4x4 transform() const { return transform_; }

    /// At most this many bytes of frames stay in the cache, the least
    /// recently read going first.
    static constexpr qint64 defaultCacheBytes = qint64(1) << 30;
    void setCacheBytes(qint64 bytes);
    /// Bytes of the frames kept in the cache now.
    qint64 cachedBytes() const { return keptBytes_; }

    /// One texture's share of a picture: where it lies in the picture's
    /// pixels, and its mipmap levels, largest first; a level larger than
    /// the tile's is the whole picture's, of which it takes its rectangle.
    struct TileImages {
        QRect rect;
        std::vector<QImage> levels;
    };
    /// The picture as its textures hold it (made off the GUI thread).
    static std::shared_ptr<std::vector<TileImages>> textureTiles(const QImage& picture);

public slots:
    void playNextFrame();
    void nextFrame(bool unused = false);
    void prevFrame(bool unused = false);
    void nextBlock(bool unused = false);
    void prevBlock(bool unused = false);
    void jumpToFirstFrame(bool unused = false);
    void jumpToLastFrame(bool unused = false);
    void setPlay(bool play);

signals:
    void frameChanged(int frameNumber);
    /// The frame asked for last was read (or failed to read) and is shown.
    void frameShown(int frameNumber);
    void playingChanged(bool isPlaying);
    void spacePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    struct ReadFrame;
    /// One texture of the picture shown, and where its quad goes in the
    /// frame's unit square (the identity for a picture in one texture).
    struct Tile {
        QOpenGLTexture* texture = nullptr;
        QMatrix4x4 place;
    };
    static void upload(QOpenGLTexture* texture, const TileImages& images);
    /// Puts the next tile of the picture going up on its texture; the
    /// last one replaces the picture shown.
    void uploadNextTile();
    static void dropTextures(std::vector<Tile>& tiles);
    void buildVBO();
    void buildProgram();
    void scheduleStep(qint64 elapsedNs, bool wrap);
    void step(bool wrap);
    /// Times the next step of playback once the frame of this one is shown.
    void stepDone();
    /// Puts a read frame on the texture, when it is still the one asked for.
    void showRead(quint64 request, int frame, const ReadFrame& read);
    void setStatus(const QString& text);
    /// The size of the picture the framing is computed for: the one on the
    /// texture, else the frame's at the proxy scale.
    QSize framedSize() const;
    void ensureGL();

    QMap<QString, int> pathIndex_;
    QMap<int, QString> indexPath_;
    QMap<int, QSizeF> frameSizes_;
    /// A frame read into the cache, with the bytes of its picture.
    struct Kept {
        QString path;
        std::weak_ptr<image::Image> image;
        qint64 bytes = 0;
    };
    /// Counts a frame read into the cache as the most recent, then frees
    /// the least recent ones beyond the bytes allowed.
    void keep(const QString& path, const ReadFrame& read);
    void trimCache();

    QOpenGLBuffer vertexBuffer_{QOpenGLBuffer::VertexBuffer};
    std::shared_ptr<QOpenGLShaderProgram> program_;
    std::shared_ptr<image::Image> currentImage_;
    /// The textures of the picture shown, owned.
    std::vector<Tile> tiles_;
    /// The textures of the picture going up, one tile a turn, owned; and
    /// what they are made of, for which request and frame.
    std::vector<Tile> rising_;
    std::shared_ptr<ReadFrame> rise_;
    quint64 riseRequest_ = 0;
    int riseFrame_ = -1;
    QString currentPath_;
    QString category_;
    QLabel* status_;
    double panX_ = 0;
    double panY_ = 0;
    int lastMouseX_ = 0;
    int lastMouseY_ = 0;
    double proxy_ = 1.0;
    double fps_ = 24.0;
    double zoom_ = 1.0;
    int currentFrame_ = -1;
    int shownFrame_ = -1;
    /// Counts frame requests; a read answers only the newest one.
    quint64 frameRequest_ = 0;
    /// The newest request was answered (its frame shown or its failure said).
    bool requestAnswered_ = true;
    /// A playback step whose frame is being read; timed from stepClock_.
    bool stepPending_ = false;
    quint64 stepGeneration_ = 0;
    QElapsedTimer stepClock_;
    int block_ = 10;
    bool cache_ = true;
    bool playing_ = false;
    bool dragging_ = false;
    bool update_ = true;
    bool oneToOne_ = false;
    bool loop_ = true;

    /// Frames in the cache, least recently read first.
    std::list<Kept> kept_;
    qint64 keptBytes_ = 0;
    qint64 cacheBytes_ = defaultCacheBytes;

    bool glReady_ = false;
    QSize textureImageSize_;
    QMatrix4x4 transform_;
    /// Tells a scheduled step from one of an earlier start of playback.
    quint64 playGeneration_ = 0;
    // Playback keeps to a schedule of its own: each step is due one period
    // after the one before, on this clock, so a timer that fires late makes
    // the next wait shorter and the rate never runs ahead of the one asked.
    QElapsedTimer playClock_;
    qint64 nextDueNs_ = 0;
};

namespace util {

/// The projection that shows the unit square at the image's aspect ratio,
/// filling the view along one axis and centred along the other.
QMatrix4x4 ortho(const QSizeF& imageSize, const QSizeF& viewSize);

}  // namespace util

}  // namespace widget
}  // namespace ui
