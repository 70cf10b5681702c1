/*
 * Removes metadata from JPEG, PNG, WebP and GIF files by walking their containers, without
 * decoding a pixel. Each walker reads through CImageBytes, from memory or from a window over a
 * file, and builds an SStripPlan: an ordered list of ranges to keep from the input and literal
 * bytes to put between them. On the way it gathers the picture's facts, among them the
 * orientation, which is lost with the EXIF block. Plan picks the walker for a format, and
 * StripInPlace lays the finished plan out in a buffer. A picture that breaks off partway is kept
 * as far as it goes and marked incomplete, while a read error always fails.
 */
#include "host/webimage/CMetadataStripper.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace
{
using Bytes = std::vector<unsigned char>;

uint32_t BigEndian32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift, as a byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t LittleEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t LittleEndian24(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void PutLittleEndian32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

bool StartsWith(const unsigned char* data, std::size_t size, const char* text, std::size_t n)
{
    // Takes null as no match, so the result of At can be passed in unchecked. The size must not
    // exceed the bytes that are really there.
    return data && size >= n && std::memcmp(data, text, n) == 0;
}

bool Fail(std::string& why, const char* text)
{
    // Returns false so that a walker can set the reason and leave in one statement.
    why = text;
    return false;
}

bool ReadFailed(CImageBytes& in, std::string& why)
{
    why = std::string("cannot be read: ") + std::strerror(in.Failed());
    return false;
}

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const unsigned char kJpegEnd[2] = {0xFF, 0xD9};

// Chunks that say how the pixels look (colour, transparency, density, animation); every other
// ancillary chunk is text, time or camera data, or unknown, and may be dropped by definition.
bool IsKeptPngChunk(const unsigned char* type)
{
    static const char* const kKept[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "iCCP",
                                        "sRGB", "gAMA", "cHRM", "sBIT", "bKGD", "pHYs",
                                        "cICP", "mDCv", "cLLi", "acTL", "fcTL", "fdAT"};
    for (const char* kept : kKept)
        if (std::memcmp(type, kept, 4) == 0)
            return true;
    return false;
}

// The orientation of the first EXIF block that holds one, read only when the block is small.
void ReadOrientation(CImageBytes& in, std::uint64_t pos, std::uint64_t length, SImageFacts& f,
                     bool& seen)
{
    if (seen || length == 0 || length > CMetadataStripper::kMaxExifRead)
        return;
    if (const unsigned char* p = in.At(pos, std::size_t(length)))
    {
        // Set before the parse: the first block that can be read settles the orientation, even
        // when it holds no such tag and ExifOrientation falls back to 1.
        seen = true;
        f.m_nOrientation = ExifOrientation(p, std::size_t(length));
    }
}

// The frame header's facts: the picture's size, whether it is progressive, and for a progressive
// picture the memory its decoder holds.
void ReadJpegFrame(CImageBytes& in, unsigned char marker, std::uint64_t payload,
                   std::size_t payloadSize, SImageFacts& f)
{
    // Precision, height, width and component count take six bytes, then come three bytes per
    // component; 255 is the most a one-byte count can give.
    const unsigned char* sof = in.At(payload, std::min<std::size_t>(payloadSize, 6 + 3 * 255));
    if (!sof || payloadSize < 6)
        return;
    f.m_nHeight = sof[1] << 8 | sof[2];
    f.m_nWidth = sof[3] << 8 | sof[4];
    const int components = sof[5];
    f.m_bProgressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    if (!f.m_bProgressive || payloadSize < std::size_t(6 + 3 * components))
        return;
    // A progressive decoder keeps every coefficient of the picture: 64 of 16 bits for each block
    // of each component, at the component's sampling.
    int hMax = 1, vMax = 1;
    for (int c = 0; c < components; ++c)
    {
        // The sampling byte holds the horizontal factor in its high four bits and the vertical one
        // in its low four. The maxima start at 1, so the divisions below never meet a zero.
        hMax = std::max(hMax, sof[7 + 3 * c] >> 4);
        vMax = std::max(vMax, sof[7 + 3 * c] & 15);
    }
    for (int c = 0; c < components; ++c)
    {
        const double w = std::ceil(double(f.m_nWidth) * (sof[7 + 3 * c] >> 4) / hMax);
        const double h = std::ceil(double(f.m_nHeight) * (sof[7 + 3 * c] & 15) / vMax);
        // A 4000 by 3000 picture with colour at half size each way: the first component has 500 by
        // 375 blocks, 24,000,000 bytes; each of the other two is 2000 by 1500, so 250 by 188
        // blocks, 6,016,000 bytes. Together that is 36,032,000.
        f.m_dDecodeBytes += std::ceil(w / 8) * std::ceil(h / 8) * 128;
    }
}

// Moves pos over a scan's coded data, which runs to the next marker other than a stuffed byte or
// a restart marker; false when the file ends first.
bool WalkScanData(CImageBytes& in, std::uint64_t& pos, std::uint64_t size)
{
    for (;;)
    {
        std::size_t chunk = 0;
        const unsigned char* data = in.Run(pos, size - pos, chunk);
        if (!data)
            return false;
        const void* ff = std::memchr(data, 0xFF, chunk);
        if (!ff)
        {
            pos += chunk;
            continue;
        }
        pos += std::uint64_t(static_cast<const unsigned char*>(ff) - data);
        // Asking for this byte may move the window that data points into, so data is not used
        // again; the next round calls Run afresh.
        const unsigned char* next = in.At(pos + 1, 1);
        if (!next)
            return false;
        if (*next == 0x00 || (*next >= 0xD0 && *next <= 0xD7))
        {
            pos += 2;
            continue;
        }
        // pos is left on the marker's 0xFF, so the caller can keep everything before it and go on
        // reading markers there. When the file ends right after a 0xFF, pos stays on that byte
        // too, and the half marker is not kept.
        return true;
    }
}

bool PlanJpeg(CImageBytes& in, SStripPlan& plan, SImageFacts& f, std::string& why)
{
    const std::uint64_t size = in.Size();
    const unsigned char* p = in.At(0, 4);
    if (!p || p[0] != 0xFF || p[1] != 0xD8)
        return in.Failed() ? ReadFailed(in, why) : Fail(why, "no JPEG start marker");
    plan.Keep(0, 2);
    bool frame = false, scan = false, exif = false;
    // A file that breaks once its picture data has begun keeps what was walked, closed by an end
    // marker; one that breaks earlier holds no picture to publish.
    const auto broken = [&](const char* problem)
    {
        // Asked first, since a failed read and the end of the file both show as a null pointer,
        // and a read error must not pass for a picture cut short.
        if (in.Failed())
            return ReadFailed(in, why);
        if (!scan)
            return Fail(why, problem);
        f.m_bIncomplete = true;
        f.m_strProblem = problem;
        plan.Put(kJpegEnd, 2);
        return true;
    };
    std::uint64_t pos = 2;
    for (;;)
    {
        p = in.At(pos, 1);
        if (!p)
            return broken("cut short");
        if (*p != 0xFF)
            return broken("damaged: a marker is missing");
        // Any number of 0xFF bytes may stand before a marker code. For FF FF FF DA at 100, pos
        // stops at 103 and at becomes 102, so the two extra bytes are left out of the plan.
        while ((p = in.At(pos, 1)) && *p == 0xFF)
            ++pos;
        if (!p)
            return broken("cut short");
        const unsigned char marker = *p;
        const std::uint64_t at = pos - 1; // the marker's 0xFF
        ++pos;
        if (marker == 0xD9)
        {
            if (!frame || !scan)
                return Fail(why, "no image data");
            // Whatever follows the end marker (second pictures, phone makers' trailers) goes.
            plan.Keep(at, 2);
            return true;
        }
        if (marker == 0x00 || marker == 0xD8)
            return broken("damaged: unexpected marker");
        // Restart markers and 0x01 stand alone: no length follows them, and reading one would take
        // the next marker for a size.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
        {
            plan.Keep(at, 2);
            continue;
        }
        p = in.At(pos, 2);
        if (!p)
            return broken("cut short");
        // The length counts its own two bytes but not the marker, so a segment takes 2 + length
        // bytes in the file and its payload is length - 2.
        const std::size_t length = std::size_t(p[0]) << 8 | p[1];
        if (length < 2)
            return broken("damaged: a segment is too short");
        if (pos + length > size)
            return broken("cut short");
        const std::uint64_t payload = pos + 2;
        const std::size_t payloadSize = length - 2;
        const unsigned char* head = in.At(payload, std::min<std::size_t>(payloadSize, 16));
        bool keep = true;
        if (marker >= 0xE0 && marker <= 0xEF)
        {
            // Fourteen bytes are the name, version, units, density and the thumbnail's two
            // dimensions. The original segment is dropped below, so this literal stands in its
            // place, with both dimensions zero.
            if (marker == 0xE0 && payloadSize >= 14 && StartsWith(head, payloadSize, "JFIF\0", 5))
            {
                // JFIF without its thumbnail: version, units and density stay.
                const unsigned char jfif[18] = {
                    0xFF,    0xE0,    0x00,    0x10,    'J',     'F',      'I',      'F',  0x00,
                    head[5], head[6], head[7], head[8], head[9], head[10], head[11], 0x00, 0x00};
                plan.Put(jfif, sizeof jfif);
            }
            // The colour profile, and Adobe's marker that says how CMYK and RGB data is coded.
            keep = (marker == 0xE2 && StartsWith(head, payloadSize, "ICC_PROFILE\0", 12)) ||
                   (marker == 0xEE && StartsWith(head, payloadSize, "Adobe", 5));
            // Read last: it may move the window that head points into.
            if (marker == 0xE1 && StartsWith(head, payloadSize, "Exif\0\0", 6))
                ReadOrientation(in, payload, payloadSize, f, exif);
        }
        else if (marker == 0xFE)
            keep = false;
        else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                 marker != 0xCC && !frame)
        {
            // 0xC4, 0xC8 and 0xCC lie in the same range but are no frame headers. Only the first
            // frame header gives the facts; a later one is kept like any other segment.
            frame = true;
            ReadJpegFrame(in, marker, payload, payloadSize, f);
        }
        if (keep)
            plan.Keep(at, 2 + length);
        pos += length;
        // Only a scan header is followed by coded data, which has no length and must be searched
        // for its end.
        if (marker != 0xDA)
            continue;
        if (!frame)
            return broken("damaged: a scan comes before the frame header");
        ++f.m_nScans;
        scan = true;
        const std::uint64_t start = pos;
        const bool whole = WalkScanData(in, pos, size);
        // Kept before the result is looked at, so that a scan cut short is in the plan before
        // broken adds the end marker after it.
        plan.Keep(start, pos - start);
        if (!whole)
            return broken("cut short");
    }
}

bool PlanPng(CImageBytes& in, SStripPlan& plan, SImageFacts& f, std::string& why)
{
    const std::uint64_t size = in.Size();
    if (!StartsWith(in.At(0, 8), 8, reinterpret_cast<const char*>(kPngSignature), 8))
        return in.Failed() ? ReadFailed(in, why) : Fail(why, "no PNG signature");
    plan.Keep(0, 8);
    bool header = false, data = false, exif = false;
    const auto broken = [&](const char* problem)
    {
        // Unlike a JPEG, a broken PNG gets no closing piece: the plan simply ends with what was
        // kept.
        if (in.Failed())
            return ReadFailed(in, why);
        if (!data)
            return Fail(why, problem);
        f.m_bIncomplete = true;
        f.m_strProblem = problem;
        return true;
    };
    const auto damaged = [&](const char* problem)
    {
        // Damage noted here does not stop the walk, and the first problem found is the one
        // reported.
        if (!f.m_bIncomplete)
            f.m_strProblem = problem;
        f.m_bIncomplete = true;
    };
    std::uint64_t pos = 8;
    for (;;)
    {
        const unsigned char* p = in.At(pos, 8);
        if (!p)
            return broken("cut short");
        const uint32_t length = BigEndian32(p);
        unsigned char type[4];
        // Copied out, because the reads below may move the window that p points into while type is
        // needed to the end of the round.
        std::memcpy(type, p + 4, 4);
        for (const unsigned char c : type)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                return broken("damaged: a chunk has no valid name");
        if (length > 0x7FFFFFFFu)
            return broken("damaged: a chunk is too long");
        if (!header && std::memcmp(type, "IHDR", 4) != 0)
            return Fail(why, "damaged: the header chunk is not first");
        const bool kept = IsKeptPngChunk(type);
        const bool pixels = std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "fdAT", 4) == 0;
        // Twelve bytes surround a chunk's data: four of length, four of name and four of checksum.
        // pos is 64 bits wide, so the sum cannot wrap.
        if (pos + 12 + length > size)
        {
            // Cut inside picture data: what arrived is still part of the picture.
            if (pixels && header)
            {
                plan.Keep(pos, size - pos);
                data = true;
            }
            return broken("cut short");
        }
        // The checksum covers the name and the data but not the length. It is run over whatever
        // stretch is at hand, so that a chunk larger than the window needs no buffer of its own.
        uLong crc = crc32(0, type, 4);
        for (std::uint64_t at = pos + 8, end = pos + 8 + length; at < end;)
        {
            std::size_t chunk = 0;
            const unsigned char* d = in.Run(at, end - at, chunk);
            // The chunk was found to lie inside the file above, so a null here can only come from
            // a failed read.
            if (!d)
                return ReadFailed(in, why);
            crc = crc32(crc, d, uInt(chunk));
            at += chunk;
        }
        const unsigned char* stored = in.At(pos + 8 + length, 4);
        if (!stored)
            return ReadFailed(in, why);
        // Compared before the header is read below, as that read may move the window that stored
        // points into.
        const bool sound = uint32_t(crc) == BigEndian32(stored);
        if (!header)
        {
            const unsigned char* ihdr = in.At(pos + 8, 13);
            if (!sound || length < 13 || !ihdr)
                return Fail(why, "damaged: the header chunk");
            header = true;
            // The field can hold 32 bits; clamping keeps a huge value from turning negative in the
            // int.
            f.m_nWidth = int(std::min<uint32_t>(BigEndian32(ihdr), 0x7FFFFFFF));
            f.m_nHeight = int(std::min<uint32_t>(BigEndian32(ihdr + 4), 0x7FFFFFFF));
            const int depth = ihdr[8], colour = ihdr[9];
            f.m_bProgressive = ihdr[12] == 1;
            if (f.m_bProgressive)
            {
                // An interlaced picture is decoded whole, at 8 or 16 bits a sample (a palette
                // expands to colours, with transparency perhaps).
                const int samples = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : 4;
                // A 4000 by 3000 picture of colour type 2 at 16 bits has three samples of two
                // bytes: 72,000,000 bytes. The product starts as a double, so large dimensions do
                // not overflow.
                f.m_dDecodeBytes =
                    double(f.m_nWidth) * f.m_nHeight * samples * (depth == 16 ? 2 : 1);
            }
        }
        if (!sound)
            damaged("damaged: a chunk's checksum does not match");
        // An upper-case first letter marks a chunk that a decoder must understand. An unknown one
        // stays in the plan, because dropping it would change the picture's meaning, but the file
        // is marked incomplete.
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        if (critical && !kept)
            damaged("holds a chunk that no decoder may skip");
        if (kept || critical)
            plan.Keep(pos, 12 + std::uint64_t(length));
        // The chunk itself is not kept, so its orientation has to travel in the facts. It is read
        // only when the checksum matches.
        if (std::memcmp(type, "eXIf", 4) == 0 && sound)
            ReadOrientation(in, pos + 8, length, f, exif);
        if (std::memcmp(type, "acTL", 4) == 0)
            f.m_bAnimated = true;
        data = data || pixels;
        pos += 12 + std::uint64_t(length);
        // The walk ends here, so anything after the end chunk is left out.
        if (std::memcmp(type, "IEND", 4) == 0)
            return data ? true : Fail(why, "no image data");
    }
}

