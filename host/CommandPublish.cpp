// swhost publish: the project's pages as a site in a folder.
#include <cstdio>

#include "host/CProject.h"
#include "host/CSitePublisher.h"
#include "host/HostSupport.h"

namespace
{
int RunPublish(const HostArgs& args)
{
    if (args.positional.size() != 2)
        return HostFail("publish needs a project and a folder: swhost publish PROJECT OUTDIR");
    auto module = LoadModuleFor(args);
    if (!module)
        return 1;
    CProject project(*module);
    std::string error;
    if (!project.Load(args.positional[0], error))
        return HostFail(error);
    CSitePublisher publisher(project, args.positional[1]);
    const bool done = publisher.Publish(error);
    for (const std::string& warning : publisher.m_arrWarnings)
        std::fprintf(stderr, "swhost: warning: %s\n", warning.c_str());
    if (!done)
        return HostFail(error);
    for (const std::string& page : publisher.m_arrPages)
        std::printf("%s\n", page.c_str());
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
