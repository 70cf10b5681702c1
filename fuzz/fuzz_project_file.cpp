// The host's project reader on arbitrary bytes: header, galleries with their settings records
// and host data, site structure and folder map. Any input ends as a loaded project or a
// message, never as a crash, a hang or a huge allocation; a loaded project stores and loads
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "core/CSitewrightExtension.h"
#include "host/project/CExtensionModule.h"
#include "host/project/CProject.h"

namespace
{
const CExtensionModule& Module()
{
    static const auto module = CExtensionModule::FromExports(
        "rowquilt (linked in)", GetDescription, GetToolbarText, GetToolbarBitmap,
        CreateExtensionObject, DeleteExtensionObject);
    return *module;
}

void Check(const std::vector<BYTE>& bytes)
{
    CProject project(Module());
    std::string why;
    if (!project.Parse(bytes, why))
    {
        if (why.empty())
            __builtin_trap();
        return;
    }
    std::vector<CProjectPage> pages;
    std::string error;
    project.GetPages(pages, error);
    const std::vector<BYTE> first = project.ToBytes();
    CProject again(Module());
    if (!again.Parse(first, why) || again.ToBytes() != first)
        __builtin_trap();
}
} // namespace

// The same bytes through the file reader, from a file in memory: it must decide as the reader
// of bytes does, having read no more than the header when it refuses.
void CheckFile(const std::vector<BYTE>& bytes)
{
    static const int fd = ::memfd_create("project", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        __builtin_trap();
    ::lseek(fd, 0, SEEK_SET);
    CProject fromFile(Module()), fromBytes(Module());
    std::string error, why;
    if (fromFile.Load("/proc/self/fd/" + std::to_string(fd), error) != fromBytes.Parse(bytes, why))
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    // As it comes: the signature, format, length and checksum checks.
    Check(bytes);
    CheckFile(bytes);
    // Sealed again with its own length and checksum, so that what lies behind the seal is
    // reached too.
    if (bytes.size() >= 24)
    {
        const ULONGLONG length = bytes.size();
        for (int i = 0; i < 8; ++i)
            bytes[12 + std::size_t(i)] = BYTE(length >> (8 * i));
        const UINT crc = ProjectChecksum(bytes.data(), bytes.size() - 4);
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + std::size_t(i)] = BYTE(crc >> (8 * i));
        Check(bytes);
    }
    return 0;
}
