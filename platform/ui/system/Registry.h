#pragma once

// The per-user registry: keys below HKEY_CURRENT_USER of the form
// "Software\<application key>\<profile>\<group>" live in the application's per-user settings file
// ($XDG_CONFIG_HOME/<application key>/<profile>.ini), the rest of the path being the group and
// value names staying as they are. Only text values (REG_SZ) are kept.
#include "platform/CString.h"
#include "platform/ui/UiTypes.h"

struct PlatformRegKey;
using HKEY = PlatformRegKey*;
using REGSAM = DWORD;
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_BADKEY = 1010;
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

PLATFORM_API LONG RegCreateKeyExW(HKEY parent, LPCWSTR subKey, DWORD reserved, LPWSTR className,
                                  DWORD options, REGSAM access, void* security, HKEY* result,
                                  DWORD* disposition);
// size is in bytes, in and out; a text comes with its terminating NUL.
PLATFORM_API LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                                   DWORD* size);
PLATFORM_API LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                                 const BYTE* data, DWORD size);
PLATFORM_API LONG RegCloseKey(HKEY key);
