#pragma once

#include "platform/CString.h"

// Resource names and types are either numbers or texts, as on the original platform: a number
// travels as a pointer value below 0x10000.
#define MAKEINTRESOURCEW(i)                                                                        \
    (reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

// One resource embedded in a module at build time. Exactly one of typeId / typeName and one of
// id / name is set.
struct ResourceEntry
{
    int typeId;
    LPCWSTR typeName;
    int id;
    LPCWSTR name;
    const BYTE* data;
    std::size_t size;
};

struct ResourceTable
{
    const ResourceEntry* entries;
    std::size_t count;
};

using HRSRC = const ResourceEntry*;
using HGLOBAL = const ResourceEntry*;

// A module announces itself with its resources and an address inside its own code; the platform
// keeps a chain of registered modules, newest first, through which resources are found.
PLATFORM_API HMODULE AfxRegisterModule(const ResourceTable* resources, const void* addressInModule);
PLATFORM_API void AfxUnregisterModule(HMODULE module);

// Finds a resource of the module; names and text types match ignoring letter case.
PLATFORM_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
PLATFORM_API const void* LockResource(HGLOBAL loaded);
PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource);
PLATFORM_API BOOL FreeResource(HGLOBAL loaded);
// The registered module, newest first, that holds the resource; null when none does.
PLATFORM_API HMODULE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);

// The full path of the module's file (the shared object or the executable).
PLATFORM_API CString AfxGetModuleFileName(HMODULE module);
