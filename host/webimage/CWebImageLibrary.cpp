#include "host/webimage/CWebImageLibrary.h"

#include <dlfcn.h>
#include <mutex>

#include "platform/CWinApp.h"
#include "platform/FileSystem.h"

namespace
{
const SWebImageEntry* g_pEntry = nullptr;

// The object sits beside the executable, as the platform library does; the application folder
// can be moved elsewhere (for the lightbox packages), the program's own files cannot.
const SWebImageEntry* OpenLibrary(std::string& error)
{
    const std::string path = AfxGetExecutableFolder().ToUtf8() + kWebImageLibraryName;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* why = ::dlerror();
        error = "cannot load the image library " + path + (why ? std::string(": ") + why : "");
        return nullptr;
    }
    using EntryFunction = const SWebImageEntry* (*)();
    const auto entry = reinterpret_cast<EntryFunction>(::dlsym(handle, kWebImageEntryName));
    if (!entry || !entry())
    {
        error = "the image library " + path + " has no " + kWebImageEntryName;
        ::dlclose(handle);
        return nullptr;
    }
    // Kept open to the end: libvips's threads and type registrations must outlive every use.
    return entry();
}
} // namespace

bool CWebImageLibrary::Startup(std::string& error)
{
    static std::mutex lock;
    static std::string openError;
    static bool tried = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!tried)
    {
        tried = true;
        g_pEntry = OpenLibrary(openError);
    }
    if (!g_pEntry)
    {
        error = openError;
        return false;
    }
    return g_pEntry->m_pStartup(error);
}

bool CWebImageLibrary::Loaded()
{
    return g_pEntry != nullptr;
}

SWebImageResult CWebImageLibrary::Publish(const std::string& source,
                                          std::vector<SWebImageCopy>& copies,
                                          const SWebImageSettings& settings, bool decode)
{
    if (g_pEntry)
        return g_pEntry->m_pPublish(source, copies, settings, decode);
    SWebImageResult result;
    if (copies.empty())
        return result;
    // CopyFileAsIs reports a write that fails; the caller counts the copy as missing then.
    if (platform::CopyFileAsIs(CString::FromUtf8(source), CString::FromUtf8(copies[0].m_strTarget), FALSE))
    {
        result.m_outcome = EWebImageOutcome::AsIs;
        copies[0].m_bWritten = true;
    }
    return result;
}
