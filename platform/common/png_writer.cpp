/*
 * Encodes pictures as 8-bit RGB PNG through libpng and reads PNG files back as RGBA. WritePng
 * checks the request, creates a temporary file next to the target, lets Encode pull rows from the
 * caller's RowSource into one row buffer, then flushes, closes and renames, in that order. A
 * failed step skips the rename, and its errno is kept for the message. WritePngFromRgba takes the
 * same path with RgbaRows as its source, while ReadPngRgba stands apart on libpng's simplified
 * read API.
 */
#include "platform/common/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <unistd.h>
#endif

#ifndef O_BINARY
// As 0 the flag drops out of the open() mask on systems that do not define it.
#define O_BINARY 0
#endif

namespace png {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string SystemError(int code) { return std::strerror(code); }

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return int(getpid());
#endif
}

// The file the picture really replaces: a symbolic link is followed, so the
// link stays and the file it names gets the new picture.
std::string ResolveTarget(const std::string& path) {
#ifndef _WIN32
  struct stat link;
  // lstat describes the link itself, where stat would follow it. If realpath fails, as for a link
  // to nothing, the path is used as given.
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
  }
#endif
  return path;
}

// A new file of our own beside the target: created exclusively, so no other
// file is ever opened, truncated or removed by mistake.
int CreateBeside(const std::string& target, std::string* temp, int* openErrno) {
  // The counter is shared by the threads of the process and the process id separates programs. In
  // process 812 the first two names for a.png end in ".partial-812-0" and ".partial-812-1".
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = target + ".partial-" + std::to_string(ProcessId()) + "-" +
            std::to_string(counter.fetch_add(1));
    const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
    if (fd >= 0) return fd;
    *openErrno = errno;
    // Only a name already taken is worth another number; a missing directory or a lack of rights
    // would fail the same way again.
    if (errno != EEXIST) break;
  }
  return -1;
}

bool ReplaceTarget(const std::string& temp, const std::string& target) {
#ifdef _WIN32
  return MoveFileExA(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  // POSIX rename swaps the name in one step, but only within one file system, which is why the
  // temporary file sits beside the target.
  return std::rename(temp.c_str(), target.c_str()) == 0;
#endif
}

// Reached by libpng through its error pointer. An empty message after a failure means libpng
// reported nothing, and WritePng then uses its own text.
struct WriteState {
  std::jmp_buf jump;
  char message[200] = "";
};

// libpng requires that this callback does not return. The text is copied first, cut to 199
// characters, because the jump abandons the libpng call that raised it.
void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  std::longjmp(state->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything the jump can skip lives in the caller's frame; nothing here
// holds a C++ object across setjmp.
bool Encode(FILE* file, uint32_t width, uint32_t height, const RowSource& rows, uint8_t* row,
            WriteState* state, bool* stopped) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnPngError,
                                            OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 on the direct call and 1 when OnPngError jumps back, so an error in any libpng
  // call below ends in this cleanup.
  if (!info || setjmp(state->jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    // A source that gives up is no libpng error; the flag lets WritePng tell the two apart in its
    // message.
    if (!rows(y, row)) {
      *stopped = true;
      png_destroy_write_struct(&png, &info);
      return false;
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, uint32_t width, uint32_t height, const RowSource& rows,
              std::string* error) {
  if (path.empty() || width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX ||
      height > PNG_USER_HEIGHT_MAX) {
    SetError(error, "no file name or an empty picture");
    return false;
  }
  const std::string target = ResolveTarget(path);
  struct stat existing;
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    SetError(error, "not a regular file; it is left as it is");
    return false;
  }

  std::string temp;
  int openErrno = 0;
  const int fd = CreateBeside(target, &temp, &openErrno);
  if (fd < 0) {
    SetError(error, "cannot create a file there (" + SystemError(openErrno) + ")");
    return false;
  }
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    // Saved first, since close and remove may overwrite errno. The descriptor is closed by hand
    // because no FILE has taken it over.
    const int e = errno;
    close(fd);
    std::remove(temp.c_str());
    SetError(error, "cannot write there (" + SystemError(e) + ")");
    return false;
  }
  std::vector<uint8_t> row(size_t(width) * 3);
  WriteState state;
  bool stopped = false;
  // Cleared so that an error left by earlier calls is not reported as the cause; a value of 0 adds
  // no system text below.
  errno = 0;
  bool ok = Encode(file, width, height, rows, row.data(), &state, &stopped);
  int writeErrno = errno;
  // fsync sees only what has reached the kernel, so the stdio buffer has to be emptied before it.
  if (ok && std::fflush(file) != 0) {
    ok = false;
    writeErrno = errno;
  }
#ifndef _WIN32
  // On disk before it replaces anything.
  if (ok && fsync(fileno(file)) != 0) {
    ok = false;
    writeErrno = errno;
  }
  // The new file got default permissions; a target with mode 0600 keeps 0600. The mask drops the
  // file type bits.
  if (ok && exists) fchmod(fileno(file), existing.st_mode & 07777);
#endif
  // Runs after a failure too, to free the descriptor, but its own error counts only if nothing
  // failed earlier.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    writeErrno = errno;
  }
  if (ok && !ReplaceTarget(temp, target)) {
    ok = false;
    writeErrno = errno;
  }
  if (!ok) {
    std::remove(temp.c_str());
    if (stopped) {
      SetError(error, "stopped before the picture was complete; nothing was written");
    } else {
      std::string why = state.message[0] ? state.message : "write failed";
      if (writeErrno) why += " (" + SystemError(writeErrno) + ")";
      SetError(error, why + (exists ? "; the existing file is unchanged" : ""));
    }
    return false;
  }
  return true;
}

// The returned source refers to rgba without copying it, so the vector must outlive the source and
// keep its contents while rows are read.
RowSource RgbaRows(const std::vector<uint8_t>& rgba, uint32_t width,
                   std::function<bool()> keepGoing) {
  return [&rgba, width, keepGoing](uint32_t y, uint8_t* rgb) {
    if (keepGoing && !keepGoing()) return false;
    // Row y must lie wholly inside the buffer: with width 100, row 2 needs 3 * 100 * 4 = 1200
    // bytes. A shorter buffer stops the write.
    if ((size_t(y) + 1) * width * 4 > rgba.size()) return false;
    const uint8_t* p = rgba.data() + size_t(y) * width * 4;
    for (uint32_t x = 0; x < width; ++x, p += 4, rgb += 3) {
      rgb[0] = p[0];
      rgb[1] = p[1];
      rgb[2] = p[2];
    }
    return true;
  };
}

bool WritePngFromRgba(const std::string& path, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgba, std::string* error) {
  if (rgba.size() != size_t(width) * height * 4) {
    SetError(error, "picture size does not match its pixels");
    return false;
  }
  return WritePng(path, width, height, RgbaRows(rgba, width), error);
}

bool ReadPngRgba(const std::string& path, uint32_t* width, uint32_t* height,
                 std::vector<uint8_t>* rgba, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    SetError(error, image.message);
    return false;
  }
  // Must be set between begin and finish: it selects the conversion, and PNG_IMAGE_SIZE computes
  // the buffer size from it.
  image.format = PNG_FORMAT_RGBA;
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
    SetError(error, image.message);
    png_image_free(&image);
    return false;
  }
  *width = image.width;
  *height = image.height;
  return true;
}

}  // namespace png
