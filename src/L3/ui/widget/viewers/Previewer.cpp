#include "ui/widget/viewers/Previewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLPixelTransferOptions>
#include <QOpenGLShader>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "config/Constants.h"
#include "exception/Assert.h"
#include "image/Image.h"
#include "image/ImageData.h"
#include "image/ImageManager.h"
#include "image/ImageSize.h"
#include "logging/GuardedTask.h"
#include "util/Memory.h"
#include "util/StringUtil.h"

namespace ui {
namespace widget {

namespace {

const char* const vertexShaderSource =
    "attribute highp vec4 vertexPosition;\n"
    "attribute mediump vec4 textureCoord;\n"
    "uniform mediump mat4 transform;\n"
    "varying mediump vec4 fragmentTextureCoord;\n"
    "void main(void)\n"
    "{\n"
    "    fragmentTextureCoord = textureCoord;\n"
    "    gl_Position = transform * vertexPosition;\n"
    "}\n";

const char* const fragmentShaderSource =
    "uniform sampler2D texture;\n"
    "varying mediump vec4 fragmentTextureCoord;\n"
    "void main(void)\n"
    "{\n"
    "    gl_FragColor = texture2D(texture, fragmentTextureCoord.st);\n"
    "}\n";

// x, y, z, u, v per vertex; v runs downwards so that the first image row
// is drawn at the top of the quad.
const GLfloat quad[20] = {
    0, 0, 0, 0, 1,  //
    1, 0, 0, 1, 1,  //
    1, 1, 0, 1, 0,  //
    0, 1, 0, 0, 0,  //
};

/// How much longer than asked a sleep of the event loop's timers lasts,
/// measured once per process.
qint64 timerOvershootNs() {
    static const qint64 overshoot = [] {
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(100);
        return clock.nsecsElapsed() - qint64(100) * 1000 * 1000;
    }();
    return overshoot;
}

/// How long a read may take before the view says that it is reading: the
/// quick reads of stepping through frames read before never flash it.
constexpr int readingNoticeDelayMs = 250;

}  // namespace

/// A frame as its read left it: its picture, the full size its header
/// gave (empty when the header could not be read) and what went wrong.
struct Previewer::ReadFrame {
    std::shared_ptr<image::Image> image;
    std::shared_ptr<QImage> picture;
    /// The picture as its textures hold it (see textureTiles).
    std::shared_ptr<std::vector<TileImages>> tiles;
    QSize size;
    QString problem;
};

namespace {

/// A picture with a side longer than this goes into several textures of
/// tileSide pixels, one uploaded per turn of the event loop.
constexpr int largestSingleTexture = 4096;
constexpr int tileSide = 1024;

int levelCount(const QSize& size) {
    int count = 1;
    for (int side = std::max(size.width(), size.height()); side > 1; side /= 2) {
        ++count;
    }
    return count;
}

/// The level below `level`: half its size, averaged. A large level with
/// even sides is halved a band of rows at a time (each pair of rows makes
/// one row, so the bands give the same pixels as the whole): Qt's smooth
/// scaling first converts the whole of what it scales to four bytes a
/// pixel, another 256 MB for an 8000 x 8000 frame.
QImage halved(const QImage& level, QImage::Format format) {
    const int w = level.width();
    const int h = level.height();
    const QSize half(std::max(1, w / 2), std::max(1, h / 2));
    constexpr qint64 bandedFrom = qint64(2048) * 2048;
    constexpr int bandRows = 256;
    if (qint64(w) * h < bandedFrom || w % 2 != 0 || h % 2 != 0) {
        return level.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(format);
    }
    QImage result(half, format);
    if (result.isNull()) {
        return result;
    }
    for (int y = 0; y < h; y += bandRows) {
        const int rows = std::min(bandRows, h - y);
        const QImage band(level.constBits() + qsizetype(y) * level.bytesPerLine(), w, rows,
                          level.bytesPerLine(), level.format());
        const QImage scaled =
            band.scaled(w / 2, rows / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(format);
        if (scaled.isNull()) {
            return {};
        }
        const size_t line = size_t(std::min(scaled.bytesPerLine(), result.bytesPerLine()));
        for (int row = 0; row < scaled.height(); ++row) {
            std::copy_n(scaled.constScanLine(row), line, result.scanLine(y / 2 + row));
        }
    }
    return result;
}

}  // namespace

/// The picture as its textures hold it, made on the read pool so that the
/// GUI thread only copies: with every mipmap level (each half the one
/// before, averaged, as OpenGL makes them), and a large picture cut into
/// tiles whose levels are cut from the whole picture's, so that they show
/// what one texture would. Converting an 8000 x 8000 frame on the GUI
/// thread, having the driver build its levels and allocating its one
/// texture held the window for over half a second.
///
/// An opaque picture goes up as three bytes a pixel, as it is read, and a
/// tile's levels are the whole picture's levels themselves, the picture
/// its largest (each tile uploads its rectangle of their rows): a copy in
/// the four-byte format, then tiles cut from that copy, held the frame
/// three times over, 0.9 GB for an 8000 x 8000 frame on top of its 192 MB.
/// The smaller levels are a third of the picture in all. The program's own
/// pictures with transparency keep their four bytes.
std::shared_ptr<std::vector<Previewer::TileImages>> Previewer::textureTiles(const QImage& picture) {
    auto tiles = std::make_shared<std::vector<TileImages>>();
    const QSize full = picture.size();
    const bool single =
        full.width() <= largestSingleTexture && full.height() <= largestSingleTexture;
    const int step = single ? std::max(full.width(), full.height()) : tileSide;
    for (int y = 0; y < full.height(); y += step) {
        for (int x = 0; x < full.width(); x += step) {
            TileImages tile;
            tile.rect =
                QRect(x, y, std::min(step, full.width() - x), std::min(step, full.height() - y));
            tiles->push_back(std::move(tile));
        }
    }
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    QImage level = picture.format() == format ? picture : picture.convertToFormat(format);
    for (int j = 0;; ++j) {
        bool wanted = false;
        for (TileImages& tile : *tiles) {
            if (j >= levelCount(tile.rect.size())) {
                continue;
            }
            wanted = true;
            const QSize size(std::max(1, tile.rect.width() >> j),
                             std::max(1, tile.rect.height() >> j));
            const QRect at(QPoint(tile.rect.x() >> j, tile.rect.y() >> j), size);
            if (single || level.rect().contains(at)) {
                // Shared, not copied: the tile is its rectangle of it.
                tile.levels.push_back(level);
                continue;
            }
            // The smallest levels of a tile reach past the picture's.
            QImage part = level.copy(at);
            if (part.size() != size) {
                part = part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(format);
            }
            tile.levels.push_back(std::move(part));
        }
        if (!wanted || (level.width() == 1 && level.height() == 1)) {
            break;
        }
        level = halved(level, format);
        if (level.isNull()) {
            // Out of memory for a level: the driver makes the rest.
            break;
        }
    }
    return tiles;
}

QThreadPool* Previewer::readPool() {
    // Frames are read on a pool of their own, not Qt's global one that farm
    // calls use: a large frame takes seconds to read and convert. Two
    // threads, so that the frame stepped to is read beside one the user
    // stepped past, which cannot be stopped once running; no more, so that
    // stepping quickly through large frames converts at most two at once.
    static QThreadPool* pool = nullptr;
    if (pool == nullptr) {
        pool = new QThreadPool;
        pool->setMaxThreadCount(2);
        // A read still running when the program ends finishes while the
        // application and the image code's singletons exist: the pool is let
        // go (which waits for its reads) as the application ends. A pool in
        // static storage was destroyed by the exit first where the
        // application outlives main's statics, and waiting for it then spun
        // on its destroyed lock for ever.
        qAddPostRoutine([] {
            delete pool;
            pool = nullptr;
        });
    }
    return pool;
}

Previewer::Previewer(QWidget* parent)
    : QOpenGLWidget(parent),
      category_(config::constants::imageCategoryPreviewer),
      status_(new QLabel(this)) {
    setFocusPolicy(Qt::WheelFocus);
    // Paths and file errors are the file server's text: never rich text.
    status_->setTextFormat(Qt::PlainText);
    status_->setAutoFillBackground(true);
    status_->setMargin(4);
    status_->move(6, 6);
    status_->hide();
}

Previewer::~Previewer() {
    if (!tiles_.empty() || !rising_.empty()) {
        makeCurrent();
        dropTextures(tiles_);
        dropTextures(rising_);
        doneCurrent();
    }
}

void Previewer::dropTextures(std::vector<Tile>& tiles) {
    for (Tile& tile : tiles) {
        delete tile.texture;
    }
    tiles.clear();
}

void Previewer::initializeGL() {
    initializeOpenGLFunctions();
    const QColor background = image::util::viewBackground();
    glClearColor(float(background.redF()), float(background.greenF()), float(background.blueF()),
                 1.0f);
    buildVBO();
    buildProgram();
    program_->bind();
    program_->setUniformValue("texture", 0);
    transform_ = util::ortho(QSizeF(100, 100), QSizeF(size()));
    program_->setUniformValue("transform", transform_);
    program_->enableAttributeArray(0);
    program_->enableAttributeArray(1);
    program_->setAttributeBuffer(0, GL_FLOAT, 0, 3, 5 * sizeof(GLfloat));
    program_->setAttributeBuffer(1, GL_FLOAT, 3 * sizeof(GLfloat), 2, 5 * sizeof(GLfloat));
    glReady_ = true;
    if (!currentPath_.isNull() && currentFrame_ >= 0) {
        // A frame chosen before the context existed.
        setFrame(currentFrame_);
    }
}

void Previewer::buildVBO() {
    vertexBuffer_.create();
    vertexBuffer_.bind();
    vertexBuffer_.allocate(quad, sizeof(quad));
}

void Previewer::buildProgram() {
    auto* vertexShader = new QOpenGLShader(QOpenGLShader::Vertex, this);
    vertexShader->compileSourceCode(vertexShaderSource);
    auto* fragmentShader = new QOpenGLShader(QOpenGLShader::Fragment, this);
    fragmentShader->compileSourceCode(fragmentShaderSource);
    program_ = ::util::newPtr<QOpenGLShaderProgram>();
    program_->addShader(vertexShader);
    program_->addShader(fragmentShader);
    program_->bindAttributeLocation("vertexPosition", 0);
    program_->bindAttributeLocation("textureCoord", 1);
    program_->link();
}

void Previewer::paintGL() {
    if (!update_) {
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    if (!currentPath_.isNull() && !tiles_.empty() && program_) {
        program_->bind();
        vertexBuffer_.bind();
        program_->enableAttributeArray(0);
        program_->enableAttributeArray(1);
        program_->setAttributeBuffer(0, GL_FLOAT, 0, 3, 5 * sizeof(GLfloat));
        program_->setAttributeBuffer(1, GL_FLOAT, 3 * sizeof(GLfloat), 2, 5 * sizeof(GLfloat));
        glActiveTexture(GL_TEXTURE0);
        for (const Tile& tile : tiles_) {
            // The quad drawn where the tile lies in the frame's unit square.
            program_->setUniformValue("transform", transform_ * tile.place);
            tile.texture->bind();
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
    }
}

void Previewer::resizeGL(int w, int h) {
    if (currentPath_.isNull()) {
        return;
    }
    const int m = std::min(w, h);
    glViewport((w - m) / 2, (h - m) / 2, m, m);
    updateFraming();
    if (oneToOne_) {
        zoomOneToOne();
    }
}

QMatrix4x4 util::ortho(const QSizeF& imageSize, const QSizeF& viewSize) {
    const float o = float(imageSize.width()) / float(imageSize.height());
    const float l = float(viewSize.width()) / float(viewSize.height());
    QMatrix4x4 m;
    if (l > o) {
        const float r = (l / o - 1.0f) * 0.5f;
        m.ortho(-r, 1.0f + r, 0.0f, 1.0f, -1.0f, 1.0f);
    } else if (l < o) {
        const float u = (o / l - 1.0f) * 0.5f;
        m.ortho(0.0f, 1.0f, -u, 1.0f + u, -1.0f, 1.0f);
    } else {
        m.ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    }
    return m;
}

void Previewer::updateFraming() {
    makeCurrent();
    // Framed by the picture on the texture: asking the frame's image object
    // for its size could read the file, here on the GUI thread.
    const QSize imageSize = framedSize();
    if (imageSize.isEmpty()) {
        update();
        return;
    }
    QMatrix4x4 m = util::ortho(QSizeF(imageSize), QSizeF(size()));
    m.translate(float(panX_), float(panY_));
    m.scale(float(zoom_));
    transform_ = m;
    if (glReady_ && program_) {
        program_->bind();
        program_->setUniformValue("transform", transform_);
    }
    update();
}

QSize Previewer::framedSize() const {
    if (!textureImageSize_.isEmpty()) {
        return textureImageSize_;
    }
    const QSizeF frame = frameSizes_.value(pathIndex_.value(currentPath_, 0));
    return QSize(qRound(frame.width() * proxy_), qRound(frame.height() * proxy_));
}

void Previewer::applyProxyToFrameRatio(double& x, double& y) const {
    const int idx = pathIndex_.value(currentPath_, 0);
    // The frame's full size once its header was read; until then the
    // picture shown, which has its shape. With neither the extents stay.
    QSizeF frame = frameSizes_.value(idx);
    if (frame.isEmpty()) {
        frame = QSizeF(framedSize());
        if (frame.isEmpty()) {
            return;
        }
    }
    const double pw = proxy_ * frame.width();
    const double ph = proxy_ * frame.height();
    VN_ASSERT(pw > 0, QStringLiteral("Proxy width %1 is invalid").arg(pw, 0, 'g'));
    VN_ASSERT(ph > 0, QStringLiteral("Proxy height %1 is invalid").arg(ph, 0, 'g'));
    const double f = pw / ph;
    const double v = double(width()) / double(height());
    const double r = f / v;
    if (v > f) {
        x = x * r;
    } else {
        y = y / r;
    }
}

void Previewer::addImage(const QString& path) {
    const QString mapped = ::util::mapPath(path);
    if (mapped.isNull()) {
        return;
    }
    const int index = pathIndex_.size();
    pathIndex_.insert(mapped, index);
    indexPath_.insert(index, mapped);
    // The frame's size is read from its header with its pixels, on the read
    // pool: looking at every file of a new sequence here held the window
    // for as long as a slow file server took, for ever on one that hangs.
}

void Previewer::setFrame(int frame) {
    const int n = indexPath_.size();
    VN_ASSERT(frame <= n, QStringLiteral("Frame %1 is out of bounds").arg(frame));
    VN_ASSERT(indexPath_.contains(frame), QStringLiteral("Non existent frame %1").arg(frame));
    const QString path = indexPath_.value(frame);
    VN_ASSERT(!path.isNull(), QStringLiteral("Invalid frame path found in previewer"));
    currentFrame_ = frame;
    emit frameChanged(frame);
    currentPath_ = path;
    VN_ASSERT(frame < n, QStringLiteral("Frame %1 is out of bounds").arg(frame));
    // The full size once a read of this frame found it; else the read
    // finds it first.
    const QSize known = frameSizes_.value(frame).toSize();
    const double proxy = proxy_;
    const quint64 request = ++frameRequest_;
    const QString category = category_;
    const bool cache = cache_;
    const QString name = QFileInfo(path).fileName();
    // Reading a frame (and its colour conversion) can take seconds for a
    // large one, and finding it checks the file: all of it on the pool,
    // the window answering meanwhile. A newer request supersedes this one.
    logging::runGuardedTask(
        this, QStringLiteral("frame"),
        [category, path, known, proxy, cache, name] {
            ReadFrame read;
            QSize size = known;
            if (size.isEmpty()) {
                if (!QFileInfo::exists(path)) {
                    read.problem = tr("Frame %1 does not exist").arg(name);
                } else if (image::isReadable(path)) {
                    size = image::imageSize(path);
                }
                if (size.isEmpty() && read.problem.isEmpty()) {
                    read.problem = tr("Cannot read the header of frame %1").arg(name);
                }
                read.size = size.isEmpty() ? QSize() : size;
                if (size.isEmpty()) {
                    // Shown as the image manager's picture for a missing or
                    // unreadable file, which has that picture's size.
                    size = image::ImageManager::utilityImageSize();
                }
            }
            const unsigned width = std::max(1u, unsigned(size.width() * proxy));
            read.image = image::ImageManager::imagePointer(category, path, false, cache);
            VN_ASSERT(read.image != nullptr,
                      QStringLiteral("The current frame in the previewer is invalid"));
            read.picture = read.image->imageData(width, category)->image();
            if (read.picture && !read.picture->isNull()) {
                read.tiles = textureTiles(*read.picture);
            }
            return read;
        },
        [this, request, frame, path, cache](ReadFrame read) {
            if (cache && cache_) {
                keep(path, read);
            }
            if (read.size.isValid() && indexPath_.value(frame) == path) {
                // Measured once: later visits read no header.
                frameSizes_.insert(frame, QSizeF(read.size));
            }
            showRead(request, frame, read);
        },
        [this, request, frame, name](const QString& error) {
            ReadFrame failed;
            failed.problem = tr("Cannot read frame %1: %2").arg(name, error);
            showRead(request, frame, failed);
        },
        readPool());
    if (shownFrame_ < 0) {
        // Nothing to look at yet: say at once what the view waits for.
        setStatus(tr("Reading %1...").arg(name));
    } else {
        QTimer::singleShot(readingNoticeDelayMs, this, [this, request, name] {
            if (request == frameRequest_ && !requestAnswered_) {
                setStatus(tr("Reading %1...").arg(name));
            }
        });
    }
    requestAnswered_ = false;
}

void Previewer::setStatus(const QString& text) {
    status_->setText(text);
    status_->adjustSize();
    status_->setVisible(!text.isEmpty());
}

QString Previewer::statusText() const {
    return status_->isVisibleTo(this) ? status_->text() : QString();
}

void Previewer::showRead(quint64 request, int frame, const ReadFrame& read) {
    if (request != frameRequest_ || frame != currentFrame_) {
        // The user stepped on (or the sequence changed) while it was read.
        return;
    }
    requestAnswered_ = true;
    setStatus(read.problem);
    if (!read.image) {
        // A failed read keeps the last picture (the failure is said).
        emit frameShown(frame);
        stepDone();
        return;
    }
    if (!glReady_ || !read.tiles || read.tiles->empty()) {
        // Without a context the frame is shown once it exists (initializeGL
        // shows this frame again); without a picture the last one stays.
        currentImage_ = read.image;
        textureImageSize_ = read.picture ? read.picture->size() : QSize();
        shownFrame_ = frame;
        if (glReady_) {
            updateFraming();
        }
        emit frameShown(frame);
        stepDone();
        return;
    }
    makeCurrent();
    dropTextures(rising_);
    rise_ = std::make_shared<ReadFrame>(read);
    riseRequest_ = request;
    riseFrame_ = frame;
    uploadNextTile();
}

void Previewer::uploadNextTile() {
    makeCurrent();
    if (!rise_ || riseRequest_ != frameRequest_ || riseFrame_ != currentFrame_) {
        // Stepped past while its tiles went up: the last picture stays.
        dropTextures(rising_);
        rise_.reset();
        return;
    }
    TileImages& images = (*rise_->tiles)[rising_.size()];
    const QSizeF full = QSizeF(rise_->picture->size());
    Tile tile;
    tile.texture = new QOpenGLTexture(QOpenGLTexture::Target2D);
    upload(tile.texture, images);
    if (rise_->tiles->size() > 1) {
        // Tiles meet without their edges blending with the far side.
        tile.texture->setWrapMode(QOpenGLTexture::ClampToEdge);
        const QRectF r = images.rect;
        tile.place.translate(float(r.x() / full.width()),
                             float(1.0 - (r.y() + r.height()) / full.height()));
        tile.place.scale(float(r.width() / full.width()), float(r.height() / full.height()));
    }
    // Copied to the driver: the pictures go.
    images.levels.clear();
    rising_.push_back(tile);
    if (rising_.size() < rise_->tiles->size()) {
        // One tile a turn: the window answers between them.
        const quint64 request = riseRequest_;
        QTimer::singleShot(1, Qt::PreciseTimer, this, [this, request] {
            if (rise_ && riseRequest_ == request) {
                uploadNextTile();
            }
        });
        return;
    }
    dropTextures(tiles_);
    tiles_.swap(rising_);
    const std::shared_ptr<ReadFrame> read = std::move(rise_);
    currentImage_ = read->image;
    textureImageSize_ = read->picture->size();
    shownFrame_ = riseFrame_;
    updateFraming();
    emit frameShown(riseFrame_);
    stepDone();
}

void Previewer::upload(QOpenGLTexture* texture, const TileImages& images) {
    const QSize size = images.rect.size();
    const int count = levelCount(size);
    texture->setFormat(QOpenGLTexture::RGBA8_UNorm);
    texture->setSize(size.width(), size.height());
    texture->setMipLevels(count);
    texture->allocateStorage(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
    const int made = std::min(int(images.levels.size()), count);
    for (int level = 0; level < made; ++level) {
        const QImage& picture = images.levels[size_t(level)];
        const bool rgba = picture.format() == QImage::Format_RGBA8888;
        const int bytes = rgba ? 4 : 3;
        // Rows as the picture lays them out: 4-byte aligned, so that a row
        // length of the line's bytes in whole pixels gives the same stride.
        QOpenGLPixelTransferOptions rows;
        rows.setAlignment(4);
        rows.setRowLength(picture.bytesPerLine() / bytes);
        const uchar* first = picture.constBits();
        const QSize levelSize(std::max(1, size.width() >> level),
                              std::max(1, size.height() >> level));
        if (picture.size() != levelSize) {
            // The whole picture's level: the tile's rectangle of it.
            first += qsizetype(images.rect.y() >> level) * picture.bytesPerLine() +
                     qsizetype(images.rect.x() >> level) * bytes;
        }
        texture->setData(level, rgba ? QOpenGLTexture::RGBA : QOpenGLTexture::RGB,
                         QOpenGLTexture::UInt8, first, &rows);
    }
    if (made < count) {
        texture->generateMipMaps(std::max(0, made - 1), false);
    }
    texture->setMinificationFilter(QOpenGLTexture::LinearMipMapLinear);
    texture->setMagnificationFilter(QOpenGLTexture::Linear);
}

void Previewer::setFrame(const QString& path, bool force) {
    if (!force && path == currentPath_) {
        return;
    }
    currentPath_ = path;
    setFrame(pathIndex_.value(path, 0));
}

void Previewer::clear() {
    clearCache();
    pathIndex_.clear();
    indexPath_.clear();
    currentPath_ = QString();
    currentFrame_ = -1;
    shownFrame_ = -1;
    ++frameRequest_;  // a read under way answers nobody now
    stepPending_ = false;
    currentImage_.reset();
    if (!tiles_.empty() || !rising_.empty()) {
        makeCurrent();
        dropTextures(tiles_);
        dropTextures(rising_);
    }
    rise_.reset();
    textureImageSize_ = QSize();
    frameSizes_.clear();
    requestAnswered_ = true;
    setStatus(QString());
    image::ImageManager::clearImageThreadPool(category_);
    panX_ = panY_ = 0;
    zoom_ = 1;
    update();
}

void Previewer::setProxy(double proxy) {
    proxy_ = proxy <= 0.05 ? 0.05 : std::min(proxy, 1.0);
    clearCache();
    VN_ASSERT(!currentPath_.isNull(), QStringLiteral("Null path found in previewer"));
    setFrame(currentPath_, true);
    update();
}

void Previewer::setFPS(double fps) {
    fps_ = fps;
}

void Previewer::setLoop(bool loop) {
    loop_ = loop;
}

void Previewer::setCache(bool cache) {
    if (cache != cache_) {
        cache_ = cache;
        clearCache();
    }
}

void Previewer::clearCache() {
    kept_.clear();
    keptBytes_ = 0;
    image::ImageManager::clearCache(category_, true);
}

void Previewer::setCacheBytes(qint64 bytes) {
    cacheBytes_ = std::max<qint64>(0, bytes);
    trimCache();
}

void Previewer::keep(const QString& path, const ReadFrame& read) {
    if (!read.image || read.image->path() != path || !read.picture || read.picture->isNull()) {
        // Nothing read, or the image manager's own picture for a missing or
        // unreadable file, which is not the frame's.
        return;
    }
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->path == path) {
            keptBytes_ -= it->bytes;
            kept_.erase(it);
            break;
        }
    }
    Kept kept;
    kept.path = path;
    kept.image = read.image;
    kept.bytes = qint64(read.picture->sizeInBytes());
    kept_.push_back(kept);
    keptBytes_ += kept.bytes;
    trimCache();
}

void Previewer::trimCache() {
    // Without a bound the cache kept every frame read: an 8000 x 8000 frame
    // is 192 MB, and a few of them in a sequence held gigabytes. The frame
    // read last, the one shown and the one going up stay; a frame being
    // read again right now (the read holds its image) is left for the next
    // time, the window never waiting for a read.
    auto it = kept_.begin();
    while (keptBytes_ > cacheBytes_ && it != kept_.end() && std::next(it) != kept_.end()) {
        const std::shared_ptr<image::Image> image = it->image.lock();
        const bool inUse = image && (image == currentImage_ || (rise_ && image == rise_->image));
        if (inUse || (image && !image->freeUnlessReading())) {
            ++it;
            continue;
        }
        keptBytes_ -= it->bytes;
        it = kept_.erase(it);
    }
}

void Previewer::setUpdate(bool update) {
    update_ = update;
}

void Previewer::stop() {
    if (playing_) {
        playing_ = false;
        ++playGeneration_;
        emit playingChanged(false);
    }
}

void Previewer::zoomFit() {
    oneToOne_ = false;
    panX_ = panY_ = 0;
    zoom_ = 1;
    updateFraming();
}

void Previewer::zoomOneToOne() {
    oneToOne_ = true;
    const double w = width();
    const double h = height();
    const QSize frame = framedSize();
    if (frame.isEmpty()) {
        return;
    }
    zoom_ = std::max(frame.width() / w, frame.height() / h);
    panX_ = panY_ = (1 - zoom_) * 0.5;
    updateFraming();
}

void Previewer::nextFrame(bool) {
    if (!playing_ && currentFrame_ < frameCount() - 1) {
        setFrame(currentFrame_ + 1);
    }
}

void Previewer::prevFrame(bool) {
    if (!playing_ && currentFrame_ > 0) {
        setFrame(currentFrame_ - 1);
    }
}

void Previewer::nextBlock(bool) {
    if (!playing_ && currentFrame_ < frameCount() - 1) {
        setFrame(std::min(currentFrame_ + block_, frameCount() - 1));
    }
}

void Previewer::prevBlock(bool) {
    if (!playing_ && currentFrame_ > 0) {
        setFrame(std::max(currentFrame_ - block_, 0));
    }
}

void Previewer::jumpToFirstFrame(bool) {
    if (frameCount() > 0) {
        setFrame(0);
    }
}

void Previewer::jumpToLastFrame(bool) {
    if (frameCount() > 0) {
        setFrame(frameCount() - 1);
    }
    playing_ = false;
    ++playGeneration_;
    emit playingChanged(false);
}

void Previewer::setPlay(bool play) {
    playing_ = play;
    ++playGeneration_;
    nextDueNs_ = 0;
    emit playingChanged(play);
    if (!play || frameCount() == 0) {
        return;
    }
    if (currentFrame_ >= frameCount() - 1) {
        makeCurrent();
        setFrame(0);
        QCoreApplication::processEvents();
    }
    playNextFrame();
}

void Previewer::playNextFrame() {
    timerOvershootNs();
    if (!playing_ || currentFrame_ >= frameCount() - 1) {
        return;
    }
    step(false);
}

void Previewer::step(bool wrap) {
    // The next step is timed once this one's frame is shown: playback never
    // runs ahead of reading, and a read is not superseded by the next step
    // before it could be shown.
    stepClock_.start();
    stepPending_ = true;
    stepGeneration_ = playGeneration_;
    setFrame(wrap ? 0 : currentFrame_ + 1);
}

void Previewer::stepDone() {
    if (!stepPending_) {
        return;
    }
    stepPending_ = false;
    if (!playing_ || stepGeneration_ != playGeneration_ || frameCount() == 0) {
        return;
    }
    const qint64 elapsed = stepClock_.nsecsElapsed();
    if (currentFrame_ < frameCount() - 1) {
        scheduleStep(elapsed, false);
    } else if (!loop_) {
        playing_ = false;
        ++playGeneration_;
        emit playingChanged(false);
    } else {
        scheduleStep(elapsed, true);
    }
}

void Previewer::scheduleStep(qint64 elapsedNs, bool wrap) {
    const qint64 period = qint64(1e9 / fps_);
    // The step is due one period after the one before. The first step of a
    // play is timed from its own stopwatch, taking off the timer overshoot
    // measured once for the process (at most a quarter period: a sleep
    // measured on a busy machine overshoots far more than a timer does).
    // After that the schedule itself absorbs late timers: a measured
    // overshoot taken off every frame made playback run fast on a loaded
    // machine. A step later than a whole period is not made up for with a
    // burst: the schedule starts again from now, and the rate drops to
    // what reading allows.
    const qint64 now = playClock_.isValid() ? playClock_.nsecsElapsed() : 0;
    if (!playClock_.isValid() || nextDueNs_ == 0) {
        if (!playClock_.isValid()) {
            playClock_.start();
        }
        const qint64 overshoot = std::clamp<qint64>(timerOvershootNs(), 0, period / 4);
        nextDueNs_ = playClock_.nsecsElapsed() - elapsedNs + period - overshoot;
    } else {
        nextDueNs_ += period;
        if (nextDueNs_ < now) {
            nextDueNs_ = now;
        }
    }
    const qint64 remaining = nextDueNs_ - playClock_.nsecsElapsed();
    const int delayMs = remaining < 1000000 ? 0 : int(remaining / 1000000);
    const quint64 generation = playGeneration_;
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, generation, wrap]() {
        if (generation != playGeneration_ || !playing_ || frameCount() == 0) {
            return;
        }
        if (wrap) {
            step(true);
        } else {
            playNextFrame();
        }
    });
}

void Previewer::mousePressEvent(QMouseEvent* event) {
    dragging_ = true;
    lastMouseX_ = qRound(event->localPos().x());
    lastMouseY_ = qRound(event->localPos().y());
    event->accept();
}

void Previewer::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    event->accept();
}

void Previewer::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragging_ || currentPath_.isNull()) {
        return;
    }
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    double w = width();
    double h = height();
    applyProxyToFrameRatio(w, h);
    const double dy = (y - lastMouseY_) / h;
    const double dx = (lastMouseX_ - x) / w;
    if (dx == 0 && dy == 0) {
        return;
    }
    panX_ -= dx;
    panY_ -= dy;
    updateFraming();
    lastMouseX_ = x;
    lastMouseY_ = y;
}

