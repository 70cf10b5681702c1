// The image metadata stripper on arbitrary file bytes: whatever it accepts comes out no larger,
// of the same format, and unchanged when stripped again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/CMetadataStripper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> in(data, data + size);
    const EImageFormat format = CMetadataStripper::Sniff(in.data(), in.size());
    (void)CMetadataStripper::IsAnimated(format, in);
    std::vector<unsigned char> out, again;
    std::string why;
    for (const EImageFormat f : {format, EImageFormat::Jpeg, EImageFormat::Png, EImageFormat::Webp})
    {
        if (!CMetadataStripper::Strip(f, in, out, why))
            continue;
        if (out.size() > in.size() || CMetadataStripper::Sniff(out.data(), out.size()) != f)
            __builtin_trap();
        if (!CMetadataStripper::Strip(f, out, again, why) || again != out)
            __builtin_trap();
    }
    return 0;
}
