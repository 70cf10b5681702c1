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
#include "platform/ReplacingFile.h"

using vips::VImage;
using vips::VSource;

namespace
{
using Bytes = std::vector<unsigned char>;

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


// Closes a descriptor however the call ends.
struct SFd
{
    int m_fd;
    ~SFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
};

// The stripped file, laid out from the plan: ranges of the source and the stripper's own bytes.
bool WritePlan(const SStripPlan& plan, int source, platform::CReplacingFile& file,
               std::string& readError)
{
    std::vector<unsigned char> buffer;
    for (const SStripPlan::SPiece& piece : plan.m_pieces)
    {
        if (piece.m_bLiteral)
        {
            if (!file.Write(plan.m_literals.data() + piece.m_nOffset, std::size_t(piece.m_nLength)))
                return false;
            continue;
        }
        if (buffer.empty())
            buffer.resize(std::size_t(std::min<std::uint64_t>(plan.m_nSize, 1u << 20)));
        for (std::uint64_t done = 0; done < piece.m_nLength;)
        {
            const std::size_t want =
                std::size_t(std::min<std::uint64_t>(buffer.size(), piece.m_nLength - done));
            const ssize_t n = ::pread(source, buffer.data(), want, off_t(piece.m_nOffset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                readError = n < 0 ? std::strerror(errno) : "the file shrank while it was read";
                file.Discard();
                return false;
            }
            if (!file.Write(buffer.data(), std::size_t(n)))
                return false;
            done += std::uint64_t(n);
        }
    }
    return true;
}

std::string Pixels(const SImageFacts& f)
{
    return std::to_string(f.m_nWidth) + " x " + std::to_string(f.m_nHeight) + " pixels";
}

// Why a picture that should be scaled is not decoded; empty when it may be.
std::string WhyNotDecoded(EImageFormat format, const SImageFacts& f, int maxEdge)
{
    if (f.m_nWidth <= 0 || f.m_nHeight <= 0)
        return "gives no size";
    if (double(f.m_nWidth) * double(f.m_nHeight) > CWebImageEncoder::kMaxPixels)
        return "claims " + Pixels(f) + ", more than swhost decodes";
    if (f.m_nScans > CMetadataStripper::kMaxScans)
        return "holds more scans than any real picture";
    double memory = f.m_dDecodeBytes;
    const char* kind = format == EImageFormat::Jpeg ? "a progressive JPEG" : "an interlaced PNG";
    if (format == EImageFormat::Webp)
    {
        // libwebp decodes a lossless picture whole, and libvips holds the scaled frame.
        const double scale = std::min(1.0, double(maxEdge) / std::max(f.m_nWidth, f.m_nHeight));
        memory = double(f.m_nWidth) * f.m_nHeight * (f.m_bLossless ? 4 : 0) +
                 f.m_nWidth * scale * f.m_nHeight * scale * 4;
        kind = f.m_bLossless ? "a lossless WebP" : "a WebP";
    }
    if (memory > CWebImageEncoder::kMaxDecodeBytes)
    {
        char text[160];
        std::snprintf(text, sizeof text, "is %s of %s, which takes %.0f MB to decode, more than swhost gives one image",
                      kind, Pixels(f).c_str(), memory / 1e6);
        return text;
    }
    return {};
}

// Scaled into the box (never up) and turned upright, encoded in the source's format without
// metadata. Throws vips::VError when the picture does not decode.
bool EncodeScaled(EImageFormat format, const std::string& file, const SImageFacts& f,
                  const SWebImageSettings& settings, bool strict, Bytes& encoded)
{
    // The scaling decoder reads only what it needs at its size and lets a cut picture through
    // as grey; a strict pass at an eighth of the size, which is cheap, finds the cut first.
    if (strict)
        (void)VImage::jpegload_source(VSource::new_from_file(file.c_str()),
                                      VImage::option()
                                          ->set("shrink", 8)
                                          ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                          ->set("fail_on", VIPS_FAIL_ON_WARNING))
            .avg();
    // The stripped file has no EXIF block left: the orientation is the one read from the source.
    // From a source, not a file name: libvips would read options out of brackets in the name.
    VImage scaled = VImage::thumbnail_source(
        VSource::new_from_file(file.c_str()), settings.m_nMaxEdge,
        VImage::option()
            ->set("height", settings.m_nMaxEdge)
            ->set("size", VIPS_SIZE_DOWN)
            ->set("fail_on", strict ? VIPS_FAIL_ON_WARNING : VIPS_FAIL_ON_ERROR));
    VImage copy = scaled.copy();
    if (f.m_nOrientation > 1)
    {
        copy.set("orientation", f.m_nOrientation);
        copy = copy.autorot().copy();
    }
    RemoveMetadata(copy);
    if (!Save(format, copy, settings.m_nQuality, format == EImageFormat::Webp && f.m_bLossless,
              encoded))
        return false;
    std::string why;
    return CMetadataStripper::StripInPlace(format, encoded, why);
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


SWebImageResult CWebImageEncoder::Publish(const std::string& source, const std::string& target,
                                          const SWebImageSettings& settings, bool decode)
{
    SWebImageResult result;
    const auto unreadable = [&](const std::string& cause)
    {
        result.m_outcome = EWebImageOutcome::Unreadable;
        result.m_strProblem = cause;
        return result;
    };
    // Not blocking on open: a pipe put where the picture was would otherwise hold the worker
    // for ever.
    SFd fd{::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (fd.m_fd < 0)
        return unreadable(std::strerror(errno));
    struct stat st
    {
    };
    if (::fstat(fd.m_fd, &st) != 0)
        return unreadable(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return unreadable("it is not a regular file");

    CFileImageBytes in(fd.m_fd, std::uint64_t(st.st_size));
    const unsigned char* head = in.At(0, std::size_t(std::min<off_t>(st.st_size, 16)));
    if (!head)
        return unreadable(std::strerror(in.Failed() ? in.Failed() : EIO));
    const EImageFormat format = CMetadataStripper::Sniff(head, std::size_t(std::min<off_t>(st.st_size, 16)));
    SStripPlan plan;
    SImageFacts facts;
    std::string why;
    if (format == EImageFormat::Unknown ||
        !CMetadataStripper::Plan(format, in, plan, facts, why))
    {
        if (in.Failed())
            return unreadable(std::strerror(in.Failed()));
        // Nothing in it can be told apart from a picture's data, so nothing can be taken out.
        result.m_strProblem =
            (format == EImageFormat::Unknown ? std::string("is not a JPEG, PNG, WebP or GIF image")
                                             : "is damaged before its picture begins (" + why + ")") +
            "; it is published as it is and may carry private data";
        platform::CReplacingFile file(target);
        if (::lseek(fd.m_fd, 0, SEEK_SET) == 0 && file.Open() && file.CopyFrom(fd.m_fd) &&
            file.Commit())
            result.m_outcome = EWebImageOutcome::AsIs;
        return result;
    }

    platform::CReplacingFile stripped(target);
    std::string readError;
    if (!stripped.Open() || !WritePlan(plan, fd.m_fd, stripped, readError))
    {
        if (!readError.empty())
            return unreadable(readError);
        return result;
    }
    const auto publishStripped = [&](std::string problem)
    {
        if (!problem.empty())
            result.m_strProblem = problem + "; it is published without its metadata, otherwise as it is";
        if (stripped.Commit())
            result.m_outcome = EWebImageOutcome::Stripped;
        return result;
    };

    const bool upright = facts.m_nOrientation <= 1;
    const bool within = std::max(facts.m_nWidth, facts.m_nHeight) <= settings.m_nMaxEdge;
    // A JPEG that lacks only its end marker decodes whole once the marker is back; one cut inside
    // its data would decode into grey, so any warning of the decoder keeps it as it is.
    const bool retry = facts.m_bIncomplete && format == EImageFormat::Jpeg;
    const std::string incomplete = facts.m_bIncomplete ? "is " + facts.m_strProblem : "";
    if (format == EImageFormat::Gif || facts.m_bAnimated)
        return publishStripped(incomplete);
    if ((within && upright) || (facts.m_bIncomplete && !retry) || !decode)
        return publishStripped(incomplete);
    if (const std::string refused = WhyNotDecoded(format, facts, settings.m_nMaxEdge); !refused.empty())
        return publishStripped(refused + (upright ? "" : " (nor turned upright)"));

    Bytes encoded;
    try
    {
        if (!EncodeScaled(format, stripped.TemporaryPath(), facts, settings, retry, encoded))
            return publishStripped(VipsProblem("cannot be encoded again"));
    }
    catch (const vips::VError& e)
    {
        vips_error_clear();
        if (retry)
            return publishStripped(incomplete);
        std::string message = e.what();
        message = message.substr(0, message.find('\n'));
        return publishStripped("does not decode (" + message + ")");
    }
    catch (const std::exception& e)
    {
        // Out of memory, most likely: the picture is still published, without its metadata.
        return publishStripped(std::string("could not be processed (") + e.what() + ")");
    }
    // A copy never weighs more than the original it stands for; one that must be turned is
    // the exception, as the original would show sideways.
    if (upright && encoded.size() >= plan.m_nSize)
        return publishStripped("");
    platform::CReplacingFile file(target);
    if (file.Open() && file.Write(encoded.data(), encoded.size()) && file.Commit())
        result.m_outcome = EWebImageOutcome::Encoded;
    return result;
}
