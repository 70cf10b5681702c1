// libvips's vector paths run code that liborc compiles at run time: orc_program_compile takes a
// piece of liborc's code memory, orc_program_free gives it back. liborc up to 0.4.33 keeps that
// memory in a list it changes outside its own lock, in both calls (it holds the lock only to find
// a free piece, then splits and marks it after letting go; the free merges neighbours without
// it), so with several workers scaling at once the list broke and a publish crashed now and then.
// From 0.4.34 on liborc does both under its lock, which is not recursive: holding it around them
// hangs the first call. So swhost runs both calls under a lock of its own, and only for a liborc
// older than 0.4.34: the version that counts is the one loaded at run time, whatever swhost was
// built against, and liborc's own lock is never taken here.
//
// Both definitions are the program's own and exported from it. The program comes first in every
// lookup, before a liborc already in the global scope (LD_PRELOAD) as much as before the one the
// image library brings in, so libvips binds to them either way.
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <tuple>

namespace
{
using CompileFunction = int (*)(void*);
using FreeFunction = void (*)(void*);

struct SOrcCode
{
    CompileFunction m_pCompile = nullptr;
    FreeFunction m_pFree = nullptr;
    // Whether the two calls must be made one at a time.
    bool m_bSerialise = false;
};

// A liborc without orc_version_string is older than 0.4.25; one whose version does not read as
// three numbers is made one call at a time too, which is safe with any liborc.
bool KeepsItsCodeMemoryUnderItsLock(const char* (*versionOf)())
{
    const char* version = versionOf ? versionOf() : nullptr;
    int major = 0, minor = 0, micro = 0;
    if (!version || std::sscanf(version, "%d.%d.%d", &major, &minor, &micro) != 3)
        return false;
    return std::tie(major, minor, micro) >= std::make_tuple(0, 4, 34);
}

const SOrcCode& OrcCode()
{
    static const SOrcCode code = []
    {
        SOrcCode found;
        // The liborc that is loaded, by its soname, whichever object brought it in: only a loaded
        // liborc hands out programs. The reference is kept, as libvips keeps liborc to the end.
        void* handle = ::dlopen("liborc-0.4.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            return found;
        found.m_pCompile =
            reinterpret_cast<CompileFunction>(::dlsym(handle, "orc_program_compile"));
        found.m_pFree = reinterpret_cast<FreeFunction>(::dlsym(handle, "orc_program_free"));
        using VersionFunction = const char* (*)();
        found.m_bSerialise = !KeepsItsCodeMemoryUnderItsLock(
            reinterpret_cast<VersionFunction>(::dlsym(handle, "orc_version_string")));
        return found;
    }();
    return code;
}

std::mutex g_codeMemory;

template <typename Call> auto InTurn(Call call)
{
    if (!OrcCode().m_bSerialise)
        return call();
    std::lock_guard<std::mutex> guard(g_codeMemory);
    return call();
}
} // namespace

// liborc's OrcCompileResult; a liborc that cannot be found (never the case once libvips has a
// program) gives its "unknown compile" failure, after which libvips runs the plain C path.
extern "C" __attribute__((visibility("default"))) int orc_program_compile(void* program)
{
    constexpr int kUnknownCompile = 0x100;
    if (!OrcCode().m_pCompile)
        return kUnknownCompile;
    return InTurn([&] { return OrcCode().m_pCompile(program); });
}

extern "C" __attribute__((visibility("default"))) void orc_program_free(void* program)
{
    if (OrcCode().m_pFree)
        InTurn([&] { OrcCode().m_pFree(program); });
}
