#pragma once

// Metadata blocks as cameras and phones write them, built byte by byte so that tests and
// benchmarks can give their pictures exactly the private data a published copy must lose.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support
{
using Bytes = std::vector<unsigned char>;

// Texts planted in the blocks; none may be found in a published file.
inline const char* const kPrivateTexts[] = {"CAMERA-MAKE", "SERIAL-4711", "MAKER-NOTE-SECRET",
                                            "XMP-SECRET",  "IPTC-SECRET", "COMMENT-SECRET"};

// A TIFF structure (big-endian) as EXIF holds it: IFD0 with make and orientation, an EXIF IFD
// with a maker note and the body's serial number, a GPS IFD with a position. Without "Exif\0\0".
inline Bytes ExifTiff(int orientation, bool privateData = true)
{
    Bytes b = {'M', 'M', 0, 42, 0, 0, 0, 8};
    const auto put16 = [&](std::size_t at, uint32_t v)
    {
        b[at] = uint8_t(v >> 8);
        b[at + 1] = uint8_t(v);
    };
    const auto put32 = [&](std::size_t at, uint32_t v)
    {
        put16(at, v >> 16);
        put16(at + 2, v & 0xFFFF);
    };
    struct Entry
    {
        uint16_t tag, type;
        uint32_t count;
        Bytes data; // stored inline when 4 bytes or fewer
    };
    // Writes an IFD at the end of b, then its out-of-line data; returns where each entry's value
    // field is, so that offsets to later IFDs can be filled in.
    const auto writeIfd = [&](const std::vector<Entry>& entries)
    {
        const std::size_t start = b.size();
        b.resize(start + 2 + 12 * entries.size() + 4, 0);
        put16(start, uint32_t(entries.size()));
        std::vector<std::size_t> valueAt;
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            const std::size_t e = start + 2 + 12 * i;
            put16(e, entries[i].tag);
            put16(e + 2, entries[i].type);
            put32(e + 4, entries[i].count);
            valueAt.push_back(e + 8);
            if (entries[i].data.size() <= 4)
                std::copy(entries[i].data.begin(), entries[i].data.end(), b.begin() + long(e + 8));
            else
            {
                put32(e + 8, uint32_t(b.size()));
                b.insert(b.end(), entries[i].data.begin(), entries[i].data.end());
                if (b.size() % 2)
                    b.push_back(0);
            }
        }
        return valueAt;
    };
    const auto ascii = [](const std::string& s)
    {
        Bytes d(s.begin(), s.end());
        d.push_back(0);
        return d;
    };
    const auto rational3 = [](uint32_t a, uint32_t b2, uint32_t c)
    {
        Bytes d;
        for (uint32_t v : {a, 1u, b2, 1u, c, 100u})
            for (int s = 24; s >= 0; s -= 8)
                d.push_back(uint8_t(v >> s));
        return d;
    };
    const Bytes orient = {0, uint8_t(orientation), 0, 0};
    if (!privateData)
    {
        writeIfd({{0x0112, 3, 1, orient}});
        return b;
    }
    const Bytes make = ascii("CAMERA-MAKE");
    const std::vector<std::size_t> ifd0 = writeIfd({{0x010F, 2, uint32_t(make.size()), make},
                                                    {0x0112, 3, 1, orient},
                                                    {0x8769, 4, 1, {0, 0, 0, 0}},
                                                    {0x8825, 4, 1, {0, 0, 0, 0}}});
    put32(ifd0[2], uint32_t(b.size()));
    const std::string note = "MAKER-NOTE-SECRET with some private bytes";
    const Bytes serial = ascii("SERIAL-4711");
    writeIfd({{0x927C, 7, uint32_t(note.size()), Bytes(note.begin(), note.end())},
              {0xA431, 2, uint32_t(serial.size()), serial}});
    put32(ifd0[3], uint32_t(b.size()));
    writeIfd({{0x0001, 2, 2, {'N', 0, 0, 0}},
              {0x0002, 5, 3, rational3(52, 31, 1234)},
              {0x0003, 2, 2, {'E', 0, 0, 0}},
              {0x0004, 5, 3, rational3(13, 24, 5678)}});
    return b;
}

inline Bytes JpegSegment(unsigned char marker, const Bytes& payload)
{
    Bytes s = {0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

inline Bytes Prefixed(const std::string& prefix, const Bytes& data)
{
    Bytes b(prefix.begin(), prefix.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The EXIF block with the orientation (and, with privateData, camera data and a GPS position).
inline Bytes ExifSegment(int orientation, bool privateData = true)
{
    return JpegSegment(0xE1,
                       Prefixed(std::string("Exif\0\0", 6), ExifTiff(orientation, privateData)));
}

// XMP, IPTC and a comment, each with a private text.
inline Bytes OtherMetadataSegments()
{
    Bytes all = JpegSegment(0xE1, Prefixed(std::string("http://ns.adobe.com/xap/1.0/\0", 29),
                                           Text("<x:xmpmeta>XMP-SECRET</x:xmpmeta>")));
    const Bytes iptc = JpegSegment(
        0xED, Prefixed(std::string("Photoshop 3.0\0", 14), Text("8BIM\x04\x04 IPTC-SECRET")));
    const Bytes comment = JpegSegment(0xFE, Text("COMMENT-SECRET"));
    all.insert(all.end(), iptc.begin(), iptc.end());
    all.insert(all.end(), comment.begin(), comment.end());
    return all;
}

// The segments go right after the start marker (and after a JFIF segment, where cameras put
// theirs).
inline Bytes InsertIntoJpeg(const Bytes& jpeg, const Bytes& segments)
{
    std::size_t at = 2;
    if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0)
        at = 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]);
    Bytes out(jpeg.begin(), jpeg.begin() + long(at));
    out.insert(out.end(), segments.begin(), segments.end());
    out.insert(out.end(), jpeg.begin() + long(at), jpeg.end());
    return out;
}
} // namespace testing_support
