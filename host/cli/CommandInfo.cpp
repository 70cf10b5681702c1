// swhost info: what the module tells the designer's toolbox about itself.
#include <cstdio>

#include "host/cli/CCommandProject.h"
#include "host/project/HostSupport.h"

namespace
{
// Prints what the module says of itself, such as its path and texts, and then the version and
// minimum size, which are asked of an object; that is why a CCommandObject is opened here and not
// the module alone.
int RunInfo(const HostArgs& args)
{
    if (!args.positional.empty())
        return HostUsage(args, "info takes no file: " + args.positional.front());
    CCommandObject opened;
    if (!opened.Open(args))
        return 1;
    CExtensionModule& module = opened.Module();
    CSitewrightExtension& object = opened.Object();
    int cx = 0, cy = 0;
    object.GetMinimumSize(cx, cy);
    BITMAP bm;
    HBITMAP bitmap = module.GetToolbarBitmap();
    // A zero result means bm was not filled, so its fields are read below only when haveBitmap is
    // true.
    const bool haveBitmap = GetBitmapInfo(bitmap, &bm) != 0;
    // The sizes are already in bm, so the handle can go before the printing starts.
    DeleteObject(bitmap);
    std::printf("module:       %s\n", module.GetPath().c_str());
    std::printf("description:  %s\n", module.GetDescription().ToUtf8().c_str());
    std::printf("toolbar text: %s\n", module.GetToolbarText().ToUtf8().c_str());
    std::printf("version:      %d\n", object.GetVersion());
    std::printf("minimum size: %d x %d\n", cx, cy);
    if (haveBitmap)
        std::printf("bitmap:       %d x %d, %d bits per pixel\n", int(bm.bmWidth), int(bm.bmHeight),
                    int(bm.bmBitsPixel));
    else
        std::printf("bitmap:       none\n");
    return 0;
}

const HostCommandRegistration
    kInfo({"info", "info [--module PATH]   describe the module", {}, {"--module"}, RunInfo});
} // namespace
