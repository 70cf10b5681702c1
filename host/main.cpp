// swhost: the reference host. It loads an extension module and drives it as the designer does.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/CExtensionModule.h"
#include "host/CSettingsRecord.h"
#include "host/Json.h"
#include "platform/CWinApp.h"

namespace
{
const char kUsage[] =
    "usage: swhost <command> [options]\n"
    "  info   [--module PATH]   describe the module\n"
    "  record [--module PATH] [--load FILE] [--store FILE] [--print]\n"
    "         load, store or print one gallery's settings record\n";

struct Args
{
    std::string command;
    std::string module;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> positional;

    const std::string* Get(const std::string& name) const
    {
        for (const auto& [k, v] : options)
            if (k == name)
                return &v;
        return nullptr;
    }
    bool Has(const std::string& name) const { return Get(name) != nullptr; }
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "swhost: %s\n", message.c_str());
    return 1;
}

std::string DefaultModulePath()
{
    return (AfxGetExecutableFolder() + u"extensions/rowquilt.swx64").ToUtf8();
}

bool ReadFile(const std::string& path, std::vector<BYTE>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes, std::string& error)
{
    CFile file;
    CFileException fe(0, 0, CString());
    const CString tmp = CString::FromUtf8(path + ".tmp");
    if (!file.Open(tmp, CFile::modeCreate | CFile::modeWrite, &fe))
    {
        error = fe.GetErrorMessage().ToUtf8();
        return false;
    }
    try
    {
        file.Write(bytes.data(), UINT(bytes.size()));
        file.Flush();
        file.Close();
    }
    catch (const CException& e)
    {
        std::remove(tmp.ToUtf8().c_str());
        error = e.GetErrorMessage().ToUtf8();
        return false;
    }
    if (std::rename(tmp.ToUtf8().c_str(), path.c_str()) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(tmp.ToUtf8().c_str());
        return false;
    }
    return true;
}

std::vector<BYTE> StoreRecord(CSitewrightExtension& object)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    return file.Data();
}

// Loads a raw record into the object; on failure says why and where.
bool LoadRecord(CSitewrightExtension& object, const std::vector<BYTE>& bytes, const std::string& name,
                std::string& error)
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
        error = "cannot load settings record " + name + ": " + e.GetErrorMessage().ToUtf8() +
                " (at byte offset " + std::to_string(ar.GetPosition()) + ")";
        return false;
    }
}

int CommandInfo(const CExtensionModule& module)
{
    auto object = module.CreateObject();
    if (!object)
        return Fail("the module could not create an extension object");
    int cx = 0, cy = 0;
    object->GetMinimumSize(cx, cy);
    BITMAP bm;
    HBITMAP bitmap = module.GetToolbarBitmap();
    const bool haveBitmap = GetBitmapInfo(bitmap, &bm) != 0;
    DeleteObject(bitmap);
    std::printf("module:       %s\n", module.GetPath().c_str());
    std::printf("description:  %s\n", module.GetDescription().ToUtf8().c_str());
    std::printf("toolbar text: %s\n", module.GetToolbarText().ToUtf8().c_str());
    std::printf("version:      %d\n", object->GetVersion());
    std::printf("minimum size: %d x %d\n", cx, cy);
    if (haveBitmap)
        std::printf("bitmap:       %d x %d, %d bits per pixel\n", int(bm.bmWidth), int(bm.bmHeight),
                    int(bm.bmBitsPixel));
    else
        std::printf("bitmap:       none\n");
    return 0;
}

int CommandRecord(const CExtensionModule& module, const Args& args)
{
    auto object = module.CreateObject();
    if (!object)
        return Fail("the module could not create an extension object");
    std::string error;
    if (const std::string* load = args.Get("--load"))
    {
        std::vector<BYTE> bytes;
        if (!ReadFile(*load, bytes, error) || !LoadRecord(*object, bytes, *load, error))
            return Fail(error);
    }
    const std::vector<BYTE> stored = StoreRecord(*object);
    if (const std::string* store = args.Get("--store"))
        if (!WriteFile(*store, stored, error))
            return Fail(error);
    if (args.Has("--print"))
    {
        const CSettingsRecord record = CSettingsRecord::FromBytes(stored);
        std::printf("%s\n", record.ToJson().c_str());
    }
    return 0;
}

bool ParseArgs(int argc, char** argv, Args& args, std::string& error)
{
    if (argc < 2)
    {
        error = "no command given";
        return false;
    }
    args.command = argv[1];
    static const char* const kFlags[] = {"--print"};
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0)
        {
            args.positional.push_back(a);
            continue;
        }
        bool flag = false;
        for (const char* f : kFlags)
            flag = flag || a == f;
        if (flag)
        {
            args.options.emplace_back(a, "");
            continue;
        }
        if (i + 1 >= argc)
        {
            error = "option " + a + " needs a value";
            return false;
        }
        if (a == "--module")
            args.module = argv[++i];
        else
            args.options.emplace_back(a, argv[++i]);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    CWinApp app(u"Sitewright", u"Designer");
    Args args;
    std::string error;
    if (!ParseArgs(argc, argv, args, error))
    {
        std::fprintf(stderr, "swhost: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (args.command == "help" || args.command == "--help")
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.command != "info" && args.command != "record")
    {
        std::fprintf(stderr, "swhost: unknown command %s\n%s", args.command.c_str(), kUsage);
        return 2;
    }
    const std::string path = args.module.empty() ? DefaultModulePath() : args.module;
    auto module = CExtensionModule::Load(path, error);
    if (!module)
        return Fail(error);
    if (args.command == "info")
        return CommandInfo(*module);
    return CommandRecord(*module, args);
}
