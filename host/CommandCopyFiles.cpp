// swhost copyfiles: publishes one gallery's files into a folder, as the designer does after it
// has written the page.
#include <cstdio>

#include "host/FragmentsGallery.h"
#include "host/HostSupport.h"

namespace
{
int RunCopyFiles(const HostArgs& args)
{
    if (args.positional.size() != 1)
        return HostFail("copyfiles needs exactly one FOLDER");
    auto gallery = PrepareFragmentsGallery(args);
    if (!gallery)
        return 1;
    const int result = gallery->object->CopyFiles(FragmentsFolder(args.positional.front()), u"");
    std::printf("{\"result\":%d}\n", result);
    return 0;
}

// The same options as fragments takes, since both commands build their gallery from them through
// PrepareFragmentsGallery.
const HostCommandRegistration kCopyFiles(
    {"copyfiles",
     "copyfiles [--module PATH] [--record FILE] [--root DIR] [--shared TEXT] [--map EXT|SUB]...\n"
     "         [--app-folder DIR] [--site FILE] FOLDER\n"
     "         publish one gallery's images, script and lightbox files into FOLDER",
     {},
     {"--module", "--record", "--root", "--shared", "--map", "--app-folder", "--site"},
     RunCopyFiles});
} // namespace
