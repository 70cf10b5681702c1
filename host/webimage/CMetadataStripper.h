#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The image formats a web site carries, told apart by their first bytes (never by the name).
enum class EImageFormat
{
    Unknown,
    Jpeg,
    Png,
    Webp,
    Gif,
};

// The bytes of one image file, read through a window so that a large file is never held whole.
class CImageBytes
{
public:
    virtual ~CImageBytes() = default;
    std::uint64_t Size() const { return m_nSize; }
    // [pos, pos + count) readable, count at most kWindow; null when it lies beyond the end or
    // reading failed (Failed() tells which).
    virtual const unsigned char* At(std::uint64_t pos, std::size_t count) = 0;
    // Up to count bytes from pos, as many as are at hand without another read (at least one
    // while pos is before the end); got says how many. For scanning long runs of data.
    const unsigned char* Run(std::uint64_t pos, std::uint64_t count, std::size_t& got);
    // The system's error when reading failed, 0 otherwise.
    int Failed() const { return m_nError; }

    static constexpr std::size_t kWindow = 1u << 20;

protected:
    // What lies in memory from pos on without a read (0 when a read is needed).
    virtual std::size_t AtHand(std::uint64_t pos) const = 0;
    std::uint64_t m_nSize = 0;
    int m_nError = 0;
};

class CMemoryImageBytes : public CImageBytes
{
public:
    CMemoryImageBytes(const unsigned char* data, std::size_t size) : m_pData(data)
    {
        m_nSize = size;
    }
    const unsigned char* At(std::uint64_t pos, std::size_t count) override;

private:
    std::size_t AtHand(std::uint64_t pos) const override;
    const unsigned char* m_pData;
};

// An open file read with pread; the window is no larger than the file, so a small picture costs
// one small read.
class CFileImageBytes : public CImageBytes
{
public:
    CFileImageBytes(int fd, std::uint64_t size);
    const unsigned char* At(std::uint64_t pos, std::size_t count) override;

private:
    std::size_t AtHand(std::uint64_t pos) const override;
    int m_fd;
    std::vector<unsigned char> m_window;
    std::uint64_t m_nWindowAt = 0;
    std::size_t m_nWindowSize = 0;
};

// What the walk over a file learnt about its picture, without decoding it.
struct SImageFacts
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    // EXIF orientation 1 to 8 (1 when there is none or it makes no sense).
    int m_nOrientation = 1;
    bool m_bAnimated = false;
    // More than one frame of a GIF; kept apart because one GIF frame is no animation.
    int m_nFrames = 0;
    // A progressive JPEG or an interlaced PNG: a decoder holds the whole picture.
    bool m_bProgressive = false;
    bool m_bLossless = false; // a lossless WebP
    // Bytes a decoder must hold at once for the full-size picture, beyond the few lines that
    // any decoder streams (0 when it streams).
    double m_dDecodeBytes = 0;
    int m_nScans = 0;
    // The file's structure ends early or breaks after its picture data begins: the walked part is
    // clean, but the picture may be incomplete. m_strProblem says how.
    bool m_bIncomplete = false;
    std::string m_strProblem;
};

// What the stripped file consists of: ranges of the original and a few bytes of its own.
struct SStripPlan
{
    struct SPiece
    {
        std::uint64_t m_nOffset; // into the original, or into m_literals
        std::uint64_t m_nLength;
        bool m_bLiteral;
    };
    std::vector<SPiece> m_pieces;
    std::vector<unsigned char> m_literals;
    std::uint64_t m_nSize = 0;

    void Keep(std::uint64_t offset, std::uint64_t length);
    // Returns where the bytes lie in m_literals, so that a header can be patched later.
    std::size_t Put(const unsigned char* data, std::size_t length);
};

// Removes what a published picture must not carry (camera data, GPS position, XMP, IPTC,
// comments, embedded thumbnails, trailing data) without touching its pixels: the coded image
// data and everything a decoder needs (tables, frame headers, the colour profile, animation
// control) keep their bytes. Never decodes.
//
// A file whose structure can be walked up to its picture data is cleaned whatever follows: when
// it ends early or breaks later, the walked part is kept (a JPEG gets its end marker back) and
// the facts say so. Only a file that is no image of these formats, or that breaks before its
// picture data, is refused.
class CMetadataStripper
{
public:
    static EImageFormat Sniff(const unsigned char* data, std::size_t size);

    // Plans the stripped file; false, with why, when it cannot be cleaned.
    static bool Plan(EImageFormat format, CImageBytes& in, SStripPlan& plan, SImageFacts& facts,
                     std::string& why);

    // In memory: out gets the stripped file. False, with why, when it cannot be cleaned (out is
    // then undefined).
    static bool Strip(EImageFormat format, const std::vector<unsigned char>& in,
                      std::vector<unsigned char>& out, std::string& why,
                      SImageFacts* facts = nullptr);
    // The same over the buffer itself: the stripped file never needs more room than the
    // original, save the few bytes that close it.
    static bool StripInPlace(EImageFormat format, std::vector<unsigned char>& bytes,
                             std::string& why, SImageFacts* facts = nullptr);

    // The longest metadata block read for the orientation; longer ones are skipped unread.
    static constexpr std::size_t kMaxExifRead = 64u << 10;
    // A progressive picture has about ten scans; thousands of tiny ones cost a decoder minutes
    // for nothing a camera makes. More than this many are kept, but never decoded.
    static constexpr int kMaxScans = 256;
};

// The EXIF orientation held in a TIFF structure (with or without "Exif\0\0" before it); 1 when
// there is none or it is out of range.
int ExifOrientation(const unsigned char* data, std::size_t size);
