// Loaded into swhost (LD_PRELOAD) to end it as a kill would at the moment a finished file is put
// in place: SWHOST_KILL_AT_RENAME=N sends SIGKILL at the process's Nth rename.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>

namespace
{
void KillAtTheChosenRename()
{
    static std::atomic<int> renames{0};
    static const int at = []
    {
        const char* value = std::getenv("SWHOST_KILL_AT_RENAME");
        return value ? std::atoi(value) : 0;
    }();
    if (at > 0 && ++renames == at)
        std::raise(SIGKILL);
}
} // namespace

extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to)
{
    KillAtTheChosenRename();
    static const auto next =
        reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}

extern "C" __attribute__((visibility("default"))) int renameat(int fromFolder, const char* from,
                                                               int toFolder, const char* to)
{
    KillAtTheChosenRename();
    static const auto next = reinterpret_cast<int (*)(int, const char*, int, const char*)>(
        ::dlsym(RTLD_NEXT, "renameat"));
    return next(fromFolder, from, toFolder, to);
}