bool PlanWebp(CImageBytes& in, SStripPlan& plan, SImageFacts& f, std::string& why)
{
    const std::uint64_t size = in.Size();
    const unsigned char* p = in.At(0, 12);
    if (!p || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WEBP", 4) != 0)
        return in.Failed() ? ReadFailed(in, why) : Fail(why, "no WebP header");
    // The size in the header does not count its own first eight bytes: a field of 1000 means the
    // file ends at 1008. Bytes past that end are never walked and so are dropped.
    std::uint64_t riffEnd = 8 + std::uint64_t(LittleEndian32(p + 4));
    const bool cut = riffEnd > size;
    riffEnd = std::min(riffEnd, size);
    // Put as a literal and not kept from the input, since its size field must be rewritten. Its
    // place is remembered as an offset, because later literals may move the buffer.
    const std::size_t header = plan.Put(p, 12);
    std::size_t extendedHeader = std::size_t(-1);
    bool image = false, exif = false;
    int frameWidth = 0, frameHeight = 0;
    const auto finish = [&]
    {
        if (!image)
            return Fail(why, "no image data");
        // Clears the EXIF and XMP flags, as those chunks are not in the plan. The flags byte comes
        // after the chunk's name and length, eight bytes in.
        if (extendedHeader != std::size_t(-1))
            plan.m_literals[extendedHeader + 8] &= static_cast<unsigned char>(~(0x08 | 0x04));
        // Must come last: the size is final only when no more pieces are added.
        PutLittleEndian32(plan.m_literals.data() + header + 4, uint32_t(plan.m_nSize - 8));
        // The extended header's canvas size wins; the first frame's own size serves only when
        // there is none.
        if (!f.m_nWidth)
            f.m_nWidth = frameWidth, f.m_nHeight = frameHeight;
        return true;
    };
    const auto broken = [&](const char* problem)
    {
        if (in.Failed())
            return ReadFailed(in, why);
        f.m_bIncomplete = true;
        f.m_strProblem = problem;
        return finish();
    };
    std::uint64_t pos = 12;
    while (pos + 8 <= riffEnd)
    {
        p = in.At(pos, 8);
        if (!p)
            return ReadFailed(in, why);
        unsigned char fourcc[4];
        std::memcpy(fourcc, p, 4);
        const std::uint64_t length = LittleEndian32(p + 4);
        const auto is = [&](const char* name) { return std::memcmp(fourcc, name, 4) == 0; };
        const bool pixels = is("VP8 ") || is("VP8L") || is("ANMF") || is("ALPH");
        const bool kept = pixels || is("VP8X") || is("ICCP") || is("ANIM");
        // The loop condition leaves at least eight bytes from pos, so the subtraction cannot wrap
        // below zero.
        if (length > riffEnd - pos - 8)
        {
            if (pixels)
            {
                plan.Keep(pos, riffEnd - pos);
                // An alpha chunk alone is no picture, so it does not count as image data.
                image = image || !is("ALPH");
            }
            return broken("cut short");
        }
        const unsigned char* payload =
            in.At(pos + 8, std::size_t(std::min<std::uint64_t>(length, 10)));
        if (is("VP8X"))
        {
            if (length < 10 || !payload)
                return image ? broken("damaged: the extended header is too short")
                             : Fail(why, "damaged: the extended header is too short");
            if (extendedHeader == std::size_t(-1))
            {
                f.m_bAnimated = f.m_bAnimated || (payload[0] & 0x02);
                // Width and height are stored less one in 24 bits: the bytes 7F 07 00 are 1919 and
                // mean 1920.
                f.m_nWidth = int(LittleEndian24(payload + 4) + 1);
                f.m_nHeight = int(LittleEndian24(payload + 7) + 1);
            }
            // Its flags say which metadata chunks follow; they are patched once all are known.
            const unsigned char* chunk = in.At(pos, 18);
            if (!chunk)
                return ReadFailed(in, why);
            // Eighteen bytes are the chunk's eight-byte header and the ten defined bytes of its
            // payload. They become a literal so that finish can patch the flags; any longer
            // payload is kept from the input.
            extendedHeader = plan.Put(chunk, 18);
            plan.Keep(pos + 18, length - 10);
        }
        else if (kept)
            plan.Keep(pos, 8 + length);
        if (is("VP8 ") && payload && length >= 10 && payload[3] == 0x9D && payload[4] == 0x01 &&
            payload[5] == 0x2A && !frameWidth)
        {
            // The sizes follow a three-byte frame tag and the three-byte start code. Fourteen bits
            // are the size; the top two give a scaling hint and are masked off.
            frameWidth = (payload[6] | payload[7] << 8) & 0x3FFF;
            frameHeight = (payload[8] | payload[9] << 8) & 0x3FFF;
        }
        if (is("VP8L") && payload && length >= 5 && payload[0] == 0x2F && !frameWidth)
        {
            // Both sizes are packed less one, fourteen bits each. For 7848575 the low fourteen
            // bits are 639 and the next fourteen 479, so the picture is 640 by 480.
            const uint32_t bits = LittleEndian32(payload + 1);
            frameWidth = int(bits & 0x3FFF) + 1;
            frameHeight = int((bits >> 14) & 0x3FFF) + 1;
            f.m_bLossless = true;
        }
        if (is("ANIM") || is("ANMF"))
            f.m_bAnimated = true;
        if (is("EXIF"))
            ReadOrientation(in, pos + 8, length, f, exif);
        if (kept && length % 2)
        {
            // Chunks start at even offsets, so odd data is followed by a padding byte. It is
            // written anew, since the last one may lie past the end of the input.
            const unsigned char pad = 0;
            plan.Put(&pad, 1);
        }
        image = image || (pixels && !is("ALPH"));
        pos += 8 + length + length % 2;
    }
    // Every chunk present may be whole while the header still promises more, and such a file is
    // marked incomplete too.
    if (cut)
        return broken("cut short");
    return finish();
}

bool PlanGif(CImageBytes& in, SStripPlan& plan, SImageFacts& f, std::string& why)
{
    const std::uint64_t size = in.Size();
    const unsigned char* p = in.At(0, 13);
    if (!p || !(StartsWith(p, 13, "GIF87a", 6) || StartsWith(p, 13, "GIF89a", 6)))
        return in.Failed() ? ReadFailed(in, why) : Fail(why, "no GIF header");
    f.m_nWidth = p[6] | p[7] << 8;
    f.m_nHeight = p[8] | p[9] << 8;
    // The low three bits n stand for 2^(n+1) colours of three bytes: for n = 7 that is 3 << 8, 768
    // bytes for 256 colours. Without the high bit there is no table.
    const std::uint64_t table = (p[10] & 0x80) ? 3u << ((p[10] & 7) + 1) : 0;
    if (13 + table > size)
        return Fail(why, "cut short");
    plan.Keep(0, 13 + table);
    const auto broken = [&](const char* problem)
    {
        if (in.Failed())
            return ReadFailed(in, why);
        if (!f.m_nFrames)
            return Fail(why, problem);
        f.m_bIncomplete = true;
        f.m_strProblem = problem;
        f.m_bAnimated = f.m_nFrames > 1;
        return true;
    };
    // Moves at past a run of sub-blocks and its terminator; false when the file ends first.
    const auto skipBlocks = [&](std::uint64_t& at)
    {
        for (;;)
        {
            const unsigned char* n = in.At(at, 1);
            if (!n)
                return false;
            // Each sub-block is a count byte and that many bytes of data; a count of zero ends the
            // run.
            at += 1 + std::uint64_t(*n);
            if (at > size)
                return false;
            if (*n == 0)
                return true;
        }
    };
    std::uint64_t pos = 13 + table;
    for (;;)
    {
        p = in.At(pos, 1);
        if (!p)
            return broken("cut short");
        if (*p == 0x3B)
        {
            // Whatever follows the trailer goes.
            plan.Keep(pos, 1);
            f.m_bAnimated = f.m_nFrames > 1;
            return true;
        }
        if (*p == 0x2C)
        {
            const unsigned char* d = in.At(pos, 10);
            if (!d)
                return broken("cut short");
            // Ten bytes of descriptor, the frame's own colour table if it has one, and one byte of
            // code size come before the sub-blocks. With a table of four colours that is 10 + 12 +
            // 1, so they begin at pos + 23.
            std::uint64_t at = pos + 10 + ((d[9] & 0x80) ? 3u << ((d[9] & 7) + 1) : 0) + 1;
            const bool whole = at <= size && skipBlocks(at);
            // A frame cut short is kept as far as it goes: it is part of the picture.
            plan.Keep(pos, std::min(at, size) - pos);
            // Counted even when cut short, so that broken sees a picture and keeps the file.
            ++f.m_nFrames;
            if (!whole)
                return broken("cut short");
            pos = at;
            continue;
        }
        if (*p != 0x21)
            return broken("damaged: a block of no known kind");
        const unsigned char* label = in.At(pos + 1, 1);
        if (!label)
            return broken("cut short");
        std::uint64_t at = pos + 2;
        // Frame control, and text drawn over the picture, belong to the picture; of the
        // application blocks only looping and the colour profile do. Comments, XMP and every
        // other application's data go.
        bool keep = *label == 0xF9 || *label == 0x01;
        if (*label == 0xFF)
        {
            // A count byte of 11, then eight characters of application name and three of code.
            // With fewer than twelve bytes left id is null and the block is not kept.
            const unsigned char* id = in.At(at, 12);
            keep = id && id[0] == 11 &&
                   (std::memcmp(id + 1, "NETSCAPE2.0", 11) == 0 ||
                    std::memcmp(id + 1, "ANIMEXTS1.0", 11) == 0 ||
                    std::memcmp(id + 1, "ICCRGBG1012", 11) == 0);
        }
        // keep is settled before this, since skipping may move the window that label and id point
        // into.
        if (!skipBlocks(at))
            return broken("cut short");
        if (keep)
            plan.Keep(pos, at - pos);
        pos = at;
    }
}
} // namespace

