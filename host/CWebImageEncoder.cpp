#include "host/CWebImageEncoder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips8>

#include "host/CMetadataStripper.h"

using vips::VImage;
using vips::VSource;

namespace
{
using Bytes = std::vector<unsigned char>;

// The first bytes of a file: enough for its format, and in practice for the chunks that precede a
// PNG's or WebP's pixels (animation, lossless coding).
constexpr std::size_t kPrefix = 1u << 20;

bool ReadUpTo(const std::string& path, std::size_t limit, std::size_t expected, Bytes& bytes,
              std::string& error)
{
    // Not blocking on open: a pipe put where the picture was would otherwise hold the worker
    // for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        error = "not a regular file";
        ::close(fd);
        return false;
    }
    bytes.clear();
    bytes.reserve(std::min(limit, expected + 1));
    std::size_t have = 0;
    for (;;)
    {
        const std::size_t want = std::min<std::size_t>(limit - have, 1u << 20);
        if (want == 0)
            break;
        bytes.resize(have + want);
        const ssize_t n = ::read(fd, bytes.data() + have, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        have += std::size_t(n);
    }
    bytes.resize(have);
    ::close(fd);
    return true;
}

// libvips keeps its messages in one buffer for the process; a message read here may hold another
// thread's too, which only makes a warning longer.
std::string VipsProblem(const char* what)
{
    std::string text = what;
    if (const char* buffer = vips_error_buffer(); buffer && *buffer)
    {
        std::string first(buffer);
        first = first.substr(0, first.find('\n'));
        text += " (" + first + ")";
    }
    vips_error_clear();
    return text;
}

bool IsLosslessWebp(const Bytes& prefix)
{
    for (std::size_t pos = 12; pos + 8 <= prefix.size();)
    {
        if (std::memcmp(&prefix[pos], "VP8L", 4) == 0)
            return true;
        if (std::memcmp(&prefix[pos], "VP8 ", 4) == 0)
            return false;
        const std::size_t length =
            std::size_t(prefix[pos + 4]) | std::size_t(prefix[pos + 5]) << 8 |
            std::size_t(prefix[pos + 6]) << 16 | std::size_t(prefix[pos + 7]) << 24;
        pos += 8 + length + length % 2;
    }
    return false;
}

// Everything libvips would write back as metadata except the colour profile; the stripper then
// removes whatever an encoder adds of its own (a fresh EXIF block).
void RemoveMetadata(VImage& image)
{
    gchar** fields = vips_image_get_fields(image.get_image());
    for (gchar** f = fields; f && *f; ++f)
    {
        const std::string name = *f;
        if (name == "exif-data" || name == "xmp-data" || name == "iptc-data" ||
            name == "orientation" || name == "jpeg-thumbnail-data" || name.rfind("exif-", 0) == 0 ||
            name.rfind("png-comment-", 0) == 0 || name.find("comment") != std::string::npos)
            vips_image_remove(image.get_image(), *f);
    }
    g_strfreev(fields);
}

VImage LoadHeader(EImageFormat format, const VSource& source)
{
    vips::VOption* options =
        VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_ERROR);
    switch (format)
    {
    case EImageFormat::Jpeg:
        return VImage::jpegload_source(source, options);
    case EImageFormat::Png:
        return VImage::pngload_source(source, options);
    default:
        return VImage::webpload_source(source, options);
    }
}

bool Save(EImageFormat format, const VImage& image, int quality, bool lossless, Bytes& bytes)
{
    void* buffer = nullptr;
    std::size_t size = 0;
    int failed = 0;
    switch (format)
    {
    case EImageFormat::Jpeg:
        failed = vips_jpegsave_buffer(image.get_image(), &buffer, &size, "Q", quality, nullptr);
        break;
    case EImageFormat::Png:
        failed = vips_pngsave_buffer(image.get_image(), &buffer, &size, nullptr);
        break;
    default:
        failed = vips_webpsave_buffer(image.get_image(), &buffer, &size, "Q", quality, "lossless",
                                      lossless ? TRUE : FALSE, nullptr);
    }
    if (failed)
        return false;
    const unsigned char* data = static_cast<const unsigned char*>(buffer);
    bytes.assign(data, data + size);
    g_free(buffer);
    return true;
}

CWebImage NotDecoded(std::string problem)
{
    CWebImage image;
    image.m_outcome = EWebImageOutcome::NotDecoded;
    image.m_strProblem = std::move(problem);
    return image;
}
} // namespace

