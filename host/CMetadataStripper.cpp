/*
 * Tells image formats apart by their opening bytes and rebuilds JPEG, PNG and WebP data without
 * metadata by copying the parts worth keeping into a new buffer. Strip empties the output and
 * hands over to one walker per format. Each walker goes through the segments or chunks from front
 * to back, checks a length against the bytes left before using it, and stops with a message at the
 * first damage it meets. No state is kept between calls, so the caller carries the format from
 * Sniff to Strip or IsAnimated.
 */
#include "host/CMetadataStripper.h"

#include <cstdint>
#include <cstring>
#include <zlib.h>

namespace
{
using Bytes = std::vector<unsigned char>;

// Each byte is widened before its shift: left alone it would be promoted to a signed int, and a
// top byte of 0x80 or more would be shifted into the sign bit. The caller makes sure that four
// bytes are there. 00 00 01 02 reads as 258.
uint32_t BigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// RIFF sizes come lowest byte first, so 02 01 00 00 reads as 258. Four readable bytes are needed
// here too.
uint32_t LittleEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Overwrites four bytes that must already exist, in the order LittleEndian32 reads them; it does
// not grow a buffer.
void PutLittleEndian32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void Append(Bytes& out, const unsigned char* data, std::size_t size)
{
    out.insert(out.end(), data, data + size);
}

// The length is passed apart from the text because some texts hold a NUL ("JFIF\0"), where strlen
// would stop. The size is tested first, so data shorter than the text is not read.
bool StartsWith(const unsigned char* data, std::size_t size, const char* text, std::size_t n)
{
    return size >= n && std::memcmp(data, text, n) == 0;
}

// The result is false whatever the text, so a walker can set the message and leave in one
// statement.
bool Fail(std::string& why, const char* text)
{
    why = text;
    return false;
}

// The 256th scan of a JPEG still passes, the 257th fails the file.
constexpr int kMaxScans = 256;

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Chunks that say how the pixels look (colour, transparency, density, animation); every other
// ancillary chunk is text, time or camera data, or unknown, and may be dropped by definition.
bool IsKeptPngChunk(const unsigned char* type)
{
    // StripPng uses this list both ways: it copies what is listed and refuses a critical chunk
    // that is not. The animation chunks belong together: fcTL and fdAT share one run of sequence
    // numbers, which dropping either kind would break.
    static const char* const kKept[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "iCCP",
                                        "sRGB", "gAMA", "cHRM", "sBIT", "bKGD", "pHYs",
                                        "cICP", "mDCv", "cLLi", "acTL", "fcTL", "fdAT"};
    for (const char* kept : kKept)
        if (std::memcmp(type, kept, 4) == 0)
            return true;
    return false;
}
} // namespace

// Looks at no more than the first 12 bytes, so a match promises nothing about the rest of the
// file. Each test checks the size first; empty or very short data is Unknown.
EImageFormat CMetadataStripper::Sniff(const unsigned char* data, std::size_t size)
{
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return EImageFormat::Jpeg;
    if (StartsWith(data, size, reinterpret_cast<const char*>(kPngSignature), 8))
        return EImageFormat::Png;
    // Bytes 4 to 7 hold the RIFF size, which differs from file to file, so they are left out.
    // "RIFF" alone would also match WAV and AVI files.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return EImageFormat::Webp;
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
        return EImageFormat::Gif;
    return EImageFormat::Unknown;
}

// in and out must be different vectors, since clearing out would otherwise empty the input. The
// walkers test the signature again, so a format that does not fit the bytes ends in a message.
bool CMetadataStripper::Strip(EImageFormat format, const Bytes& in, Bytes& out, std::string& why)
{
    out.clear();
    switch (format)
    {
    case EImageFormat::Jpeg:
        return StripJpeg(in, out, why);
    case EImageFormat::Png:
        return StripPng(in, out, why);
    case EImageFormat::Webp:
        return StripWebp(in, out, why);
    // Gif and Unknown end here.
    default:
        return Fail(why, "not a format whose metadata can be removed");
    }
}

