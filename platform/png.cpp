// PNG files with libpng: the painting read whole and decoded from memory straight into an
// Image, and proof frames encoded quickly into a temporary file that replaces the frame's name
// only once every byte of it is on disk.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/image.hpp"
#include "platform/system.hpp"

namespace morrowfen {

namespace {

// Decoded paintings are bounded so that a header declaring absurd dimensions is refused before
// anything is allocated for it: 2^28 pixels is 16384 x 16384, a gigabyte at 32 bits.
constexpr std::uint64_t MAX_PIXELS = std::uint64_t(1) << 28;
// The signature, the IHDR chunk's length and type, its 13 bytes of data and its CRC.
constexpr std::size_t HEADER_BYTES = 33;
constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Room for the chunks beside the image data (text, colour profiles) in the bound on a file's
// size; libpng refuses a single ancillary chunk beyond 8 MB anyway.
constexpr std::uint64_t ANCILLARY_ALLOWANCE = std::uint64_t(64) << 20;
// Rows between two looks at the stop request, while decoding and encoding.
constexpr int STOP_BAND = 32;
// Proof frames favour speed. Measured on the default capture's frames of two paintings: the
// Sub filter with zlib's run-length strategy at level 1 encodes in about a tenth of the time
// of libpng's defaults (level 6, adaptive filters), for files 10-20 % larger; zlib's default
// strategy or the Paeth filter take a quarter longer for 6-7 % less.
constexpr int FRAME_ZLIB_LEVEL = 1;
constexpr int FRAME_ZLIB_STRATEGY = Z_RLE;
constexpr int FRAME_FILTERS = PNG_FILTER_SUB;
// Encoded bytes are gathered into writes of this size.
constexpr std::size_t WRITE_CHUNK = std::size_t(1) << 18;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::string size_text(std::uint64_t w, std::uint64_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

[[noreturn]] void refuse_size(const std::string& name, std::uint64_t w, std::uint64_t h) {
    throw std::runtime_error("cannot read " + name + ": image of " + size_text(w, h) +
                             " pixels is larger than 16384x16384");
}

enum class Result { done, failed, stopped, too_large };

// What libpng's callbacks share with the code that called into it. libpng leaves by longjmp
// on an error, after error_fn has kept its message here.
struct Session {
    char message[256] = {};
    // Reading: the bytes and how far they have been read.
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t pos = 0;
    // Writing: the descriptor, the gathered bytes and the system's error, if any.
    int fd = -1;
    std::vector<std::uint8_t> out;
    int error = 0;
};

Session& session_of(png_structp png) {
    return *static_cast<Session*>(png_get_error_ptr(png));
}

extern "C" void on_png_error(png_structp png, png_const_charp message) {
    Session& s = session_of(png);
    std::snprintf(s.message, sizeof s.message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (a bad CRC in an ancillary chunk, a profile libpng does not like) do not stop the
// reading and do not reach standard error.
extern "C" void on_png_warning(png_structp, png_const_charp) {}

extern "C" void read_from_memory(png_structp png, png_bytep to, png_size_t n) {
    Session& s = *static_cast<Session*>(png_get_io_ptr(png));
    if (n > s.bytes->size() - s.pos) png_error(png, "the file ends early");
    std::memcpy(to, s.bytes->data() + s.pos, n);
    s.pos += n;
}

bool flush_out(Session& s) {
    std::size_t done = 0;
    while (done < s.out.size()) {
        const ssize_t r = ::write(s.fd, s.out.data() + done, s.out.size() - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            s.error = errno;
            return false;
        }
        done += std::size_t(r);
    }
    s.out.clear();
    return true;
}

extern "C" void write_to_file(png_structp png, png_bytep data, png_size_t n) {
    Session& s = *static_cast<Session*>(png_get_io_ptr(png));
    if (s.out.size() + n > WRITE_CHUNK && !flush_out(s)) png_error(png, "write failed");
    if (n >= WRITE_CHUNK) {
        s.out.assign(data, data + n);
        if (!flush_out(s)) png_error(png, "write failed");
        return;
    }
    s.out.insert(s.out.end(), data, data + n);
}

extern "C" void flush_file(png_structp png) {
    Session& s = *static_cast<Session*>(png_get_io_ptr(png));
    if (!flush_out(s)) png_error(png, "write failed");
}

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    explicit ReadStruct(Session& s) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, on_png_error, on_png_warning);
        if (png) info = png_create_info_struct(png);
        if (!png || !info) throw std::bad_alloc();
    }
    ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct WriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    explicit WriteStruct(Session& s) {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, on_png_error, on_png_warning);
        if (png) info = png_create_info_struct(png);
        if (!png || !info) throw std::bad_alloc();
    }
    ~WriteStruct() { png_destroy_write_struct(&png, &info); }
};

// The decoding proper. libpng may longjmp back into it, so it holds nothing that needs a
// destructor; the image it fills belongs to the caller.
Result decode_rows(png_structp png, png_infop info, Image& img, std::uint64_t& w,
                   std::uint64_t& h) {
    if (setjmp(png_jmpbuf(png))) return Result::failed;
    // The product of the sides is bounded below; libpng's own limit on each side is not wanted.
    png_set_user_limits(png, 0x7fffffffu, 0x7fffffffu);
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    if (w * h > MAX_PIXELS) return Result::too_large;
    const int type = png_get_color_type(png, info);
    const bool alpha =
        (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Every colour type and depth becomes 8-bit B, G, R, A in memory: 0xAARRGGBB words.
    png_set_expand(png);
    png_set_strip_16(png);
    if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        if (!alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else {
        if (alpha) png_set_swap_alpha(png);
        if (!alpha) png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != w * 4) png_error(png, "unexpected pixel layout");
    img = Image(int(w), int(h), alpha);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < int(h); ++y) {
            if (y % STOP_BAND == 0 && stop_requested()) return Result::stopped;
            png_read_row(png, reinterpret_cast<png_bytep>(img.row(y)), nullptr);
        }
    png_read_end(png, nullptr);
    return Result::done;
}

Result encode_rows(png_structp png, png_infop info, const std::uint32_t* pixels, int w, int h,
                   int pitch) {
    if (setjmp(png_jmpbuf(png))) return Result::failed;
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, FRAME_ZLIB_LEVEL);
    png_set_compression_strategy(png, FRAME_ZLIB_STRATEGY);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, FRAME_FILTERS);
    png_write_info(png, info);
    // The screen's 0x..RRGGBB words, taken as they are: the unused byte is dropped.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < h; ++y) {
        if (y % STOP_BAND == 0 && stop_requested()) return Result::stopped;
        png_write_row(png, base + std::size_t(y) * std::size_t(pitch));
    }
    png_write_end(png, info);
    return Result::done;
}

