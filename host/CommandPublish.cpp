// swhost publish: the project's pages as a site in a folder.
#include <charconv>
#include <cstdio>

#include "host/CProject.h"
#include "host/CSitePublisher.h"
#include "host/HostSupport.h"
#include "platform/ReplacingFile.h"

namespace
{
// The number has to fill the whole text: from_chars skips no blanks and takes no plus sign, and
// the comparison with the end refuses leftovers, so "80px" fails. Both bounds are included. A
// number out of range has already been stored in value when false comes back, so the caller must
// then drop it.
bool ReadWholeNumber(const std::string& text, int low, int high, int& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

int RunPublish(const HostArgs& args)
{
    if (args.positional.size() != 2)
        return HostFail("publish needs a project and a folder: swhost publish PROJECT OUTDIR");
    auto module = LoadModuleFor(args);
    if (!module)
        return 1;
    SWebImageSettings images;
    images.m_bOriginals = args.Has("--original-images");
    // Without the option the size keeps the default of CWebImageSettings, as the quality does
    // below.
    if (const std::string* size = args.Get("--image-size");
        size && !ReadWholeNumber(*size, 16, 65535, images.m_nMaxEdge))
        return HostFail("--image-size takes a whole number of pixels from 16 to 65535");
    if (const std::string* quality = args.Get("--quality");
        quality && !ReadWholeNumber(*quality, 1, 100, images.m_nQuality))
        return HostFail("--quality takes a whole number from 1 to 100");
    // Declared after module, so that the project is destroyed before the module it was built on.
    CProject project(*module);
    std::string error;
    if (!project.Load(args.positional[0], error))
        return HostFail(error);
    CSitePublisher publisher(project, args.positional[1]);
    publisher.m_imageSettings = images;
    const bool done = publisher.Publish(error);
    // Printed before the result is looked at, so that a failed run shows its warnings too.
    for (const std::string& warning : publisher.m_arrWarnings)
        std::fprintf(stderr, "swhost: warning: %s\n", warning.c_str());
    if (!done)
        return HostFail(error);
    for (const std::string& page : publisher.m_arrPages)
        std::printf("%s\n", page.c_str());
    // Files that could not be written, whoever wrote them.
    const std::vector<platform::FailedWrite> failed = platform::TakeFailedWrites();
    for (const platform::FailedWrite& f : failed)
        std::fprintf(stderr, "swhost: warning: cannot write %s: %s\n", f.path.c_str(),
                     f.cause.c_str());
    // The page names are on standard output by now, yet a single missing file still ends the
    // command through HostFail.
    if (!failed.empty())
        return HostFail("published with " + std::to_string(failed.size()) + " files missing");
    return 0;
}

const HostCommandRegistration kPublish({"publish",
                                        "publish PROJECT OUTDIR   write the site's pages and files",
                                        {"--original-images"},
                                        RunPublish});
} // namespace
