/*
 * Finds and loads the extension module, reads and replaces whole files, and turns an object's
 * settings into bytes and back. LoadModuleFor prints its own failure, while the file and record
 * functions leave the text in error for the caller to print. StoreRecord and LoadRecord both run
 * the object's Serialize; the direction of the archive decides whether the object is written or
 * filled.
 */
#include "host/HostSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/CWinApp.h"

std::string ModulePathFor(const HostArgs& args)
{
    if (const std::string* module = args.Get("--module"))
        return *module;
    const std::string folder = (AfxGetExecutableFolder() + u"extensions/").ToUtf8();
    const std::string preferred = folder + "rowquilt.swx64";
    std::error_code ec;
    if (std::filesystem::exists(preferred, ec))
        return preferred;
    // Any other extension module installed there, the first by name.
    std::vector<std::string> found;
    // With ec a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".swx64")
            found.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes the choice the same on each run.
    std::sort(found.begin(), found.end());
    return found.empty() ? preferred : found.front();
}

std::unique_ptr<CExtensionModule> LoadModuleFor(const HostArgs& args)
{
    std::string error;
    auto module = CExtensionModule::Load(ModulePathFor(args), error);
    if (!module)
        HostFail(error);
    return module;
}

bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // Replaces whatever bytes held; an empty file gives an empty vector and counts as success.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<BYTE>& bytes,
                         std::string& error)
{
    const std::string tmp = path + ".tmp";
    CFile file;
    CFileException fe(0, 0, CString());
    if (!file.Open(CString::FromUtf8(tmp), CFile::modeCreate | CFile::modeWrite, &fe))
    {
        error = "cannot write " + path + ": " + fe.GetErrorMessage().ToUtf8();
        return false;
    }
    try
    {
        std::size_t done = 0;
        while (done < bytes.size())
        {
            // Write takes its count as a UINT, so larger data goes in pieces of at most 1 GiB: 2.5
            // GiB takes three writes.
            const std::size_t n = std::min<std::size_t>(bytes.size() - done, 1u << 30);
            file.Write(bytes.data() + done, UINT(n));
            done += n;
        }
        // Flush and Close stay inside the try, so that a failure in either leaves the old file in
        // place.
        file.Flush();
        file.Close();
    }
    catch (const CException& e)
    {
        std::remove(tmp.c_str());
        error = "cannot write " + path + ": " + e.GetErrorMessage().ToUtf8();
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
    {
        // The message is built before the remove, which could change errno.
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::vector<BYTE> StoreRecord(CSitewrightExtension& object)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    // Closed before Data is read, or bytes still held by the archive could be missing.
    ar.Close();
    return file.Data();
}

bool LoadRecord(CSitewrightExtension& object, const std::vector<BYTE>& bytes,
                const std::string& name, std::string& error)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    try
    {
        object.Serialize(ar);
        return true;
    }
    catch (const CException& e)
    {
        // Serialize may have set some fields before it threw, so the object should not be stored
        // after a failure.
        error = "cannot load settings record " + name + ": " + e.GetErrorMessage().ToUtf8() +
                " (at byte offset " + std::to_string(ar.GetPosition()) + ")";
        return false;
    }
}