// A fresh file beside `path`, created for this write alone; the name starts with a dot.
std::pair<FileDescriptor, std::string> create_temporary(const std::string& path,
                                                        const std::string& name) {
    // The same directory, so that the rename replaces the name within one file system.
    const std::size_t slash = path.rfind('/');
    std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    prefix.append(".").append(name).append(".").append(std::to_string(::getpid())).append(".");
    for (int n = 0;; ++n) {
        std::string temp = prefix + std::to_string(n) + ".tmp";
        FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (fd.get() >= 0) return {std::move(fd), std::move(temp)};
        if (errno != EEXIST)
            throw std::runtime_error("cannot write " + name + ": " + std::strerror(errno));
    }
}

}  // namespace

std::vector<std::uint8_t> read_png_file(const std::string& path) {
    const std::string name = base_name(path);
    const FileDescriptor fd = open_regular_file(path, name);
    const std::vector<std::uint8_t> head = read_at(fd, 0, HEADER_BYTES, name);
    if (head.size() < sizeof SIGNATURE || std::memcmp(head.data(), SIGNATURE, 8) != 0)
        throw std::runtime_error(name + " is not a PNG image");
    if (head.size() < HEADER_BYTES || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
        throw std::runtime_error(name + " is damaged: no image header");
    const std::uint64_t w = be32(head.data() + 16), h = be32(head.data() + 20);
    if (w * h > MAX_PIXELS) refuse_size(name, w, h);
    // The most a w x h image's data can take: 8 bytes a pixel and a filter byte a row, stored
    // without compression (5 bytes in 16 KiB more), and the other chunks.
    const std::uint64_t raw = h * (w * 8 + 1);
    const std::uint64_t bound = raw + raw / 1024 + ANCILLARY_ALLOWANCE;
    const std::uint64_t size = file_size(fd);
    if (size > bound)
        throw std::runtime_error(name + " is damaged: " + std::to_string(size) +
                                 " bytes are more than a " + size_text(w, h) + " image can hold");
    std::vector<std::uint8_t> bytes = read_at(fd, 0, std::size_t(size), name);
    return bytes;
}

Image decode_png(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    if (bytes.size() < sizeof SIGNATURE || std::memcmp(bytes.data(), SIGNATURE, 8) != 0)
        throw std::runtime_error(name + " is not a PNG image");
    Session s;
    s.bytes = &bytes;
    Image img;
    std::uint64_t w = 0, h = 0;
    Result r;
    {
        ReadStruct read(s);
        png_set_read_fn(read.png, &s, read_from_memory);
        r = decode_rows(read.png, read.info, img, w, h);
    }
    switch (r) {
        case Result::done:
            return img;
        case Result::too_large:
            refuse_size(name, w, h);
        case Result::stopped:
            throw StopRequested{};
        case Result::failed:
            break;
    }
    throw std::runtime_error(name + " is damaged: " + s.message);
}

Image load_image(const std::string& path) {
    return decode_png(read_png_file(path), base_name(path));
}

void save_png(const std::string& path, const std::uint32_t* pixels, int w, int h, int pitch) {
    const std::string name = base_name(path);
    auto [fd, temp] = create_temporary(path, name);
    // The temporary goes on every way out but the rename, an exception from libpng's set-up
    // included.
    struct Remover {
        const std::string& path;
        bool keep = false;
        ~Remover() {
            if (!keep) ::unlink(path.c_str());
        }
    } remover{temp};
    Session s;
    s.fd = fd.get();
    s.out.reserve(WRITE_CHUNK);
    Result r;
    {
        WriteStruct write(s);
        png_set_write_fn(write.png, &s, write_to_file, flush_file);
        r = encode_rows(write.png, write.info, pixels, w, h, pitch);
    }
    if (r == Result::stopped) throw StopRequested{};
    int error = s.error;
    if (r == Result::done && !flush_out(s)) error = s.error;
    // The data reach the disk before the name does: a crash leaves the old frame or the new.
    // EINVAL is a file system that has no such thing as syncing.
    if (r == Result::done && error == 0 && ::fsync(fd.get()) != 0 && errno != EINVAL) error = errno;
    const int closed = fd.close();
    if (r == Result::done && error == 0) error = closed;
    if (r == Result::done && error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (r == Result::done && error == 0) {
        remover.keep = true;
        return;
    }
    throw std::runtime_error("cannot write " + name + ": " +
                             (error != 0 ? std::strerror(error) : s.message));
}

}  // namespace morrowfen
