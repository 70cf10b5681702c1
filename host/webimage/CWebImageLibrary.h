#pragma once

#include <string>
#include <vector>

#include "host/webimage/CWebImageEncoder.h"

// The image library (libvips and the hundred shared libraries it stands on) lives in a shared
// object of its own beside swhost, opened on the first publish that encodes: loading it with
// every command would cost each of them several times what the command itself does.
// The calls mirror CWebImageEncoder's and reach it through the one function the object exports.
class CWebImageLibrary
{
public:
    // Opens the library and starts it, once per process; false (with error) when it cannot.
    static bool Startup(std::string& error);
    // True once the shared object is open, even when its image library did not start: it can
    // still strip the metadata of what it cannot scale.
    static bool Loaded();
    // CWebImageEncoder::Publish through the shared object. Without it the source is copied to
    // the first copy's target as it is, and no other copy is made.
    static SWebImageResult Publish(const std::string& source, std::vector<SWebImageCopy>& copies,
                                   const SWebImageSettings& settings, bool decode);
};

// What the shared object exports, under the name kWebImageEntryName.
struct SWebImageEntry
{
    bool (*m_pStartup)(std::string& error);
    SWebImageResult (*m_pPublish)(const std::string& source, std::vector<SWebImageCopy>& copies,
                                  const SWebImageSettings& settings, bool decode);
};
inline constexpr const char* kWebImageEntryName = "SwWebImageEntry";
inline constexpr const char* kWebImageLibraryName = "libswwebimage.so";