// Each turn of the outer loop takes one marker with its segment and, after a start of scan, the
// coded data behind it. The only successful way out is the end marker, once a frame header and a
// scan have been seen.
bool CMetadataStripper::StripJpeg(const Bytes& in, Bytes& out, std::string& why)
{
    const std::size_t size = in.size();
    const unsigned char* d = in.data();
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return Fail(why, "no JPEG start marker");
    out.reserve(size);
    Append(out, d, 2);
    bool frame = false, scan = false;
    int scans = 0;
    std::size_t pos = 2;
    for (;;)
    {
        if (pos >= size || d[pos] != 0xFF)
            return Fail(why, pos >= size ? "cut short" : "damaged: a marker is missing");
        // Any number of 0xFF fill bytes may stand before a marker. They are skipped and one is
        // written back, so FF FF FF DB comes out as FF DB.
        while (pos < size && d[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return Fail(why, "cut short");
        const unsigned char marker = d[pos++];
        if (marker == 0xD9)
        {
            if (!frame || !scan)
                return Fail(why, "no image data");
            // Whatever follows the end marker (second pictures, phone makers' trailers) goes.
            const unsigned char end[2] = {0xFF, 0xD9};
            Append(out, end, 2);
            return true;
        }
        // 0x00 after 0xFF has a meaning only inside coded data, and a second start marker has no
        // place within a picture.
        if (marker == 0x00 || marker == 0xD8)
            return Fail(why, "damaged: unexpected marker");
        const unsigned char head[2] = {0xFF, marker};
        // Restart markers and 0x01 stand alone. Reading a length after them would take the next
        // marker for a number.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
        {
            Append(out, head, 2);
            continue;
        }
        if (pos + 2 > size)
            return Fail(why, "cut short");
        // The length counts its own two bytes but not the marker: 00 10 means 14 bytes of payload.
        // Below 2, the unsigned subtraction for payloadSize would wrap round to a huge value.
        const std::size_t length = std::size_t(d[pos]) << 8 | d[pos + 1];
        if (length < 2 || pos + length > size)
            return Fail(why, length < 2 ? "damaged: a segment is too short" : "cut short");
        const unsigned char* payload = d + pos + 2;
        const std::size_t payloadSize = length - 2;
        bool keep = true;
        if (marker >= 0xE0 && marker <= 0xEF)
        {
            keep = false;
            // 14 bytes are the identifier (5), version (2), units (1), density (4) and thumbnail
            // size (2). A shorter segment is dropped whole, as payload[11] might lie outside it.
            if (marker == 0xE0 && StartsWith(payload, payloadSize, "JFIF\0", 5) &&
                payloadSize >= 14)
            {
                // JFIF without its thumbnail: version, units and density stay.
                const unsigned char jfif[18] = {
                    0xFF,       0xE0,       0x00,        0x10,        'J',        'F',
                    'I',        'F',        0x00,        payload[5],  payload[6], payload[7],
                    payload[8], payload[9], payload[10], payload[11], 0x00,       0x00};
                // The length 0x0010 is its own 2 bytes plus those 14, and the two closing zeros
                // say that the thumbnail is 0 by 0. The original segment is not copied as well,
                // because keep comes out false for 0xE0.
                Append(out, jfif, sizeof jfif);
            }
            // The colour profile, and Adobe's marker that says how CMYK and RGB data is coded.
            keep = (marker == 0xE2 && StartsWith(payload, payloadSize, "ICC_PROFILE\0", 12)) ||
                   (marker == 0xEE && StartsWith(payload, payloadSize, "Adobe", 5));
        }
        else if (marker == 0xFE)
            keep = false;
        else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                 marker != 0xCC)
            frame = true;
        // Whatever was not ruled out above is kept. That includes C4 and CC, which lie among the
        // frame header codes but carry coding tables and so leave frame unset.
        if (keep)
        {
            Append(out, head, 2);
            Append(out, d + pos, length);
        }
        pos += length;
        if (marker != 0xDA)
            continue;
        // A progressive picture has about ten scans; thousands of tiny ones cost a decoder minutes
        // for nothing a camera makes.
        if (++scans > kMaxScans)
            return Fail(why, "holds more scans than any real picture");
        // Coded data runs to the next marker other than a stuffed byte or a restart marker.
        scan = true;
        // The coded data is copied in one piece once its end is known, stuffed bytes and restart
        // markers included.
        const std::size_t start = pos;
        for (;;)
        {
            const void* ff = pos < size ? std::memchr(d + pos, 0xFF, size - pos) : nullptr;
            if (!ff)
                return Fail(why, "cut short");
            pos = std::size_t(static_cast<const unsigned char*>(ff) - d);
            if (pos + 1 >= size)
                return Fail(why, "cut short");
            // FF 00 stands for a data byte of FF, and FF D0 to FF D7 are restart markers; the
            // search goes on behind both. At anything else pos stays on the 0xFF, where the outer
            // loop expects a marker.
            const unsigned char next = d[pos + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            {
                pos += 2;
                continue;
            }
            break;
        }
        Append(out, d + start, pos - start);
    }
}

// Copies listed chunks whole, so their stored checksums stay valid, and succeeds only at IEND
// after at least one IDAT. Bytes behind IEND are never reached.
bool CMetadataStripper::StripPng(const Bytes& in, Bytes& out, std::string& why)
{
    const std::size_t size = in.size();
    const unsigned char* d = in.data();
    if (!StartsWith(d, size, reinterpret_cast<const char*>(kPngSignature), 8))
        return Fail(why, "no PNG signature");
    out.reserve(size);
    Append(out, d, 8);
    std::size_t pos = 8;
    bool header = false, data = false;
    // 12 bytes are the smallest chunk: length, name and checksum with no data. This condition also
    // keeps size - pos - 12 from wrapping below.
    while (pos + 12 <= size)
    {
        const uint32_t length = BigEndian32(d + pos);
        if (length > 0x7FFFFFFFu || length > size - pos - 12)
            return Fail(why, "cut short");
        const unsigned char* type = d + pos + 4;
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                return Fail(why, "damaged: a chunk has no valid name");
        const uint32_t crc = BigEndian32(d + pos + 8 + length);
        // The checksum covers the name and the data but not the length field, hence 4 + length
        // bytes starting at the name.
        if (uint32_t(crc32(0, type, 4 + length)) != crc)
            return Fail(why, "damaged: a chunk's checksum does not match");
        if (!header && std::memcmp(type, "IHDR", 4) != 0)
            return Fail(why, "damaged: the header chunk is not first");
        header = true;
        // A capital first letter marks a chunk that a decoder must understand. An unlisted one can
        // be neither dropped nor judged, so the file is refused.
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        const bool kept = IsKeptPngChunk(type);
        if (critical && !kept)
            return Fail(why, "holds a chunk that no decoder may skip");
        if (kept)
            Append(out, d + pos, 12 + length);
        data = data || std::memcmp(type, "IDAT", 4) == 0;
        pos += 12 + length;
        if (std::memcmp(type, "IEND", 4) == 0)
            return data ? true : Fail(why, "no image data");
    }
    return Fail(why, "cut short");
}

// Copies the listed chunks, then repairs the two places that describe the whole file: the flags in
// the extended header and the RIFF size.
bool CMetadataStripper::StripWebp(const Bytes& in, Bytes& out, std::string& why)
{
    const std::size_t size = in.size();
    const unsigned char* d = in.data();
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WEBP", 4) != 0)
        return Fail(why, "no WebP header");
    // The RIFF size does not count the first 8 bytes. Only data up to this end is walked, so
    // anything appended behind it is left out.
    const std::size_t riffEnd = 8 + std::size_t(LittleEndian32(d + 4));
    if (riffEnd > size)
        return Fail(why, "cut short");
    out.reserve(size);
    Append(out, d, 12);
    std::size_t pos = 12;
    // Zero can mean "none" because out already holds the 12 header bytes before any chunk is
    // added.
    std::size_t extendedHeader = 0;
    bool image = false;
    while (pos + 8 <= riffEnd)
    {
        const unsigned char* fourcc = d + pos;
        const std::size_t length = LittleEndian32(d + pos + 4);
        if (length > riffEnd - pos - 8)
            return Fail(why, "cut short");
        const auto is = [&](const char* name) { return std::memcmp(fourcc, name, 4) == 0; };
        const bool kept = is("VP8X") || is("ICCP") || is("ANIM") || is("ANMF") || is("ALPH") ||
                          is("VP8 ") || is("VP8L");
        image = image || is("VP8 ") || is("VP8L") || is("ANMF");
        if (kept)
        {
            if (is("VP8X"))
            {
                if (length < 10)
                    return Fail(why, "damaged: the extended header is too short");
                extendedHeader = out.size();
            }
            Append(out, d + pos, 8 + length);
            // RIFF chunks start at even offsets. The pad byte is written afresh as zero and is not
            // counted in the length: a chunk of 5 bytes takes 8 + 5 + 1 = 14.
            if (length % 2)
                out.push_back(0);
        }
        pos += 8 + length + length % 2;
    }
    if (!image)
        return Fail(why, "no image data");
    // The flags are the first data byte, behind the 4-byte name and 4-byte length. Left set, they
    // would announce chunks that are no longer there.
    if (extendedHeader)
        out[extendedHeader + 8] &= static_cast<unsigned char>(~(0x08 | 0x04)); // EXIF, XMP flags
    // Written last, when the final size is known: an output of 1000 bytes stores 992.
    PutLittleEndian32(out.data() + 4, uint32_t(out.size() - 8));
    return true;
}

// Only walks the chunk headers and does not test the signature, so format must be what Sniff gave
// for these bytes. JPEG and GIF get false.
bool CMetadataStripper::IsAnimated(EImageFormat format, const Bytes& in)
{
    const std::size_t size = in.size();
    const unsigned char* d = in.data();
    if (format == EImageFormat::Png)
    {
        for (std::size_t pos = 8; pos + 12 <= size;)
        {
            const uint32_t length = BigEndian32(d + pos);
            if (std::memcmp(d + pos + 4, "acTL", 4) == 0)
                return true;
            // acTL has to come before the first IDAT to count, so the search can end there. A
            // length running past the end of the data also ends it.
            if (std::memcmp(d + pos + 4, "IDAT", 4) == 0 || length > size - pos - 12)
                return false;
            pos += 12 + length;
        }
        return false;
    }
    if (format == EImageFormat::Webp)
    {
        for (std::size_t pos = 12; pos + 8 <= size;)
        {
            const std::size_t length = LittleEndian32(d + pos + 4);
            // Either an animation chunk or the animation flag (0x02) in the extended header is
            // enough. pos + 9 makes sure that the flag byte exists.
            if (std::memcmp(d + pos, "ANIM", 4) == 0 || std::memcmp(d + pos, "ANMF", 4) == 0 ||
                (std::memcmp(d + pos, "VP8X", 4) == 0 && pos + 9 <= size && (d[pos + 8] & 0x02)))
                return true;
            if (length > size - pos - 8)
                return false;
            pos += 8 + length + length % 2;
        }
    }
    return false;
}