const unsigned char* CMemoryImageBytes::At(std::uint64_t pos, std::size_t count)
{
    // Written as a subtraction, because pos + count could wrap and pass the test.
    if (pos > m_nSize || count > m_nSize - pos)
        return nullptr;
    return m_pData + pos;
}

std::size_t CMemoryImageBytes::AtHand(std::uint64_t pos) const
{
    return pos < m_nSize ? std::size_t(std::min<std::uint64_t>(m_nSize - pos, SIZE_MAX)) : 0;
}

std::size_t CFileImageBytes::AtHand(std::uint64_t pos) const
{
    // Tells what the window already holds from pos on, without reading; zero makes Run load it.
    if (pos >= m_nWindowAt && pos < m_nWindowAt + m_nWindowSize)
        return std::size_t(m_nWindowAt + m_nWindowSize - pos);
    return 0;
}

// Gives a pointer to contiguous bytes at pos and how many there are, which may be fewer than asked
// for. Callers therefore loop, moving on by got, until they have what they need.
const unsigned char* CImageBytes::Run(std::uint64_t pos, std::uint64_t count, std::size_t& got)
{
    got = 0;
    if (pos >= m_nSize || count == 0)
        return nullptr;
    count = std::min(count, m_nSize - pos);
    std::size_t hand = AtHand(pos);
    if (hand == 0)
    {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(count, kWindow));
        const unsigned char* p = At(pos, want);
        if (!p)
            return nullptr;
        hand = AtHand(pos);
        got = std::size_t(std::min<std::uint64_t>(count, std::max(hand, want)));
        return p;
    }
    got = std::size_t(std::min<std::uint64_t>(count, hand));
    // A file source refuses more than kWindow at once, so no more is asked for. Memory may have
    // more at hand, and got still tells the full stretch, which AtHand has measured.
    return At(pos, std::min(got, kWindow));
}

