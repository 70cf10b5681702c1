/*
 * Wraps the entry points of an extension module behind one class. They are either looked up by
 * name in a shared library or handed in as function pointers, and the text and object calls then
 * work the same way for both. Objects carry the module's own delete function, so they must be
 * destroyed before a library module is.
 */
#include "host/project/CExtensionModule.h"

#include <dlfcn.h>
#include <vector>

namespace
{
CString CallTextExport(CExtensionModule::GetTextFn fn)
{
    // Starts zero-filled, so an export that writes nothing yields an empty text. The size grows
    // 256, 1024, 4096 and so on up to 1048576, where retrying stops and whatever was written is
    // returned. The unsigned cast makes a negative result count as too long.
    std::vector<WCHAR> buffer(256);
    // A result equal to the buffer size means the text was cut: try again with more room.
    while (unsigned(fn(buffer.data(), unsigned(buffer.size()))) >= buffer.size() &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 4);
    return CString(buffer.data());
}
} // namespace

std::unique_ptr<CExtensionModule> CExtensionModule::Load(const std::string& path,
                                                         std::string& error)
{
    // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_LOCAL keeps
    // the module's symbols from serving libraries loaded afterwards.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* why = ::dlerror();
        error = "cannot load extension module " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    // Takes over the handle at once, so the return for a missing export closes the library through
    // the destructor.
    std::unique_ptr<CExtensionModule> module(new CExtensionModule);
    module->m_handle = handle;
    module->m_path = path;
    struct Export
    {
        const char* name;
        void** slot;
    } exports[] = {
        {"GetDescription", reinterpret_cast<void**>(&module->m_getDescription)},
        {"GetToolbarText", reinterpret_cast<void**>(&module->m_getToolbarText)},
        {"GetToolbarBitmap", reinterpret_cast<void**>(&module->m_getToolbarBitmap)},
        {"CreateExtensionObject", reinterpret_cast<void**>(&module->m_create)},
        {"DeleteExtensionObject", reinterpret_cast<void**>(&module->m_delete)},
    };
    for (const Export& e : exports)
    {
        *e.slot = ::dlsym(handle, e.name);
        if (!*e.slot)
        {
            error = "extension module " + path + " does not export " + e.name;
            return nullptr;
        }
    }
    return module;
}

// Sets no library handle, so the destructor has nothing to close; the name takes the place of the
// path.
std::unique_ptr<CExtensionModule> CExtensionModule::FromExports(const std::string& name,
                                                                GetTextFn getDescription,
                                                                GetTextFn getToolbarText,
                                                                GetBitmapFn getToolbarBitmap,
                                                                CreateFn create, DeleteFn destroy)
{
    std::unique_ptr<CExtensionModule> module(new CExtensionModule);
    module->m_path = name;
    module->m_getDescription = getDescription;
    module->m_getToolbarText = getToolbarText;
    module->m_getToolbarBitmap = getToolbarBitmap;
    module->m_create = create;
    module->m_delete = destroy;
    return module;
}

CExtensionModule::~CExtensionModule()
{
    if (m_handle)
        ::dlclose(m_handle);
}

CString CExtensionModule::GetDescription() const
{
    return CallTextExport(m_getDescription);
}

CString CExtensionModule::GetToolbarText() const
{
    return CallTextExport(m_getToolbarText);
}

CExtensionModule::ObjectPtr CExtensionModule::CreateObject() const
{
    // Pairing the object with m_delete lets the module that allocated it also free it. A null from
    // m_create gives an empty pointer, which the caller must test.
    return ObjectPtr(m_create(), ObjectDeleter{m_delete});
}
