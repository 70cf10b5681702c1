#include "host/CWebImageEncoder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

bool ReadUpTo(const std::string& path, std::size_t limit, Bytes& bytes, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    bytes.clear();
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
                       vips_cache_set_max_mem(0);
                       vips_concurrency_set(1);
                       vips_block_untrusted_set(TRUE);
                       started = true;
                   });
    error = startError;
    return started;
}

CWebImage CWebImageEncoder::Encode(const std::string& path, const SWebImageSettings& settings)
{
    Bytes prefix;
    std::string error;
    if (!ReadUpTo(path, kPrefix, prefix, error))
        return NotDecoded("cannot be read: " + error);
    const EImageFormat format = CMetadataStripper::Sniff(prefix.data(), prefix.size());
    if (format == EImageFormat::Unknown)
        return NotDecoded("is not a JPEG, PNG, WebP or GIF image");
    if (format == EImageFormat::Gif || CMetadataStripper::IsAnimated(format, prefix))
        return {};

    try
    {
        const VImage header = LoadHeader(format, VSource::new_from_file(path.c_str()));
        if (header.get_typeof("n-pages") && header.get_int("n-pages") > 1)
            return {};
        const double pixels = double(header.width()) * double(header.height());
        if (pixels > kMaxPixels)
            return NotDecoded("claims " + std::to_string(header.width()) + " x " +
                              std::to_string(header.height()) +
                              " pixels, more than swhost decodes");
        const int orientation = vips_image_get_orientation(header.get_image());
        const bool upright = orientation <= 1 || orientation > 8;
        const bool small = std::max(header.width(), header.height()) <= settings.m_nMaxEdge;

        struct stat st
        {
        };
        if (small && upright && ::stat(path.c_str(), &st) == 0 &&
            std::size_t(st.st_size) <= kMaxStrippedFile)
        {
            Bytes whole;
            if (!ReadUpTo(path, kMaxStrippedFile + 1, whole, error))
                return NotDecoded("cannot be read: " + error);
            CWebImage image;
            image.m_outcome = EWebImageOutcome::Stripped;
            std::string why;
            if (!CMetadataStripper::Strip(format, whole, image.m_bytes, why))
                return NotDecoded("is damaged: " + why);
            return image;
        }

        VImage scaled =
            VImage::thumbnail_source(VSource::new_from_file(path.c_str()), settings.m_nMaxEdge,
                                     VImage::option()
                                         ->set("height", settings.m_nMaxEdge)
                                         ->set("size", VIPS_SIZE_DOWN)
                                         ->set("fail_on", VIPS_FAIL_ON_ERROR));
        VImage copy = scaled.copy();
        RemoveMetadata(copy);
        Bytes encoded;
        if (!Save(format, copy, settings.m_nQuality,
                  format == EImageFormat::Webp && IsLosslessWebp(prefix), encoded))
            return NotDecoded(VipsProblem("does not decode"));
        CWebImage image;
        image.m_outcome = EWebImageOutcome::Encoded;
        std::string why;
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
