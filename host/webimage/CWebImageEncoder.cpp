#include "host/webimage/CWebImageEncoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips8>

#include "host/webimage/CMetadataStripper.h"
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

bool Save(EImageFormat format, const VImage& image, int quality, bool lossless, bool progressive,
          Bytes& bytes)
{
    void* buffer = nullptr;
    std::size_t size = 0;
    int failed = 0;
    switch (format)
    {
    case EImageFormat::Jpeg:
        // The small copies, which the page shows first, are progressive with optimised tables:
        // some 5 % fewer bytes at the same pixels, and the whole picture early on a slow line.
        // Both make the encoder hold every coefficient of the picture (15 MB for the large
        // copy) and double the time to decode it again, so the large copy, which the small ones
        // are made from and which only the lightbox opens, is written streaming as before.
        failed = vips_jpegsave_buffer(image.get_image(), &buffer, &size, "Q", quality,
                                      "optimize_coding", progressive ? TRUE : FALSE, "interlace",
                                      progressive ? TRUE : FALSE, nullptr);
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
        std::snprintf(
            text, sizeof text,
            "is %s of %s, which takes %.0f MB to decode, more than swhost gives one image", kind,
            Pixels(f).c_str(), memory / 1e6);
        return text;
    }
    return {};
}

// The picture scaled into the box (never up) and turned upright, streaming. Throws vips::VError
// when the picture does not decode.
VImage DecodeScaled(const std::string& file, const SImageFacts& f, int boxWidth, int boxHeight,
                    bool strict, bool stripped)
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
    // The box is given upright. libvips turns a source by its own EXIF block; a stripped file
    // has none left, and is turned by the orientation read from the source afterwards.
    const bool swap = stripped && f.m_nOrientation >= 5;
    // From a source, not a file name: libvips would read options out of brackets in the name.
    VImage scaled = VImage::thumbnail_source(
        VSource::new_from_file(file.c_str()), swap ? boxHeight : boxWidth,
        VImage::option()
            ->set("height", swap ? boxWidth : boxHeight)
            ->set("size", VIPS_SIZE_DOWN)
            ->set("fail_on", strict ? VIPS_FAIL_ON_WARNING : VIPS_FAIL_ON_ERROR));
    // The stripped file has no EXIF block left: the orientation is the one read from the source.
    VImage copy = scaled.copy();
    if (stripped && f.m_nOrientation > 1)
    {
        // Turning reads the picture out of order, which a streamed decode cannot give: the
        // scaled picture is held whole for it (at most the box).
        copy = copy.copy_memory();
        copy.set("orientation", f.m_nOrientation);
        copy = copy.autorot();
    }
    RemoveMetadata(copy);
    return copy;
}

bool EncodeCopy(EImageFormat format, const VImage& image, const SImageFacts& f, int quality,
                bool progressive, Bytes& encoded)
{
    if (!Save(format, image, quality, format == EImageFormat::Webp && f.m_bLossless, progressive,
              encoded))
        return false;
    std::string why;
    return CMetadataStripper::StripInPlace(format, encoded, why);
}

// A smaller copy made from the large copy's file, which is upright and holds no metadata.
VImage ScaledFromCopy(const Bytes& large, int boxWidth, int boxHeight)
{
    return VImage::thumbnail_source(VSource::new_from_memory(large.data(), large.size()), boxWidth,
                                    VImage::option()
                                        ->set("height", boxHeight)
                                        ->set("size", VIPS_SIZE_DOWN)
                                        ->set("fail_on", VIPS_FAIL_ON_ERROR));
}

bool Fits(int width, int height, const SWebImageCopy& c)
{
    return width <= c.m_nBoxWidth && height <= c.m_nBoxHeight;
}

// Opens the picture to read; the cause when it cannot be read as a file.
std::string OpenSource(const std::string& source, SFd& fd, struct stat& st)
{
    // Not blocking on open: a pipe put where the picture was would otherwise hold the worker
    // for ever.
    fd.m_fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd.m_fd < 0)
        return std::strerror(errno);
    if (::fstat(fd.m_fd, &st) != 0)
        return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    return "";
}

