#pragma once

#include <memory>
#include <string>

#include "core/CSitewrightExtension.h"

// One extension module loaded into the host: the shared object and its five exports.
class CExtensionModule
{
public:
    using GetTextFn = int (*)(WCHAR*, unsigned int);
    using GetBitmapFn = HBITMAP (*)();
    using CreateFn = CSitewrightExtension* (*)();
    using DeleteFn = void (*)(CSitewrightExtension*);

    // Loads the module; on failure returns null and sets error to a message naming the file.
    static std::unique_ptr<CExtensionModule> Load(const std::string& path, std::string& error);
    // A module whose exports are already linked into this program, as in a fuzzer: nothing is
    // loaded or unloaded.
    static std::unique_ptr<CExtensionModule>
    FromExports(const std::string& name, GetTextFn getDescription, GetTextFn getToolbarText,
                GetBitmapFn getToolbarBitmap, CreateFn create, DeleteFn destroy);
    ~CExtensionModule();

    CString GetDescription() const;
    CString GetToolbarText() const;
    HBITMAP GetToolbarBitmap() const { return m_getToolbarBitmap(); }
    const std::string& GetPath() const { return m_path; }

    struct ObjectDeleter
    {
        DeleteFn fn;
        void operator()(CSitewrightExtension* object) const { fn(object); }
    };
    using ObjectPtr = std::unique_ptr<CSitewrightExtension, ObjectDeleter>;
    ObjectPtr CreateObject() const;

private:
    CExtensionModule() = default;
    void* m_handle = nullptr;
    std::string m_path;
    GetTextFn m_getDescription = nullptr;
    GetTextFn m_getToolbarText = nullptr;
    GetBitmapFn m_getToolbarBitmap = nullptr;
    CreateFn m_create = nullptr;
    DeleteFn m_delete = nullptr;
};
