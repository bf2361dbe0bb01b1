#pragma once

#include <OpenImageIO/imageio.h>

#include <QString>
#include <functional>

class QImageReader;

namespace image {

class FrameFile;

/// The image readers on a frame file, with its bounds (FrameFile): only a
/// regular file is opened, and a read that goes on too long or too far
/// fails instead of holding its thread.
///
/// Qt's reader is given the format the file's extension names, when Qt
/// knows it, and may fall back on what the content looks like, as Qt does
/// for a file name. OpenImageIO is given the reader of the extension's
/// format and no other: letting it try every format in turn on a file that
/// is not what it is called, as it does by default, can take minutes on a
/// large file and holds a lock every other OpenImageIO reader waits for.

/// Runs `use` with Qt's reader on the file (a Qt resource is read by its
/// path); false, with the reason in `why` as withOpenImageIO() tells it,
/// when the file cannot be opened.
bool withQtReader(const QString& path, const std::function<void(QImageReader&)>& use,
                  QString* why = nullptr);

/// Runs `use` with OpenImageIO's reader of the file's format, opened on
/// the file; false when the file cannot be opened or that reader cannot
/// read it. `why` tells the reasons worth telling: the file was refused
/// (a folder, a FIFO, too large) or its read went over its bounds; a file
/// that does not exist or is not of its format leaves it empty. `use`
/// passes `file` to stopWhenTimedOut() when it reads pixels.
bool withOpenImageIO(const QString& path,
                     const std::function<void(OIIO::ImageInput&, FrameFile& file)>& use,
                     QString* why = nullptr);

/// Progress callback for OpenImageIO's read_image() with a FrameFile as
/// its data: stops the read once the file's time is up.
bool stopWhenTimedOut(void* file, float portionDone);

}  // namespace image
