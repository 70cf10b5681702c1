// swhost copyfiles: publishes one gallery's files into a folder, as the designer does after it
// has written the page.
#include <cstdio>

#include "host/HostSupport.h"

// Defined with swhost fragments, which takes the same options.
struct FragmentsGallery
{
    std::unique_ptr<CExtensionModule> module;
    CExtensionModule::ObjectPtr object{nullptr, {nullptr}};
};
CString FragmentsFolder(const std::string& utf8);
std::unique_ptr<FragmentsGallery> PrepareFragmentsGallery(const HostArgs& args);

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

const HostCommandRegistration kCopyFiles(
    {"copyfiles",
     "copyfiles [--module PATH] [--record FILE] [--root DIR] [--shared TEXT] [--map EXT|SUB]...\n"
     "         [--app-folder DIR] [--site FILE] FOLDER\n"
     "         publish one gallery's images, script and lightbox files into FOLDER",
     {},
     RunCopyFiles});
} // namespace
