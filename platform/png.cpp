// PNG files with libpng: the painting read whole and decoded from memory, straight into an
// Image or row by row into scaled windows of it, and proof frames encoded quickly into a
// temporary file that replaces the frame's name only once every byte of it is on disk.
#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>

#include "platform/bands.hpp"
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
// Rows no band needs any more are handed back to the system in steps of at least this much.
constexpr std::size_t RELEASE_STEP = std::size_t(1) << 20;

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

// Reads the header and sets up the transforms: every colour type and depth becomes 8-bit B,
// G, R, A in memory (0xAARRGGBB words). libpng may longjmp back into it, so it holds nothing
// that needs a destructor; so do the two below.
Result read_header(png_structp png, png_infop info, std::uint64_t& w, std::uint64_t& h, bool& alpha,
                   int& passes) {
    if (setjmp(png_jmpbuf(png))) return Result::failed;
    // The product of the sides is bounded below; libpng's own limit on each side is not wanted.
    png_set_user_limits(png, 0x7fffffffu, 0x7fffffffu);
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    if (w * h > MAX_PIXELS) return Result::too_large;
    const int type = png_get_color_type(png, info);
    alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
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
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != w * 4) png_error(png, "unexpected pixel layout");
    return Result::done;
}

Result read_row(png_structp png, std::uint32_t* row) {
    if (setjmp(png_jmpbuf(png))) return Result::failed;
    png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
    return Result::done;
}

Result read_end(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return Result::failed;
    png_read_end(png, nullptr);
    return Result::done;
}

// Turns a result of the three above into the failure it stands for.
void check(Result r, const Session& s, const std::string& name, std::uint64_t w, std::uint64_t h) {
    switch (r) {
        case Result::done:
            return;
        case Result::too_large:
            refuse_size(name, w, h);
        case Result::stopped:
            throw StopRequested{};
        case Result::failed:
            break;
    }
    throw std::runtime_error(name + " is damaged: " + s.message);
}

void check_signature(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    if (bytes.size() < sizeof SIGNATURE || std::memcmp(bytes.data(), SIGNATURE, 8) != 0)
        throw std::runtime_error(name + " is not a PNG image");
}

// The decoded rows of a picture in one anonymous mapping as large as the picture, written in
// order; the pages of rows that no band needs any more go back to the system, so only the
// rows in use are resident.
class RowMapping {
  public:
    explicit RowMapping(std::size_t bytes) : size_(std::max<std::size_t>(bytes, 1)) {
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        p_ = static_cast<std::uint8_t*>(p);
        // Huge pages would keep whole 2 MiB runs of finished rows.
        ::madvise(p_, size_, MADV_NOHUGEPAGE);
    }
    ~RowMapping() { ::munmap(p_, size_); }
    RowMapping(const RowMapping&) = delete;
    RowMapping& operator=(const RowMapping&) = delete;

    std::uint32_t* data() const { return reinterpret_cast<std::uint32_t*>(p_); }
    // Hands back the whole pages below byte `end`, once they come to RELEASE_STEP or more.
    void release_below(std::size_t end, bool all = false) {
        static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        end = std::min(end, size_) / page * page;
        if (end <= released_ || (!all && end - released_ < RELEASE_STEP)) return;
        ::madvise(p_ + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }

  private:
    std::size_t size_;
    std::uint8_t* p_ = nullptr;
    std::size_t released_ = 0;
};

}  // namespace

struct StreamedPng::State {
    State(const std::vector<std::uint8_t>& b, std::string n, Choose c)
        : bytes(b), name(std::move(n)), choose(std::move(c)) {}

    const std::vector<std::uint8_t>& bytes;
    std::string name;
    Choose choose;

    // A window under way: its plan, its pixels, and which of its bands are made.
    struct Job {
        BandPlan plan;
        Image out;
        std::uint32_t* pixels = nullptr;
        std::vector<char> done;
        int lowest = 0;  // the first band not made yet
    };

    // Everything below is shared with the threads that wait and make the bands.
    std::mutex m;
    std::condition_variable cv;
    bool header = false, named = false, finished = false, abandoned = false;
    int w = 0, h = 0;
    int rows = 0;  // rows decoded, readable by the bands
    // The row counts that some band waits for, in order, and the next of them: the band
    // makers are woken only when one is reached.
    std::vector<int> wakes;
    std::size_t next_wake = 0;
    std::vector<ScaledWindow> wanted;
    std::vector<Job> jobs;
    std::vector<Image> results;
    std::exception_ptr error;

