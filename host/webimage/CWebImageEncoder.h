#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How published images are sized.
struct SWebImageSettings
{
    // The long edge of a published image, in pixels; larger images are scaled down to it.
    int m_nMaxEdge = 2560;
    // JPEG and lossy WebP quality of re-encoded images.
    int m_nQuality = 85;
    // Publish the files exactly as the gallery copies them.
    bool m_bOriginals = false;
};

enum class EWebImageOutcome
{
    // Scaled down (or turned upright) and encoded again, in the source's own format.
    Encoded,
    // Only the metadata was taken out, the coded pixels kept: within the size and upright, an
    // animation, a GIF, or a picture that cannot or may not be decoded (the warning says why).
    Stripped,
    // Published as it is: the file holds no picture whose metadata could be found, so it may
    // carry anything (the warning says so).
    AsIs,
    // The source cannot be read: nothing is published for it.
    Unreadable,
    // The copy could not be written; the failed write has been reported.
    NotWritten,
};

// One file made from a source: the picture fitted into a box (never scaled up).
struct SWebImageCopy
{
    std::string m_strTarget;
    int m_nBoxWidth = 0;
    int m_nBoxHeight = 0;
    // The copy whose AVIF twin this is (its index among the copies): the same pixels, made only
    // when that copy is a JPEG encoded again. -1 for a copy in the source's own format.
    int m_nAvifOf = -1;
    // What was written: its pixels after orientation; false when nothing was.
    bool m_bWritten = false;
    // An AVIF twin that was due and could not be made or written.
    bool m_bFailed = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

struct SWebImageResult
{
    EWebImageOutcome m_outcome = EWebImageOutcome::NotWritten;
    // What the user should know, said of the image ("is cut short; ..."); empty when nothing.
    // For an unreadable source, the cause alone.
    std::string m_strProblem;
};

// Publishes one source image at its target with libvips: metadata removed, web-sized where it is
// larger or not upright. Safe to call from several threads at once; each call holds one image at
// a time, reads the file through a small window and decodes it streaming, and never decodes a
// picture whose coding would make a decoder hold more than kMaxDecodeBytes.
class CWebImageEncoder
{
public:
    // Starts the image library once per process; false (with error) when it cannot.
    static bool Startup(std::string& error);

    // With decode false (the image library did not start) images are only stripped. The
    // picture is decoded once for all copies. The first copy stands at the image's own address
    // and always gets a file; the others only when the picture could be scaled for them (an
    // animation, a file that is damaged or not decoded, or a picture within every box, has only
    // the first).
    static SWebImageResult Publish(const std::string& source, std::vector<SWebImageCopy>& copies,
                                   const SWebImageSettings& settings, bool decode = true);

    // Larger pictures are not decoded: decoding them would take too long for a picture that is
    // almost surely hostile (a few bytes that claim billions of pixels).
    static constexpr double kMaxPixels = 300e6;
    // What a decoder may hold beyond its few streamed lines: a progressive JPEG's coefficients,
    // an interlaced PNG's or a lossless WebP's whole picture. 48 MB takes a 16-megapixel
    // progressive photo (4:2:0) or a 12-megapixel interlaced PNG with transparency.
    static constexpr double kMaxDecodeBytes = 48e6;

    // The AVIF twins' quality and encoder effort: measured on the grid and sharp copies of five
    // camera photos against the source at the copy's size, quality 70 at effort 0 gives the mean
    // SSIM of JPEG quality 85 (0.969 and 0.973 against 0.967 and 0.971) in 77 % of its bytes;
    // more effort saves more bytes but costs more time than the publish may take.
    static constexpr int kAvifQuality = 70;
    static constexpr int kAvifEffort = 0;
};
