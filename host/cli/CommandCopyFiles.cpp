// swhost copyfiles: publishes one gallery's files into a folder, as the designer does after it
// has written the page.
#include <cstdio>

#include "host/cli/FragmentsGallery.h"
#include "host/project/HostSupport.h"
#include "host/site/CSitePublisher.h"
#include "platform/ReplacingFile.h"

namespace
{
int RunCopyFiles(const HostArgs& args)
{
    if (args.positional.size() != 1)
        return HostUsage(args, "copyfiles needs exactly one FOLDER");
    auto gallery = PrepareFragmentsGallery(args);
    if (!gallery)
        return 1;
    platform::TakeFailedWrites();
    // As publish does: nothing is written through a link planted at a folder below FOLDER.
    const CString folder = FragmentsFolder(args.positional.front());
    platform::SetConfinedFolder(folder.ToUtf8());
    const int result = gallery->object->CopyFiles(folder, u"");
    platform::SetConfinedFolder({});
    std::vector<std::string> warnings;
    std::set<std::string> missing;
    TakeFailedWriteWarnings(warnings, missing);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "swhost: warning: %s\n", warning.c_str());
    std::printf("{\"result\":%d}\n", result);
    if (!missing.empty())
        return HostFail(MissingFilesMessage(missing.size()));
    return 0;
}

const HostCommandRegistration kCopyFiles(
    {"copyfiles",
     "copyfiles [--module PATH] [--record FILE] [--root DIR] [--shared TEXT] [--map EXT|SUB]...\n"
     "         [--app-folder DIR] [--site FILE] FOLDER\n"
     "         publish one gallery's images, script and lightbox files into FOLDER",
     {},
     {"--module", "--record", "--root", "--shared", "--map", "--app-folder", "--site"},
     RunCopyFiles,
     {"--map"}});
} // namespace