    void keep_error(std::exception_ptr e) {
        std::lock_guard l(m);
        if (!error) error = e;
        cv.notify_all();
    }
    bool ended() const { return abandoned || error != nullptr; }

    // Thread `t` of `threads` makes its share of job j's bands as their rows arrive.
    void make_bands(std::size_t j, int t, int threads, const std::uint32_t* src) {
        try {
            Job& job = jobs[j];
            for (int b = t; b < job.plan.bands; b += threads) {
                const int last = band_rows(job.plan, b).second;
                {
                    std::unique_lock l(m);
                    cv.wait(l, [&] { return rows >= last || ended(); });
                    if (ended()) return;
                }
                throw_if_stopped();
                scale_band(job.plan, src, b, job.pixels);
                std::lock_guard l(m);
                job.done[std::size_t(b)] = 1;
                while (job.lowest < job.plan.bands && job.done[std::size_t(job.lowest)])
                    ++job.lowest;
            }
        } catch (...) {
            keep_error(std::current_exception());
        }
    }

    // The first row that a band not yet made still reads; with `m` held.
    int first_needed() const {
        int first = rows;
        for (const Job& job : jobs)
            if (job.lowest < job.plan.bands)
                first = std::min(first, band_rows(job.plan, job.lowest).first);
        return first;
    }

    // Names the windows by `choose`, if there is one and nothing named them yet.
    void name_by_choice() {
        Choose c;
        {
            std::lock_guard l(m);
            if (named || !choose) return;
            c = std::move(choose);
            choose = nullptr;
        }
        std::vector<ScaledWindow> chosen = c(w, h);
        std::lock_guard l(m);
        if (named) return;
        wanted = std::move(chosen);
        named = true;
        cv.notify_all();
    }

    void decode();
};

void StreamedPng::State::decode() {
    check_signature(bytes, name);
    Session s;
    s.bytes = &bytes;
    ReadStruct read(s);
    png_set_read_fn(read.png, &s, read_from_memory);
    std::uint64_t pw = 0, ph = 0;
    bool alpha = false;
    int passes = 1;
    check(read_header(read.png, read.info, pw, ph, alpha, passes), s, name, pw, ph);
    {
        std::lock_guard l(m);
        w = int(pw);
        h = int(ph);
        header = true;
        cv.notify_all();
    }
    name_by_choice();
    const std::size_t row_pixels = std::size_t(pw);
    RowMapping mapping(row_pixels * std::size_t(ph) * 4);
    std::uint32_t* const base = mapping.data();
    // The band makers; declared after the mapping, so that they end before it goes.
    std::vector<std::future<void>> makers;
    struct Joiner {
        State& s;
        std::vector<std::future<void>>& makers;
        ~Joiner() {
            {
                std::lock_guard l(s.m);
                if (!s.error && !s.finished) s.abandoned = true;
                s.cv.notify_all();
            }
            for (auto& f : makers) f.wait();
        }
    } joiner{*this, makers};
    bool set_up = false;
    // Once the windows are named: their jobs, and their share of up to scale_threads() helpers.
    auto set_up_jobs = [&] {
        for (const ScaledWindow& win : wanted) {
            Job job{plan_bands(w, h, win), Image(win.w, win.h, false), nullptr, {}, 0};
            job.pixels = job.out.data();
            job.done.assign(std::size_t(job.plan.bands), 0);
            for (int b = 0; b < job.plan.bands; ++b) wakes.push_back(band_rows(job.plan, b).second);
            jobs.push_back(std::move(job));
        }
        std::sort(wakes.begin(), wakes.end());
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            const int threads = std::max(1, scale_threads(jobs[j].plan.bands) / int(jobs.size()));
            for (int t = 0; t < threads && t < jobs[j].plan.bands; ++t)
                makers.push_back(std::async(std::launch::async, [this, j, t, threads, base] {
                    make_bands(j, t, threads, base);
                }));
        }
        set_up = true;
    };
    auto wait_named = [&](bool at_all) {
        std::unique_lock l(m);
        if (at_all) cv.wait(l, [&] { return named || ended(); });
        if (ended()) throw StopRequested{};
        return named;
    };
    const bool interlaced = passes > 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < int(ph); ++y) {
            if (y % STOP_BAND == 0) throw_if_stopped();
            if (!set_up && !interlaced) {
                name_by_choice();
                // Rows are decoded ahead of the windows' naming only so far.
                const bool full = std::size_t(y + 1) * row_pixels * 4 > AHEAD;
                if (wait_named(full)) set_up_jobs();
            }
            check(read_row(read.png, base + std::size_t(y) * row_pixels), s, name, pw, ph);
            if (interlaced) continue;
            std::lock_guard l(m);
            if (ended()) throw StopRequested{};
            rows = y + 1;
            if (next_wake < wakes.size() && rows >= wakes[next_wake]) {
                while (next_wake < wakes.size() && rows >= wakes[next_wake]) ++next_wake;
                cv.notify_all();
            }
            if (set_up) mapping.release_below(std::size_t(first_needed()) * row_pixels * 4);
        }
    check(read_end(read.png), s, name, pw, ph);
    {
        std::lock_guard l(m);
        rows = int(ph);
        cv.notify_all();
    }
    if (!set_up) {
        wait_named(true);
        set_up_jobs();
    }
    for (auto& f : makers) f.wait();
    std::lock_guard l(m);
    if (error) return;
    for (Job& job : jobs) results.push_back(opaque(std::move(job.out)));
    jobs.clear();
}