void Previewer::wheelEvent(QWheelEvent* event) {
    oneToOne_ = false;
    const int dv = qRound(event->angleDelta().y() * 0.125);
    const int dh = qRound(event->angleDelta().x() * 0.125);
    event->accept();
    if ((dv == 0 && dh == 0) || currentPath_.isNull()) {
        return;
    }
    const double z = zoom_ + dv / 150.0;
    if (z < 0.1 || z > 10) {
        return;
    }
    zoom_ = z;
    double stepX = dv > 0 ? -0.05 : 0.05;
    double stepY = stepX;
    applyProxyToFrameRatio(stepX, stepY);
    panX_ += stepX;
    panY_ += stepY;
    updateFraming();
}

void Previewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F:
            if (!currentPath_.isNull()) {
                zoomFit();
            }
            event->accept();
            return;
        case Qt::Key_1:
            if (!currentPath_.isNull()) {
                zoomOneToOne();
            }
            event->accept();
            return;
        case Qt::Key_Space:
            emit spacePressed();
            event->accept();
            return;
        default:
            QOpenGLWidget::keyPressEvent(event);
            event->ignore();
    }
}

void Previewer::testInvariants(const QString& file, int line) const {
    if (currentPath_.isNull()) {
        return;
    }
    if (pathIndex_.size() != indexPath_.size()) {
        exception::failInvariant(
            QStringLiteral("Paths and indices are out of balance for previewer"), file, line);
    }
    if (!pathIndex_.contains(currentPath_)) {
        exception::failInvariant(
            QStringLiteral("Current preview image does not exist in image library"), file, line);
    }
    if (pathIndex_.value(currentPath_) != currentFrame_) {
        exception::failInvariant(
            QStringLiteral("Current paths and current frame are out of balance for previewer"),
            file, line);
    }
    if (indexPath_.value(currentFrame_) != currentPath_) {
        exception::failInvariant(
            QStringLiteral("Paths and indices are out of balance for previewer"), file, line);
    }
    if (tiles_.empty()) {
        exception::failInvariant(QStringLiteral("There is no valid preview texture"), file, line);
    }
    if (!program_) {
        exception::failInvariant(QStringLiteral("There is no valid OpenGL shader program"), file,
                                 line);
    }
}

}  // namespace widget
}  // namespace ui
