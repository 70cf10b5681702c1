#pragma once

#include "platform/ui/system/Registry.h"

// An open registry key, closed when the object goes.
class CRegKeyEx
{
public:
    CRegKeyEx() = default;
    CRegKeyEx(const CRegKeyEx&) = delete;
    CRegKeyEx& operator=(const CRegKeyEx&) = delete;
    virtual ~CRegKeyEx();

    LONG Create(HKEY parent, LPCWSTR subKey, LPWSTR className = nullptr,
                DWORD options = REG_OPTION_NON_VOLATILE, REGSAM access = KEY_ALL_ACCESS,
                void* security = nullptr, DWORD* disposition = nullptr);
    // size: the buffer's size in bytes, in and out.
    LONG QueryValue(LPWSTR buffer, LPCWSTR name, DWORD* size);
    LONG SetValue(LPCWSTR text, LPCWSTR name);
    LONG Close();

    HKEY m_hKey = nullptr;
};
