/*
 * Gives tests a temporary tree for the process, paths into the source and build folders,
 * whole-file reading and writing, and a way to run swhost through the shell. TempRoot creates the
 * tree on its first call; MakeTempDir and RunSwhost build below it and number what they create, so
 * repeated calls do not collide. Folder paths are returned with a trailing "/", so callers can
 * append a name directly.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sys/wait.h>

#include "platform/CWinApp.h"

namespace fs = std::filesystem;

namespace testing_support
{
const std::string& TempRoot()
{
    // The lambda runs once, on the first call; mkdtemp replaces the X characters in place, so the
    // string must be writable.
    static const std::string root = []
    {
        std::string tmpl = (fs::temp_directory_path() / "rowquilt-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        return tmpl + "/";
    }();
    return root;
}

std::string MakeTempDir(const std::string& name)
{
    static int counter = 0;
    const std::string dir = TempRoot() + name + "-" + std::to_string(++counter) + "/";
    fs::create_directories(dir);
    return dir;
}

std::string OutputDir()
{
    const char* env = std::getenv("TEST_OUTPUT_DIR");
    // An empty variable counts as unset. The fallback folder bears the running program's file
    // name, which keeps the pictures of different test programs apart.
    const std::string dir = env && *env
                                ? std::string(env) + "/"
                                : std::string(ROWQUILT_TEST_OUTPUT_ROOT) + "/" +
                                      fs::read_symlink("/proc/self/exe").filename().string() + "/";
    fs::create_directories(dir);
    return dir;
}

std::string SourceDir()
{
    return std::string(ROWQUILT_SOURCE_DIR) + "/";
}

std::string AppDir()
{
    return std::string(ROWQUILT_APP_DIR) + "/";
}

void WriteTextFile(const std::string& path, const std::string& utf8)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << utf8;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path)
{
    return fs::exists(path);
}

void SetAppFolder(const std::string& folder)
{
    AfxGetApp()->SetApplicationFolder(CString::FromUtf8(folder));
}

std::string ShellQuote(const std::string& text)
{
    std::string q = "'";
    // Single quotes keep all but the quote itself literal, so a quote closes the text, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

SwhostResult RunSwhost(const std::vector<std::string>& args, const std::string& shell)
{
    static int run = 0;
    const std::string dir = TempRoot() + "runs/";
    fs::create_directories(dir);
    // The declarators are evaluated in order, so err reuses the number that out has just raised:
    // 1.out, then 1.err.
    const std::string out = dir + std::to_string(++run) + ".out",
                      err = dir + std::to_string(run) + ".err";
    // shell goes in unquoted and with no space after it, so it must bring its own separator, as in
    // "cd /tmp && ".
    std::string command = shell + ShellQuote(AppDir() + "swhost");
    for (const std::string& a : args)
        command += " " + ShellQuote(a);
    command += " >" + ShellQuote(out) + " 2>" + ShellQuote(err) + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}
} // namespace testing_support

void PrintTo(const CString& text, std::ostream* os)
{
    *os << '"' << text.ToUtf8() << '"';
}
