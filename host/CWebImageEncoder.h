#pragma once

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
    // Within the size limit and upright: only the metadata was taken out, the pixels kept.
    Stripped,
    // Published as it is by choice: an animation, a GIF.
    AsIs,
    // Published as it is because it cannot be read as an image; problem says why.
    NotDecoded,
};

struct CWebImage
{
    EWebImageOutcome m_outcome = EWebImageOutcome::AsIs;
    // The file to publish for Encoded and Stripped; empty otherwise.
    std::vector<unsigned char> m_bytes;
    std::string m_strProblem;
};

// Turns one source image into its web-sized copy with libvips. Safe to call from several threads
// at once; each call decodes one image at a time, streaming, and never the whole picture at full
// size when it writes a smaller one.
class CWebImageEncoder
{
public:
    // Starts the image library once per process; false (with error) when it cannot.
    static bool Startup(std::string& error);

    static CWebImage Encode(const std::string& path, const SWebImageSettings& settings);

    // Larger pictures are published as they are: decoding them would take too long for a
    // picture that is almost surely hostile (a few bytes that claim billions of pixels).
    static constexpr double kMaxPixels = 300e6;
    // Files read whole (checked, stripped, decoded from memory); larger ones are decoded from the
    // file and encoded again.
    static constexpr std::size_t kMaxStrippedFile = 32u << 20;
};
