#pragma once

#include <string>

#include "host/CWebImageEncoder.h"

// The image library (libvips and the hundred shared libraries it stands on) lives in a shared
// object of its own beside swhost, opened on the first publish that encodes: loading it with
// every command would cost each of them several times what the command itself does.
// The calls mirror CWebImageEncoder's and reach it through the one function the object exports.
class CWebImageLibrary
{
public:
    // Opens the library and starts it, once per process; false (with error) when it cannot.
    static bool Startup(std::string& error);
    // Valid only after Startup has returned true.
    static CWebImage Encode(const std::string& path, const SWebImageSettings& settings);
};

// What the shared object exports, under the name kWebImageEntryName.
struct SWebImageEntry
{
    bool (*m_pStartup)(std::string& error);
    CWebImage (*m_pEncode)(const std::string& path, const SWebImageSettings& settings);
};
inline constexpr const char* kWebImageEntryName = "SwWebImageEntry";
inline constexpr const char* kWebImageLibraryName = "libswwebimage.so";
