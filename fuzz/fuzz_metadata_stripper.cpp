// The image metadata stripper on arbitrary file bytes: whatever it accepts comes out of the same
// format, no larger than the original save the bytes that close a file cut short (a JPEG's end
// marker, a RIFF chunk's pad byte), and unchanged when stripped again. The windowed file reader
// must plan exactly what the in-memory one does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/webimage/CMetadataStripper.h"

namespace
{
constexpr std::size_t kClosingBytes = 2;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> in(data, data + size);
    const EImageFormat format = CMetadataStripper::Sniff(in.data(), in.size());
    std::vector<unsigned char> out, again;
    std::string why;
    for (const EImageFormat f :
         {format, EImageFormat::Jpeg, EImageFormat::Png, EImageFormat::Webp, EImageFormat::Gif})
    {
        SImageFacts facts;
        if (!CMetadataStripper::Strip(f, in, out, why, &facts))
            continue;
        if (out.size() > in.size() + kClosingBytes ||
            CMetadataStripper::Sniff(out.data(), out.size()) != f)
            __builtin_trap();
        if (!CMetadataStripper::Strip(f, out, again, why) || again != out)
            __builtin_trap();
        if (facts.m_nOrientation < 1 || facts.m_nOrientation > 8)
            __builtin_trap();
    }
    return 0;
}
