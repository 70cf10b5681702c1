/*
 * Registered modules sit in one mutex-guarded chain, and a lookup scans a module's table from the
 * start, so the first match wins. The handle found is the address of the table entry itself;
 * loading and locking pass it along until its data pointer comes out, and nothing is copied. A
 * handle is thus valid only while the registered table exists.
 */
#include "platform/Resources.h"

#include <algorithm>
#include <dlfcn.h>
#include <mutex>
#include <vector>

struct PlatformModule
{
    const ResourceTable* resources;
    const void* address;
};

namespace
{
std::mutex& ChainLock()
{
    static std::mutex m;
    return m;
}

std::vector<PlatformModule*>& Chain()
{
    static std::vector<PlatformModule*> chain;
    return chain;
}

bool Same(int id, LPCWSTR name, LPCWSTR wanted)
{
    // Tested first because a number such as 5 arrives as the pointer value 5 and must not be read
    // as text.
    if (IS_INTRESOURCE(wanted))
        return !name && id == int(reinterpret_cast<std::uintptr_t>(wanted));
    return name && platform::EqualsNoCase(name, wanted);
}
} // namespace

HMODULE AfxRegisterModule(const ResourceTable* resources, const void* addressInModule)
{
    auto* module = new PlatformModule{resources, addressInModule};
    std::lock_guard lock(ChainLock());
    // At the front, a later module's resource hides an earlier module's match in
    // AfxFindResourceHandle.
    Chain().insert(Chain().begin(), module);
    return module;
}

void AfxUnregisterModule(HMODULE module)
{
    if (!module)
        return;
    {
        std::lock_guard lock(ChainLock());
        auto& chain = Chain();
        chain.erase(std::remove(chain.begin(), chain.end(), module), chain.end());
    }
    // Freed only after leaving the chain, so a search under the lock cannot meet a deleted module.
    delete module;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    if (!module || !module->resources || !name || !type)
        return nullptr;
    const ResourceTable& table = *module->resources;
    for (std::size_t i = 0; i < table.count; ++i)
    {
        const ResourceEntry& e = table.entries[i];
        if (Same(e.typeId, e.typeName, type) && Same(e.id, e.name, name))
            return &e;
    }
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    return resource;
}

const void* LockResource(HGLOBAL loaded)
{
    return loaded ? loaded->data : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? DWORD(resource->size) : 0;
}

BOOL FreeResource(HGLOBAL)
{
    // LoadResource allocates nothing, so there is nothing to release.
    return FALSE;
}

HMODULE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type)
{
    // FindResourceW takes no lock, so calling it with this non-recursive mutex held cannot
    // deadlock.
    std::lock_guard lock(ChainLock());
    for (PlatformModule* m : Chain())
        if (FindResourceW(m, name, type))
            return m;
    return nullptr;
}

CString AfxGetModuleFileName(HMODULE module)
{
    Dl_info info{};
    if (module && module->address && ::dladdr(module->address, &info) && info.dli_fname)
        return CString::FromUtf8(info.dli_fname);
    return CString();
}