CFileImageBytes::CFileImageBytes(int fd, std::uint64_t size) : m_fd(fd)
{
    m_nSize = size;
}

const unsigned char* CFileImageBytes::At(std::uint64_t pos, std::size_t count)
{
    // An error sticks: after one failed read each later call returns null, so a walker soon stops
    // and finds it through Failed. A request larger than the window also gives null, but sets no
    // error.
    if (m_nError || pos > m_nSize || count > m_nSize - pos || count > kWindow)
        return nullptr;
    // The pointer holds only until a later call loads another part of the file into the same
    // buffer.
    if (pos >= m_nWindowAt && pos + count <= m_nWindowAt + m_nWindowSize)
        return m_window.data() + (pos - m_nWindowAt);
    // Sized from the file's length: a small picture costs one small buffer and one read.
    if (m_window.empty())
        m_window.resize(std::size_t(std::min<std::uint64_t>(m_nSize, kWindow)));
    const std::size_t want = std::size_t(std::min<std::uint64_t>(m_window.size(), m_nSize - pos));
    std::size_t have = 0;
    // pread may return fewer bytes than asked for, so it is repeated until the window is full or
    // the file's known end is reached.
    while (have < want)
    {
        const ssize_t n = ::pread(m_fd, m_window.data() + have, want - have, off_t(pos + have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A file that shrinks while it is read counts as a read error, not as a cut file.
            m_nError = n < 0 ? errno : EIO;
            // The buffer is partly overwritten by now, so the old window must not be served again.
            m_nWindowSize = 0;
            return nullptr;
        }
        have += std::size_t(n);
    }
    m_nWindowAt = pos;
    m_nWindowSize = have;
    return count <= have ? m_window.data() : nullptr;
}

void SStripPlan::Keep(std::uint64_t offset, std::uint64_t length)
{
    if (length == 0)
        return;
    m_nSize += length;
    if (!m_pieces.empty() && !m_pieces.back().m_bLiteral &&
        m_pieces.back().m_nOffset + m_pieces.back().m_nLength == offset)
    {
        // Adjacent ranges grow into one piece: keeping 0 to 2 and then 2 to 22 leaves a single
        // piece of 22 bytes, so a file with little to drop needs few copies.
        m_pieces.back().m_nLength += length;
        return;
    }
    m_pieces.push_back({offset, length, false});
}

std::size_t SStripPlan::Put(const unsigned char* data, std::size_t length)
{
    const std::size_t at = m_literals.size();
    m_literals.insert(m_literals.end(), data, data + length);
    m_nSize += length;
    if (!m_pieces.empty() && m_pieces.back().m_bLiteral &&
        m_pieces.back().m_nOffset + m_pieces.back().m_nLength == at)
        m_pieces.back().m_nLength += length;
    else
        m_pieces.push_back({at, length, true});
    // An offset and not a pointer, since the next Put may move m_literals. The WebP walker uses it
    // to patch its header in place.
    return at;
}

int ExifOrientation(const unsigned char* data, std::size_t size)
{
    // JPEG blocks carry this prefix and a PNG chunk does not; offsets inside the block count from
    // the byte after it.
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0)
        data += 6, size -= 6;
    if (size < 8)
        return 1;
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M'))
        return 1;
    // Neither reader checks bounds; each use below first makes sure that enough bytes are left.
    const auto u16 = [&](std::size_t at)
    { return little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1]; };
    const auto u32 = [&](std::size_t at)
    { return little ? LittleEndian32(data + at) : BigEndian32(data + at); };
    if (u16(2) != 42)
        return 1;
    const std::size_t ifd = u32(4);
    if (ifd > size || size - ifd < 2)
        return 1;
    const std::size_t count = std::size_t(u16(ifd));
    for (std::size_t i = 0; i < count; ++i)
    {
        // A two-byte count comes first, then entries of twelve bytes: with the directory at 8, the
        // third entry is at 8 + 2 + 24 = 34.
        const std::size_t entry = ifd + 2 + 12 * i;
        if (entry > size || size - entry < 12)
            return 1;
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3)
        {
            // Type 3 is a 16-bit number, small enough to sit in the entry itself, in the first two
            // bytes of its value field. Anything but 1 to 8 counts as 1, upright.
            const int value = u16(entry + 8);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

EImageFormat CMetadataStripper::Sniff(const unsigned char* data, std::size_t size)
{
    // Goes by the leading bytes alone, so a wrong file name does not matter. Passing this test
    // does not mean that the walker will accept the file.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return EImageFormat::Jpeg;
    if (StartsWith(data, size, reinterpret_cast<const char*>(kPngSignature), 8))
        return EImageFormat::Png;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return EImageFormat::Webp;
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
        return EImageFormat::Gif;
    return EImageFormat::Unknown;
}

bool CMetadataStripper::Plan(EImageFormat format, CImageBytes& in, SStripPlan& plan,
                             SImageFacts& facts, std::string& why)
{
    // Cleared here, so a caller may reuse both objects. After a failure they may hold part of a
    // walk and must not be used.
    plan = {};
    facts = {};
    switch (format)
    {
    case EImageFormat::Jpeg:
        return PlanJpeg(in, plan, facts, why);
    case EImageFormat::Png:
        return PlanPng(in, plan, facts, why);
    case EImageFormat::Webp:
        return PlanWebp(in, plan, facts, why);
    case EImageFormat::Gif:
        return PlanGif(in, plan, facts, why);
    default:
        return Fail(why, "not a format whose metadata can be removed");
    }
}

bool CMetadataStripper::Strip(EImageFormat format, const Bytes& in, Bytes& out, std::string& why,
                              SImageFacts* facts)
{
    // When stripping fails, out is left as a plain copy of in, metadata included, so it may be
    // used only after a true result.
    out = in;
    return StripInPlace(format, out, why, facts);
}

bool CMetadataStripper::StripInPlace(EImageFormat format, Bytes& bytes, std::string& why,
                                     SImageFacts* facts)
{
    SStripPlan plan;
    SImageFacts f;
    CMemoryImageBytes in(bytes.data(), bytes.size());
    if (!Plan(format, in, plan, f, why))
        return false;
    // Set only on success; a caller's facts stay as they were when planning fails.
    if (facts)
        *facts = f;
    // Each piece lands at or before where it was read: what is dropped only ever shortens the
    // file, and the bytes of its own replace as many bytes of the original, save the few at the
    // end that close it. Should a plan ever break that, it is laid out in a copy instead.
    std::uint64_t written = 0;
    bool inPlace = true;
    for (const SStripPlan::SPiece& piece : plan.m_pieces)
    {
        // Writing front to back is sound only while each kept range is read from at or after the
        // write position. With a 1000-byte block dropped at 2, the rest is read from 1002 and
        // written at 2.
        if (!piece.m_bLiteral && piece.m_nOffset < written)
            inPlace = false;
        written += piece.m_nLength;
    }
    Bytes copy;
    if (!inPlace)
        copy = bytes;
    const unsigned char* from = inPlace ? bytes.data() : copy.data();
    // A picture cut short can grow by the bytes that close it. Growing may move the buffer, so the
    // loop asks for bytes.data() again and does not use the pointer taken before.
    if (plan.m_nSize > bytes.size())
        bytes.resize(std::size_t(plan.m_nSize));
    std::size_t at = 0;
    for (const SStripPlan::SPiece& piece : plan.m_pieces)
    {
        const unsigned char* source = piece.m_bLiteral
                                          ? plan.m_literals.data() + piece.m_nOffset
                                          : (inPlace ? bytes.data() : from) + piece.m_nOffset;
        // Source and target may overlap when a range moves by less than its own length, which
        // memcpy does not allow.
        std::memmove(bytes.data() + at, source, std::size_t(piece.m_nLength));
        at += std::size_t(piece.m_nLength);
    }
    bytes.resize(at);
    return true;
}