StreamedPng::StreamedPng(const std::vector<std::uint8_t>& bytes, std::string name, Choose choose)
    : s_(std::make_unique<State>(bytes, std::move(name), std::move(choose))) {}

StreamedPng::~StreamedPng() = default;

void StreamedPng::run() {
    {
        std::lock_guard l(s_->m);
        if (s_->finished) return;
    }
    try {
        {
            std::lock_guard l(s_->m);
            if (s_->abandoned) throw StopRequested{};
        }
        s_->decode();
    } catch (...) {
        s_->keep_error(std::current_exception());
    }
    std::lock_guard l(s_->m);
    s_->finished = true;
    s_->cv.notify_all();
}

void StreamedPng::name_when_known(Choose choose) {
    std::lock_guard l(s_->m);
    if (!s_->named) s_->choose = std::move(choose);
}

void StreamedPng::abandon() {
    std::lock_guard l(s_->m);
    s_->abandoned = true;
    s_->cv.notify_all();
}

void StreamedPng::fail(std::exception_ptr error) {
    std::lock_guard l(s_->m);
    if (!s_->error) s_->error = error;
    s_->finished = true;
    s_->cv.notify_all();
}

std::pair<int, int> StreamedPng::size() {
    std::unique_lock l(s_->m);
    s_->cv.wait(l, [&] { return s_->header || s_->finished; });
    if (!s_->header) std::rethrow_exception(s_->error);
    return {s_->w, s_->h};
}

std::vector<Image> StreamedPng::windows(const std::vector<ScaledWindow>& wanted) {
    {
        std::lock_guard l(s_->m);
        if (!s_->named) {
            s_->wanted = wanted;
            s_->named = true;
            s_->cv.notify_all();
        }
    }
    return windows();
}

std::vector<Image> StreamedPng::windows() {
    std::unique_lock l(s_->m);
    s_->cv.wait(l, [&] { return s_->finished; });
    if (s_->error) std::rethrow_exception(s_->error);
    return std::move(s_->results);
}

std::vector<Image> decode_png_windows(const std::vector<std::uint8_t>& bytes,
                                      const std::string& name, const StreamedPng::Choose& choose) {
    StreamedPng stream(bytes, name, choose);
    stream.run();
    return stream.windows();
}

namespace {

// The whole picture into one image.
Result decode_rows(png_structp png, png_infop info, Image& img, std::uint64_t& w,
                   std::uint64_t& h) {
    bool alpha = false;
    int passes = 1;
    const Result r = read_header(png, info, w, h, alpha, passes);
    if (r != Result::done) return r;
    img = Image(int(w), int(h), alpha);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < int(h); ++y) {
            if (y % STOP_BAND == 0 && stop_requested()) return Result::stopped;
            if (read_row(png, img.row(y)) != Result::done) return Result::failed;
        }
    return read_end(png);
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
    check_signature(bytes, name);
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
    check(r, s, name, w, h);
    return img;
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
