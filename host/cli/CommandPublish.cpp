// swhost publish: the project's pages as a site in a folder.
#include <cstdio>

#include "host/cli/CCommandProject.h"
#include "host/project/HostSupport.h"
#include "host/site/CSitePublisher.h"
#include "platform/ReplacingFile.h"

namespace
{
// Reads the image options, opens the project and hands both to a CSitePublisher, which writes the
// site and collects page names, warnings and missing files for this command to report. Page names
// go to standard output and warnings to standard error, so a script can read the list of pages by
// itself.
int RunPublish(const HostArgs& args)
{
    if (args.positional.size() != 2)
        return HostUsage(args, "publish needs a project and a folder");
    SWebImageSettings images;
    images.m_bOriginals = args.Has("--original-images");
    // Without the option the default in SWebImageSettings stays; a text that is no whole number in
    // the range ends the command before the project is opened.
    if (const std::string* size = args.Get("--image-size");
        size && !ReadWholeNumberOption(*size, 16, 65535, images.m_nMaxEdge))
        return HostUsage(args, "--image-size takes a whole number of pixels from 16 to 65535");
    if (const std::string* quality = args.Get("--quality");
        quality && !ReadWholeNumberOption(*quality, 1, 100, images.m_nQuality))
        return HostUsage(args, "--quality takes a whole number from 1 to 100");
    CCommandProject opened;
    if (!opened.Open(args, args.positional[0]))
        return 1;
    CSitePublisher publisher(opened.Project(), args.positional[1]);
    // Set before Publish runs, since that call does the work with these settings.
    publisher.m_imageSettings = images;
    std::string error;
    const bool done = publisher.Publish(error);
    // Printed before done is looked at, so the warnings show even when publishing failed.
    for (const std::string& warning : publisher.m_arrWarnings)
        std::fprintf(stderr, "swhost: warning: %s\n", warning.c_str());
    if (!done)
        return HostFail(error);
    for (const std::string& page : publisher.m_arrPages)
        std::printf("%s\n", page.c_str());
    // Missing files do not stop the page list from being printed, but the command still ends as
    // failed.
    if (!publisher.m_setMissingFiles.empty())
        return HostFail(MissingFilesMessage(publisher.m_setMissingFiles.size()));
    return 0;
}

const HostCommandRegistration kPublish(
    {"publish",
     "publish PROJECT OUTDIR [--module PATH] [--image-size N] [--quality Q] [--original-images]\n"
     "         write the site's pages and files",
     {"--original-images"},
     {"--module", "--image-size", "--quality"},
     RunPublish});
} // namespace