// The copy with the largest box, the first of equals.
std::size_t LargestBox(const std::vector<SWebImageCopy>& copies)
{
    std::size_t largest = 0;
    for (std::size_t i = 1; i < copies.size(); ++i)
        if (double(copies[i].m_nBoxWidth) * copies[i].m_nBoxHeight >
            double(copies[largest].m_nBoxWidth) * copies[largest].m_nBoxHeight)
            largest = i;
    return largest;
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

namespace
{
// Where the pixels of an encoded copy come from. The large copy is decoded from the source, or
// from the mended original where the source is a JPEG cut short; the smaller copies from the
// large copy's bytes, or from the source where the large copy is the original itself. A cut
// JPEG's large copy is always encoded (the original is not known to be whole before that), so
// the mended original is decoded once, before it is put in place.
enum class EPixels
{
    // The source file, turned upright by its own EXIF block.
    Source,
    // The original without its metadata and with its end marker back, at its temporary name,
    // decoded strictly (a warning means the picture was cut inside its data) and turned by the
    // orientation read from the source.
    Mended,
    // The large copy as encoded: upright and without metadata.
    LargeCopy,
};

// How far the original without its metadata, written for the image's own address, has come.
enum class EStripped
{
    NotWritten,
    // Written, not yet in place: ReadablePath() opens it.
    Readable,
    // Moved into place at the image's own address.
    Placed,
    // Could not be written or moved into place.
    Failed,
};

// One source published at the addresses of its copies: what the walk learnt of it, and the
// steps that write each copy. The first copy stands at the image's own address.
class CSourcePublisher
{
public:
    CSourcePublisher(const std::string& source, std::vector<SWebImageCopy>& copies,
                     const SWebImageSettings& settings)
        : m_strSource(source), m_copies(copies), m_settings(settings), m_first(copies.front()),
          m_stripped(copies.front().m_strTarget)
    {
    }

    SWebImageResult Run(bool decode);

private:
    SWebImageResult Unreadable(const std::string& cause);
    // A file whose picture cannot be found in it: published as it is, with a warning.
    SWebImageResult PublishAsIs(EImageFormat format, const std::string& why);
    // The original without its metadata at the image's own address, written when it is needed
    // there or as the file a cut JPEG is decoded from.
    bool PrepareStripped();
    // The original without its metadata, at a copy's address.
    bool WriteStripped(SWebImageCopy& c);
    // Only the image's own address, as the original without its metadata.
    SWebImageResult PublishStripped(const std::string& problem);
    bool Upright() const { return m_facts.m_nOrientation <= 1; }
    // Whether the original without its metadata may stand for a copy: it must show the picture
    // upright and whole, which a cut JPEG is known to be only once its large copy has decoded
    // strictly, that is for the smaller copies.
    bool OriginalMayStand(bool large) const
    {
        return Upright() && (!large || m_largeFrom == EPixels::Source);
    }
    // The picture scaled into c's box (never up), upright and without metadata. The mended
    // original is read at its temporary name, so only while it is Readable.
    VImage Decode(EPixels from, const SWebImageCopy& c) const;
    // Encodes image for c, or writes the original where that is no larger; false when the
    // image could not be encoded.
    bool Finish(SWebImageCopy& c, const VImage& image, Bytes& encoded);
    // The copy with the largest box, from m_largeFrom; where the smaller copies' pixels come
    // from, or nothing (with the result in early) when the image ends there.
    std::optional<EPixels> MakeLargest(SWebImageResult& early);
    // The other copies, smaller: the source is decoded once, and the small copies cost a
    // decode of a web-sized file, unless the large copy is the original.
    void MakeSmaller(EPixels from);
    // The AVIF twins of the copy at twin, from the pixels its JPEG was encoded from.
    void MakeAvif(std::size_t twin, const VImage& image);

    const std::string& m_strSource;
    std::vector<SWebImageCopy>& m_copies;
    const SWebImageSettings& m_settings;
    SWebImageCopy& m_first;
    SWebImageResult m_result;
    SFd m_fd{-1};
    EImageFormat m_format = EImageFormat::Unknown;
    SStripPlan m_plan;
    SImageFacts m_facts;
    int m_nUprightWidth = 0;
    int m_nUprightHeight = 0;
    platform::CReplacingFile m_stripped;
    EStripped m_strippedState = EStripped::NotWritten;
    std::string m_strReadError;
    // Decided once from the facts: Mended for a JPEG cut short, which decodes whole once its end
    // marker is back if that was all it lacked; one cut inside its data would decode into grey,
    // so any warning of the decoder keeps it as it is.
    EPixels m_largeFrom = EPixels::Source;
    std::string m_strIncomplete;
    std::size_t m_nLargest = 0;
    Bytes m_large; // the largest copy as written when it was encoded
};

SWebImageResult CSourcePublisher::Unreadable(const std::string& cause)
{
    m_result.m_outcome = EWebImageOutcome::Unreadable;
    m_result.m_strProblem = cause;
    return m_result;
}

SWebImageResult CSourcePublisher::PublishAsIs(EImageFormat format, const std::string& why)
{
    // Nothing in it can be told apart from a picture's data, so nothing can be taken out.
    m_result.m_strProblem = (format == EImageFormat::Unknown
                                 ? std::string("is not a JPEG, PNG, WebP or GIF image")
                                 : "is damaged before its picture begins (" + why + ")") +
                            "; it is published as it is and may carry private data";
    platform::CReplacingFile file(m_first.m_strTarget);
    if (::lseek(m_fd.m_fd, 0, SEEK_SET) == 0 && file.Open() && file.CopyFrom(m_fd.m_fd) &&
        file.Commit())
    {
        m_result.m_outcome = EWebImageOutcome::AsIs;
        m_first.m_bWritten = true;
    }
    return m_result;
}

bool CSourcePublisher::PrepareStripped()
{
    if (m_strippedState == EStripped::NotWritten)
        m_strippedState =
            m_stripped.Open() && WritePlan(m_plan, m_fd.m_fd, m_stripped, m_strReadError)
                ? EStripped::Readable
                : EStripped::Failed;
    return m_strippedState == EStripped::Readable;
}

bool CSourcePublisher::WriteStripped(SWebImageCopy& c)
{
    bool ok = false;
    if (&c == &m_first)
    {
        ok = PrepareStripped() && m_stripped.Commit();
        m_strippedState = ok ? EStripped::Placed : EStripped::Failed;
    }
    else
    {
        platform::CReplacingFile file(c.m_strTarget);
        ok = file.Open() && WritePlan(m_plan, m_fd.m_fd, file, m_strReadError) && file.Commit();
    }
    c.m_bWritten = ok;
    c.m_nWidth = m_nUprightWidth;
    c.m_nHeight = m_nUprightHeight;
    return ok;
}

SWebImageResult CSourcePublisher::PublishStripped(const std::string& problem)
{
    if (!problem.empty())
        m_result.m_strProblem =
            problem + "; it is published without its metadata, otherwise as it is";
    if (WriteStripped(m_first))
        m_result.m_outcome = EWebImageOutcome::Stripped;
    else if (!m_strReadError.empty())
        return Unreadable(m_strReadError);
    return m_result;
}

VImage CSourcePublisher::Decode(EPixels from, const SWebImageCopy& c) const
{
    if (from == EPixels::LargeCopy)
        return ScaledFromCopy(m_large, c.m_nBoxWidth, c.m_nBoxHeight);
    const bool mended = from == EPixels::Mended;
    return DecodeScaled(mended ? m_stripped.ReadablePath() : m_strSource, m_facts, c.m_nBoxWidth,
                        c.m_nBoxHeight, mended, mended);
}

bool CSourcePublisher::Finish(SWebImageCopy& c, const VImage& image, Bytes& encoded)
{
    const bool large = &c == &m_copies[m_nLargest];
    if (!EncodeCopy(m_format, image, m_facts, m_settings.m_nQuality, !large, encoded))
    {
        m_result.m_strProblem = VipsProblem("cannot be encoded again");
        return false;
    }
    // A copy never weighs more than the original it stands for; one that must be turned is the
    // exception, as the original would show sideways.
    if (OriginalMayStand(large) && encoded.size() >= m_plan.m_nSize)
    {
        encoded.clear();
        WriteStripped(c);
        return true;
    }
    platform::CReplacingFile file(c.m_strTarget);
    c.m_bWritten = file.Open() && file.Write(encoded.data(), encoded.size()) && file.Commit();
    c.m_nWidth = image.width();
    c.m_nHeight = image.height();
    return true;
}

std::optional<EPixels> CSourcePublisher::MakeLargest(SWebImageResult& early)
{
    try
    {
        SWebImageCopy& top = m_copies[m_nLargest];
        if (OriginalMayStand(true) && Fits(m_facts.m_nWidth, m_facts.m_nHeight, top))
        {
            WriteStripped(top);
            return EPixels::Source;
        }
        if (m_largeFrom == EPixels::Mended && !PrepareStripped())
        {
            early = m_strReadError.empty() ? m_result : Unreadable(m_strReadError);
            return std::nullopt;
        }
        const VImage picture = Decode(m_largeFrom, top);
        // Evaluated here: a picture that does not decode throws now, not in a later copy.
        if (!Finish(top, picture, m_large))
        {
            early = PublishStripped(m_result.m_strProblem);
            return std::nullopt;
        }
        return m_large.empty() ? EPixels::Source : EPixels::LargeCopy;
    }
    catch (const vips::VError& e)
    {
        vips_error_clear();
        if (m_largeFrom == EPixels::Mended)
        {
            early = PublishStripped(m_strIncomplete);
            return std::nullopt;
        }
        std::string message = e.what();
        message = message.substr(0, message.find('\n'));
        early = PublishStripped("does not decode (" + message + ")");
        return std::nullopt;
    }
    catch (const std::exception& e)
    {
        // Out of memory, most likely: the picture is still published, without its metadata.
        early = PublishStripped(std::string("could not be processed (") + e.what() + ")");
        return std::nullopt;
    }
}

void CSourcePublisher::MakeSmaller(EPixels from)
{
    // A copy the picture already fits, upright, keeps the source's coded pixels.
    const auto keepsSource = [&](const SWebImageCopy& c)
    { return OriginalMayStand(false) && Fits(m_facts.m_nWidth, m_facts.m_nHeight, c); };
    // The page offers the twins as a pair (1x and 2x), so the grid copy's twin is made only where
    // the sharp copy is encoded again and gets one too.
    const bool pairs = m_copies.size() > 1 && !keepsSource(m_copies[1]);
    for (std::size_t i = 0; i < m_copies.size(); ++i)
    {
        SWebImageCopy& c = m_copies[i];
        if (i == m_nLargest || c.m_nAvifOf >= 0)
            continue;
        if (keepsSource(c))
        {
            WriteStripped(c);
            continue;
        }
        try
        {
            Bytes encoded;
            VImage clean = Decode(from, c).copy();
            RemoveMetadata(clean);
            // A twin is encoded from the same pixels, which a streamed picture gives only once:
            // they are held (a copy of the grid or sharp size, a few megabytes at most).
            const bool twin =
                m_format == EImageFormat::Jpeg && pairs &&
                std::any_of(m_copies.begin(), m_copies.end(),
                            [&](const SWebImageCopy& a) { return a.m_nAvifOf == int(i); });
            if (twin)
                clean = clean.copy_memory();
            // Only a copy encoded again has pixels of its own that a twin can share.
            if (Finish(c, clean, encoded) && twin && !encoded.empty())
                MakeAvif(i, clean);
        }
        catch (const std::exception& e)
        {
            m_result.m_strProblem = std::string("cannot be encoded again (") + e.what() + ")";
        }
    }
}

void CSourcePublisher::MakeAvif(std::size_t twin, const VImage& image)
{
    for (SWebImageCopy& a : m_copies)
    {
        if (a.m_nAvifOf != int(twin))
            continue;
        void* buffer = nullptr;
        std::size_t size = 0;
        // 8 bits as the JPEG has. libvips writes a picture's colour profile only together with
        // an EXIF block it makes of the resolution (nothing of the camera, the time or the
        // place), and the block cannot be taken out of an AVIF file afterwards: a picture
        // without a profile gets neither.
        const gboolean profile =
            vips_image_get_typeof(image.get_image(), VIPS_META_ICC_NAME) != 0 ? TRUE : FALSE;
        a.m_bFailed = vips_heifsave_buffer(image.get_image(), &buffer, &size, "Q",
                                           CWebImageEncoder::kAvifQuality, "compression",
                                           VIPS_FOREIGN_HEIF_COMPRESSION_AV1, "effort",
                                           CWebImageEncoder::kAvifEffort, "bitdepth", 8, "strip",
                                           !profile, nullptr) != 0;
        if (a.m_bFailed)
        {
            vips_error_clear();
            continue;
        }
        platform::CReplacingFile file(a.m_strTarget);
        a.m_bWritten = file.Open() && file.Write(buffer, size) && file.Commit();
        a.m_bFailed = !a.m_bWritten;
        a.m_nWidth = image.width();
        a.m_nHeight = image.height();
        g_free(buffer);
    }
}

SWebImageResult CSourcePublisher::Run(bool decode)
{
    struct stat st
    {
    };
    if (const std::string cause = OpenSource(m_strSource, m_fd, st); !cause.empty())
        return Unreadable(cause);
    CFileImageBytes in(m_fd.m_fd, std::uint64_t(st.st_size));
    const std::size_t headSize = std::size_t(std::min<off_t>(st.st_size, 16));
    const unsigned char* head = in.At(0, headSize);
    if (!head)
        return Unreadable(std::strerror(in.Failed() ? in.Failed() : EIO));
    m_format = CMetadataStripper::Sniff(head, headSize);
    std::string why;
    if (m_format == EImageFormat::Unknown ||
        !CMetadataStripper::Plan(m_format, in, m_plan, m_facts, why))
    {
        if (in.Failed())
            return Unreadable(std::strerror(in.Failed()));
        return PublishAsIs(m_format, why);
    }

    const bool swap = m_facts.m_nOrientation >= 5;
    m_nUprightWidth = swap ? m_facts.m_nHeight : m_facts.m_nWidth;
    m_nUprightHeight = swap ? m_facts.m_nWidth : m_facts.m_nHeight;
    bool fitsAll = true;
    int boxWidth = 0, boxHeight = 0;
    for (const SWebImageCopy& c : m_copies)
    {
        fitsAll = fitsAll && Fits(m_facts.m_nWidth, m_facts.m_nHeight, c);
        boxWidth = std::max(boxWidth, c.m_nBoxWidth);
        boxHeight = std::max(boxHeight, c.m_nBoxHeight);
    }
    const bool mend = m_facts.m_bIncomplete && m_format == EImageFormat::Jpeg;
    m_largeFrom = mend ? EPixels::Mended : EPixels::Source;
    m_strIncomplete = m_facts.m_bIncomplete ? "is " + m_facts.m_strProblem : "";
    if (m_format == EImageFormat::Gif || m_facts.m_bAnimated || (m_facts.m_bIncomplete && !mend) ||
        !decode)
        return PublishStripped(m_strIncomplete);
    // A picture within every box is the same file at every address: it has only its own, so a
    // small picture costs one file, and nothing is fetched twice.
    if (fitsAll && Upright() && !m_facts.m_bIncomplete)
        return PublishStripped("");
    if (const std::string refused =
            WhyNotDecoded(m_format, m_facts, std::max(boxWidth, boxHeight));
        !refused.empty())
        return PublishStripped(refused + (Upright() ? "" : " (nor turned upright)"));

    m_nLargest = LargestBox(m_copies);
    SWebImageResult early;
    const std::optional<EPixels> smallerFrom = MakeLargest(early);
    if (!smallerFrom)
        return early;
    m_result.m_outcome = EWebImageOutcome::Encoded;
    MakeSmaller(*smallerFrom);
    // The image's own address always gets a file: the original, unless it was tried there.
    const bool originalTried =
        m_strippedState == EStripped::Placed || m_strippedState == EStripped::Failed;
    if (!m_first.m_bWritten && !originalTried && m_result.m_strProblem.size())
        return PublishStripped(m_result.m_strProblem);
    return m_result;
}
} // namespace

SWebImageResult CWebImageEncoder::Publish(const std::string& source,
                                          std::vector<SWebImageCopy>& copies,
                                          const SWebImageSettings& settings, bool decode)
{
    for (SWebImageCopy& c : copies)
        c.m_bWritten = c.m_bFailed = false;
    if (copies.empty())
        return {};
    return CSourcePublisher(source, copies, settings).Run(decode);
}
