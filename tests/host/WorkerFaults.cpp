// Faults put into swhost through LD_PRELOAD, for the tests of its worker pool and crash report:
//   SWHOST_FAULT_THREADS=N   the C++ library's threads after the first N cannot be made (EAGAIN,
//                            as at a process's limit of threads or address space);
//   SWHOST_FAULT_WORKER=WHAT the first picture that a worker thread (not the main one) opens
//                            overflows its stack (overflow), aborts (abort) or meets a breakpoint
//                            trap as GLib's g_error does (trap); with out-of-memory,
//                            the first look a worker takes at a copy it wrote throws
//                            std::bad_alloc, outside the image library, which handles its own lack
//                            of memory per picture. The main thread waits at its first picture
//                            until the fault has struck, so that a worker always meets it.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
std::atomic<int> g_threads{0};
std::atomic<bool> g_struck{false};
volatile int g_depth = 1;

const char* Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Deep enough to pass any stack: each call holds a page that the compiler cannot drop.
__attribute__((noinline)) int Overflow(int depth)
{
    volatile char page[4096];
    page[0] = char(depth);
    return g_depth > 0 ? Overflow(depth + 1) + page[0] : 0;
}

bool OnWorker()
{
    return ::syscall(SYS_gettid) != ::getpid();
}

// Whether this call is the one that meets the fault named: the first of its kind on a worker.
bool Strikes(const char* fault)
{
    const char* what = Setting("SWHOST_FAULT_WORKER");
    return what && std::strcmp(what, fault) == 0 && OnWorker() && !g_struck.exchange(true);
}
} // namespace

extern "C" __attribute__((visibility("default"))) int
pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
               void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    // Only the C++ library's threads (swhost's workers), not libvips's or the toolkit's.
    Dl_info where{};
    if (const char* allowed = Setting("SWHOST_FAULT_THREADS");
        allowed && ::dladdr(reinterpret_cast<void*>(start), &where) && where.dli_fname &&
        std::strstr(where.dli_fname, "libstdc++") && g_threads++ >= std::atoi(allowed))
        return EAGAIN;
    return create(thread, attributes, start, argument);
}

// The first call the image library makes for each picture; libvips is opened with it, out of the
// global scope, so its own function is found through its handle.
extern "C" __attribute__((visibility("default"))) void* vips_source_new_from_file(const char* file)
{
    using Open = void* (*)(const char*);
    static const auto open = reinterpret_cast<Open>(
        ::dlsym(::dlopen("libvips.so.42", RTLD_LAZY | RTLD_NOLOAD), "vips_source_new_from_file"));
    if (Strikes("overflow"))
        Overflow(0);
    if (Strikes("abort"))
        std::abort();
    if (Strikes("trap"))
        std::raise(SIGTRAP);
    if (Setting("SWHOST_FAULT_WORKER") && !OnWorker())
        for (int i = 0; i < 2000 && !g_struck; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return open(file);
}

#ifndef __SANITIZE_ADDRESS__
// Replaces the library's operator new for the whole process, and fails the first allocation
// that swhost's own code makes on a worker. Not under the address checker, whose allocator tells
// each kind of allocation from the others and cannot be replaced in part.
__attribute__((visibility("default"))) void* operator new(std::size_t size)
{
    static const bool armed = Setting("SWHOST_FAULT_WORKER") != nullptr;
    Dl_info caller{};
    if (armed && !g_struck && OnWorker() && ::dladdr(__builtin_return_address(0), &caller) &&
        caller.dli_fname && std::strstr(caller.dli_fname, "/swhost") && Strikes("out-of-memory"))
        throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// Its counterparts, so that what it hands out goes back to the same allocator (the address
// checker tells the two apart).
__attribute__((visibility("default"))) void operator delete(void* block) noexcept
{
    std::free(block);
}

__attribute__((visibility("default"))) void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
#endif
