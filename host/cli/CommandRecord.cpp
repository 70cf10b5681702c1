// swhost record: one gallery's settings record, loaded, stored or printed.
#include <cstdio>

#include "host/cli/CCommandProject.h"
#include "host/project/CSettingsRecord.h"
#include "host/project/HostSupport.h"

namespace
{
// Runs load, store and print in that order on one object. With no options at all it only checks
// that the object opens, and returns 0.
int RunRecord(const HostArgs& args)
{
    if (!args.positional.empty())
        return HostUsage(args, "record takes its files as options, not " + args.positional.front());
    CCommandObject opened;
    if (!opened.Open(args))
        return 1;
    CSitewrightExtension& object = opened.Object();
    std::string error;
    if (const std::string* load = args.Get("--load"))
    {
        std::vector<BYTE> bytes;
        // The short circuit hands LoadRecord only a file that was read whole; either failure
        // leaves its reason in error.
        if (!ReadWholeFile(*load, bytes, error) || !LoadRecord(object, bytes, *load, error))
            return HostFail(error);
    }
    // Taken after any --load, so --store and --print both give what the object itself now holds,
    // not the bytes of the file it was loaded from.
    const std::vector<BYTE> stored = StoreRecord(object);
    if (const std::string* store = args.Get("--store"))
        if (!WriteFileAtomically(*store, stored, error))
            return HostFail(error);
    if (args.Has("--print"))
        std::printf("%s\n", CSettingsRecord::FromBytes(stored).ToJson().c_str());
    return 0;
}

const HostCommandRegistration
    kRecord({"record",
             "record [--module PATH] [--load FILE] [--store FILE] [--print]\n"
             "         load, store or print one gallery's settings record",
             {"--print"},
             {"--module", "--load", "--store"},
             RunRecord});
} // namespace