bool CWebImageEncoder::Startup(std::string& error)
{
    static std::once_flag once;
    static bool started = false;
    static std::string startError;
    std::call_once(once,
                   []
                   {
                       if (VIPS_INIT("swhost"))
                       {
                           startError = VipsProblem("cannot start libvips");
                           return;
                       }
                       // Images are read once each: a cache would only hold memory. Each worker
                       // decodes one image on its own thread, so a pipeline needs no threads of
                       // its own; and loaders meant for lab formats stay closed to site content.
                       vips_cache_set_max(0);
                       // Each image's buffers (a few megabytes) are mapped and given back when
                       // freed; otherwise the allocator's per-thread heaps keep the largest each
                       // worker ever held and the process grows with the number of images.
                       mallopt(M_MMAP_THRESHOLD, 256 * 1024);
                       vips_cache_set_max_mem(0);
                       vips_concurrency_set(1);
                       vips_block_untrusted_set(TRUE);
                       // What libvips warns of reaches the user as the warning of the image it
                       // concerns, not as its own lines.
                       g_log_set_handler(
                           "VIPS", G_LOG_LEVEL_WARNING,
                           [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
                       started = true;
                   });
    error = startError;
    return started;
}

CWebImage CWebImageEncoder::Encode(const std::string& path, const SWebImageSettings& settings)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return NotDecoded(std::string("cannot be read: ") + std::strerror(errno));
    // A file of ordinary size is read whole: its structure is checked (a cut or damaged file is
    // published as it is rather than decoded into grey), and it is decoded from memory.
    const bool whole = std::size_t(st.st_size) <= kMaxStrippedFile;
    Bytes bytes;
    std::string error;
    if (!ReadUpTo(path, whole ? kMaxStrippedFile + 1 : kPrefix, std::size_t(st.st_size), bytes,
                  error))
        return NotDecoded("cannot be read: " + error);
    const EImageFormat format = CMetadataStripper::Sniff(bytes.data(), bytes.size());
    if (format == EImageFormat::Unknown)
        return NotDecoded("is not a JPEG, PNG, WebP or GIF image");
    if (format == EImageFormat::Gif || CMetadataStripper::IsAnimated(format, bytes))
        return {};
    CWebImage stripped;
    stripped.m_outcome = EWebImageOutcome::Stripped;
    std::string why;
    if (whole && !CMetadataStripper::Strip(format, bytes, stripped.m_bytes, why))
        return NotDecoded("is damaged: " + why);

    const auto source = [&]
    {
        return whole ? VSource::new_from_memory(bytes.data(), bytes.size())
                     : VSource::new_from_file(path.c_str());
    };
    try
    {
        const VImage header = LoadHeader(format, source());
        if (header.get_typeof("n-pages") && header.get_int("n-pages") > 1)
            return {};
        const double pixels = double(header.width()) * double(header.height());
        if (pixels > kMaxPixels)
            return NotDecoded("claims " + std::to_string(header.width()) + " x " +
                              std::to_string(header.height()) +
                              " pixels, more than swhost decodes");
        const int orientation = vips_image_get_orientation(header.get_image());
        const bool upright = orientation <= 1 || orientation > 8;
        if (whole && upright && std::max(header.width(), header.height()) <= settings.m_nMaxEdge)
            return stripped;

        VImage scaled = VImage::thumbnail_source(source(), settings.m_nMaxEdge,
                                                 VImage::option()
                                                     ->set("height", settings.m_nMaxEdge)
                                                     ->set("size", VIPS_SIZE_DOWN)
                                                     ->set("fail_on", VIPS_FAIL_ON_ERROR));
        VImage copy = scaled.copy();
        RemoveMetadata(copy);
        Bytes encoded;
        if (!Save(format, copy, settings.m_nQuality,
                  format == EImageFormat::Webp && IsLosslessWebp(bytes), encoded))
            return NotDecoded(VipsProblem("does not decode"));
        CWebImage image;
        image.m_outcome = EWebImageOutcome::Encoded;
        if (!CMetadataStripper::Strip(format, encoded, image.m_bytes, why))
            return NotDecoded("cannot be encoded again: " + why);
        return image;
    }
    catch (const vips::VError& e)
    {
        vips_error_clear();
        std::string message = e.what();
        message = message.substr(0, message.find('\n'));
        return NotDecoded("does not decode (" + message + ")");
    }
}
