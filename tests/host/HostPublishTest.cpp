// swhost publish and copyfiles where the site's folder fights back: links planted in an earlier
// site, a file-size limit, a folder that cannot be written. Each run is a child process, so that
// it can get its own limit or user.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/CSitewrightExtension.h"
#include "host/CSettingsRecord.h"
#include "tests/support/TestSupport.h"

extern char** environ;

using namespace testing_support;
namespace fs = std::filesystem;

namespace
{
constexpr uid_t kNobody = 65534;

struct Result
{
    int code;
    std::string out;
    std::string err;
};

struct RunAs
{
    // RLIMIT_FSIZE in bytes, or none.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // Runs as the user nobody, with this HOME; empty for the test's own user.
    std::string nobodyHome;
    // Another installed copy of swhost; empty for the build's own.
    std::string program;
    // The folder swhost starts in; empty for the test's own.
    std::string workingFolder;
    // NAME=VALUE entries added to the test's own environment.
    std::vector<std::string> environment;
};

// Whether the user nobody may search every folder on the way to path and use it in this mode
// (F_OK, X_OK): a child process takes on that user and asks.
bool NobodyMay(const std::string& path, int mode)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        ::_exit(::access(path.c_str(), mode) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

Result Swhost(const std::vector<std::string>& args, const RunAs& as = {})
{
    static int run = 0;
    const std::string dir = TempRoot() + "runs/";
    fs::create_directories(dir);
    const std::string out = dir + std::to_string(++run) + ".out",
                      err = dir + std::to_string(run) + ".err";
    // Everything the child needs is made before fork: it may only make plain system calls.
    const std::string program = as.program.empty() ? AppDir() + "swhost" : as.program;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry(*e);
        if (as.nobodyHome.empty() ||
            (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0))
            env.push_back(entry);
    }
    env.insert(env.end(), as.environment.begin(), as.environment.end());
    if (!as.nobodyHome.empty())
    {
        env.push_back("HOME=" + as.nobodyHome);
        env.push_back("XDG_CONFIG_HOME=" + as.nobodyHome + ".config");
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::dup2(in, 0) < 0)
            ::_exit(126);
        if (!as.workingFolder.empty() && ::chdir(as.workingFolder.c_str()) != 0)
            ::_exit(126);
        // swhost must deal with SIGXFSZ itself: it starts with the default action, which ends it.
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{as.fileSizeLimit, as.fileSizeLimit};
        if (as.fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(126);
        if (!as.nobodyHome.empty() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return {-1, "", "fork failed"};
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, ReadText(out), ReadText(err)};
}

// Every file below root, relative to it, with its length and a digest of its bytes (readable
// when a test fails); links as "-> target".
// Every file of a site with its size and digest (a link with its target). The record of the
// published images is left out: it holds the site's own paths and times, so it differs between
// any two sites.
// The host's line that hands the plugin the grid copies' sizes, and what the img tags say of the
// copies, name only the images whose copies were written, so pages are compared without them.
std::string WithoutCopiesLine(std::string page)
{
    const std::size_t at = page.find("<script>$.fn.rowquilt.defaults.copies = ");
    if (at != std::string::npos)
        page.erase(at, page.find("\r\n", at) + 2 - at);
    static const std::regex copies(
        " (srcset|width|height|decoding|loading|fetchpriority)=\"[^\"]*\"|<picture><source [^>]*>|</picture>");
    return std::regex_replace(page, copies, "");
}

std::map<std::string, std::string> Files(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
    {
        const std::string name = e.path().lexically_relative(root).string();
        if (name == ".swhost-images")
            continue;
        if (e.is_symlink())
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
        {
            std::string bytes = ReadText(e.path().string());
            if (name.size() > 5 && name.substr(name.size() - 5) == ".html")
                bytes = WithoutCopiesLine(bytes);
            files[name] = std::to_string(bytes.size()) + " bytes, digest " +
                          std::to_string(std::hash<std::string>()(bytes));
        }
    }
    return files;
}

std::size_t CountOf(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != text.npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// A project of three sample pictures and the site it publishes when nothing is in the way.
class HostPublishTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = MakeTempDir("publish");
        ASSERT_EQ(Swhost({"samples", s_dir + "pictures", "--count", "3"}).code, 0);
        for (const auto& e : fs::directory_iterator(s_dir + "pictures"))
            s_pictures.push_back(e.path().string());
        std::sort(s_pictures.begin(), s_pictures.end());
        s_project = s_dir + "site.swp";
        std::vector<std::string> args = {"new", s_project};
        args.insert(args.end(), s_pictures.begin(), s_pictures.end());
        ASSERT_EQ(Swhost(args).code, 0);
        const Result r = Swhost({"publish", s_project, s_dir + "reference"});
        ASSERT_EQ(r.code, 0) << r.err;
        s_reference = Files(s_dir + "reference");
    }

    static std::string ImageName(std::size_t i)
    {
        return "images/" + fs::path(s_pictures[i]).filename().string();
    }

    static std::string s_dir;
    static std::string s_project;
    static std::vector<std::string> s_pictures;
    static std::map<std::string, std::string> s_reference;
};
std::string HostPublishTest::s_dir;
std::string HostPublishTest::s_project;
std::vector<std::string> HostPublishTest::s_pictures;
std::map<std::string, std::string> HostPublishTest::s_reference;

TEST_F(HostPublishTest, LinksPlantedInAnEarlierSiteAreReplacedNotWrittenThrough)
{
    ASSERT_EQ(s_reference.count("js/jquery-1.12.4.min.js"), 1u);
    const std::string site = MakeTempDir("planted");
    const std::string victims = MakeTempDir("victims");
    fs::copy(s_dir + "reference", site, fs::copy_options::recursive);
    const std::vector<std::string> planted = {"index.html",
                                              "index.html.tmp",
                                              "js/jquery-1.12.4.min.js",
                                              "js/jquery.rowquilt.min.js",
                                              ImageName(0),
                                              "magnificpopup/jquery.magnific-popup.min.js"};
    for (std::size_t i = 0; i < planted.size(); ++i)
    {
        const std::string victim = victims + std::to_string(i);
        WriteTextFile(victim, "outside the site");
        fs::remove(site + planted[i]);
        fs::create_symlink(victim, site + planted[i]);
    }

    const Result r = Swhost({"publish", s_project, site});
    ASSERT_EQ(r.code, 0) << r.err;
    for (std::size_t i = 0; i < planted.size(); ++i)
        EXPECT_EQ(ReadText(victims + std::to_string(i)), "outside the site") << planted[i];
    std::map<std::string, std::string> expected = s_reference;
    // Not a name publishing uses: left as it was found.
    expected["index.html.tmp"] = "-> " + victims + "1";
    EXPECT_EQ(Files(site), expected);
}

TEST_F(HostPublishTest, UnderAFileSizeLimitNoCutFileAppearsAndTheMissingOnesAreNamed)
{
    // Between the two smallest pictures, or just above the page: the page and the small files
    // fit, the rest does not.
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < s_pictures.size(); ++i)
        sizes.push_back(fs::file_size(s_dir + "reference/" + ImageName(i)));
    std::sort(sizes.begin(), sizes.end());
    const std::size_t limit = std::max<std::size_t>(
        (sizes[0] + sizes[1]) / 2, fs::file_size(s_dir + "reference/index.html") + 1);
    std::vector<std::string> tooLarge;
    for (const auto& [name, file] : s_reference)
        if (fs::file_size(s_dir + "reference/" + name) > limit)
            tooLarge.push_back(name);
    ASSERT_LT(fs::file_size(s_dir + "reference/index.html"), limit);
    ASSERT_GE(tooLarge.size(), 3u);

    const std::string site = MakeTempDir("limited") + "site";
    const Result r = Swhost({"publish", s_project, site}, {rlim_t(limit), "", "", "", {}});
    EXPECT_EQ(r.code, 1) << r.err;
    for (const std::string& name : tooLarge)
        EXPECT_NE(r.err.find("warning: cannot write " + site + "/" + name + ": File too large"),
                  std::string::npos)
            << r.err;
    EXPECT_NE(r.err.find("swhost: published with " + std::to_string(tooLarge.size()) +
                         " files missing\n"),
              std::string::npos)
        << r.err;
    // Every file there is whole, and no temporary file is left behind.
    std::map<std::string, std::string> expected = s_reference;
    for (const std::string& name : tooLarge)
        expected.erase(name);
    EXPECT_EQ(Files(site), expected);
}

TEST_F(HostPublishTest, APageThatCannotBeWrittenIsNamedAndTheRestIsPublished)
{
    const std::string site = MakeTempDir("page-in-the-way");
    fs::create_directories(site + "index.html");
    const Result r = Swhost({"publish", s_project, site});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("warning: cannot write " + site + "index.html: Is a directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("swhost: published with 1 file missing\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    std::map<std::string, std::string> expected = s_reference;
    expected.erase("index.html");
    EXPECT_EQ(Files(site), expected);
}

TEST_F(HostPublishTest, AReadOnlyImagesFolderGivesWarningsAndExitStatusOne)
{
    RunAs as;
    if (::geteuid() == 0)
    {
        // Root writes anywhere; the run drops to nobody, who needs a way to the project.
        fs::permissions(TempRoot(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        as.nobodyHome = MakeTempDir("nobody-home");
        if (::chown(as.nobodyHome.c_str(), kNobody, kNobody) != 0)
            GTEST_SKIP() << "cannot hand a folder to the user nobody";
        if (!NobodyMay(TempRoot(), X_OK))
            GTEST_SKIP() << "the user nobody cannot reach the temporary folder " << TempRoot()
                         << "; set TMPDIR to a folder every user may enter";
        // A checkout in a folder closed to others (a 0700 home): the application folder is
        // copied to where nobody can run it.
        if (!NobodyMay(AppDir() + "swhost", X_OK))
        {
            const std::string copy = MakeTempDir("application");
            fs::copy(AppDir(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            as.program = copy + "swhost";
            if (!NobodyMay(as.program, X_OK))
                GTEST_SKIP() << "the user nobody cannot run " << as.program;
        }
    }
    const std::string base = MakeTempDir("read-only");
    WriteTextFile(base + "record.bin", "");
    {
        // copyfiles publishes one gallery from a record holding the same pictures.
        CSitewrightExtension* object = CreateExtensionObject();
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            object->Serialize(ar);
            ar.Close();
        }
        DeleteExtensionObject(object);
        CSettingsRecord record = CSettingsRecord::FromBytes(file.Data());
        CStringArray& list =
            record.m_values[std::size_t(CSettingsRecord::IndexOf("m_arrImages"))].list;
        for (const std::string& path : s_pictures)
            list.Add(CString::FromUtf8(path + "||||"));
        WriteBytes(base + "record.bin", record.ToBytes());
    }
    for (const char* folder : {"site/images", "copy/images"})
    {
        fs::create_directories(base + folder);
        if (!as.nobodyHome.empty())
            for (const std::string& owned :
                 {base + folder, fs::path(base + folder).parent_path().string()})
                if (::chown(owned.c_str(), kNobody, kNobody) != 0)
                    GTEST_SKIP() << "cannot hand a folder to the user nobody";
        fs::permissions(base + folder, fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    }

    const Result r = Swhost({"publish", s_project, base + "site"}, as);
    const Result c = Swhost(
        {"copyfiles", "--record", base + "record.bin", "--map", "jpg|images", base + "copy"}, as);
    for (const std::string folder : {"site/images", "copy/images"})
        fs::permissions(base + folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(c.code, 1) << c.err;
    for (std::size_t i = 0; i < s_pictures.size(); ++i)
    {
        const std::string name = ImageName(i);
        EXPECT_NE(
            r.err.find("warning: cannot write " + base + "site/" + name + ": Permission denied"),
            std::string::npos)
            << r.err;
        EXPECT_NE(
            c.err.find("warning: cannot write " + base + "copy/" + name + ": Permission denied"),
            std::string::npos)
            << c.err;
    }
    // Each picture's three copies and the AVIF twins of the grid and sharp ones, the grid copy
    // and its twin at its address and the others in sub-folders that cannot be made.
    EXPECT_EQ(CountOf(r.err, "swhost: published with 15 files missing\n"), 1u) << r.err;
    EXPECT_EQ(CountOf(c.err, "swhost: published with 3 files missing\n"), 1u) << c.err;
    EXPECT_EQ(c.out, "{\"result\":1}\n");
    // The rest of the site is there.
    EXPECT_EQ(WithoutCopiesLine(ReadText(base + "site/index.html")),
              WithoutCopiesLine(ReadText(s_dir + "reference/index.html")));
    EXPECT_EQ(ReadText(base + "site/js/jquery.rowquilt.min.js"),
              ReadText(s_dir + "reference/js/jquery.rowquilt.min.js"));
    EXPECT_TRUE(fs::is_empty(base + "site/images"));
}
} // namespace

namespace
{
// Each regular file of a site with its inode and modification time: a file written again shows
// a new inode (the replacing file is made while the old one still exists).
std::map<std::string, std::pair<ino_t, std::int64_t>> Identities(const std::string& root)
{
    std::map<std::string, std::pair<ino_t, std::int64_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
    {
        struct stat st
        {
        };
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files[e.path().lexically_relative(root).string()] = {
                st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return files;
}
} // namespace

TEST_F(HostPublishTest, PublishingAgainRewritesOnlyTheFilesWhoseBytesChange)
{
    const std::string dir = MakeTempDir("again");
    std::vector<std::string> args = {"new", dir + "site.swp"};
    for (std::size_t i = 0; i < s_pictures.size(); ++i)
    {
        const std::string copy = dir + fs::path(s_pictures[i]).filename().string();
        fs::copy_file(s_pictures[i], copy);
        args.push_back(copy);
    }
    ASSERT_EQ(Swhost(args).code, 0);
    const std::string site = dir + "site/";
    Result r = Swhost({"publish", dir + "site.swp", site, "--original-images"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto first = Identities(site);
    ASSERT_GE(first.size(), 7u) << "the page, its scripts, the lightbox and three pictures";

    r = Swhost({"publish", dir + "site.swp", site, "--original-images"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Identities(site), first) << "nothing changed, so nothing is written";

    // One picture changes but keeps its size: only its copy is replaced, keeping its mode.
    std::vector<unsigned char> bytes = ReadBytes(args[2]);
    bytes.back() ^= 0xff;
    WriteBytes(args[2], bytes);
    const std::string changed = ImageName(0);
    ::chmod((site + changed).c_str(), 0604);
    r = Swhost({"publish", dir + "site.swp", site, "--original-images"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto expected = first;
    const auto now = Identities(site);
    ASSERT_EQ(now.count(changed), 1u);
    EXPECT_NE(now.at(changed).first, first.at(changed).first);
    expected[changed] = now.at(changed);
    EXPECT_EQ(now, expected);
    EXPECT_EQ(ReadBytes(site + changed), bytes);
    struct stat st
    {
    };
    ASSERT_EQ(::stat((site + changed).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}

TEST_F(HostPublishTest, WithoutItsImageLibraryPublishingWritesTheImagesAsTheyAreAndSaysWhy)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "under the sanitizers swhost loads the image library at start-up";
#endif
    const std::string app = MakeTempDir("app-without-images") + "app/";
    fs::copy(AppDir(), app, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    ASSERT_TRUE(fs::remove(app + "libswwebimage.so"));
    const std::string site = MakeTempDir("site-without-images");
    RunAs as;
    as.program = app + "swhost";
    const Result r = Swhost({"publish", s_project, site}, as);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("cannot load the image library " + app + "libswwebimage.so"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the images are published as they are"), std::string::npos) << r.err;
    for (std::size_t i = 0; i < s_pictures.size(); ++i)
        EXPECT_EQ(ReadBytes(site + ImageName(i)), ReadBytes(s_pictures[i])) << ImageName(i);
}

// The libraries come from swhost's own folder and the system's, never from the folder it is
// started in: a library planted there is not loaded.
TEST_F(HostPublishTest, ALibraryPlantedInTheWorkingFolderIsNotLoaded)
{
    const std::string dir = MakeTempDir("planted-libraries");
    for (const char* name : {"libQt6Core.so.6", "libstdc++.so.6", "libswplatform.so"})
        WriteTextFile(dir + name, "not a library");
    RunAs as;
    as.workingFolder = dir;
    const std::string site = dir + "site";
    const Result r = Swhost({"publish", s_project, site, "--original-images"}, as);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadBytes(site + "/" + ImageName(0)), ReadBytes(s_pictures[0]));
}

// libvips gives back the programs of its vector paths through orc_program_free, which orc runs
// without its lock; with several workers that crashed a publish now and then. The image library's
// own definition, which takes the lock, must be the one libvips is bound to.
TEST_F(HostPublishTest, LibvipsFreesOrcProgramsThroughTheImageLibrarysLock)
{
    RunAs as;
    as.environment = {"LD_DEBUG=bindings", "LD_BIND_NOW=1"};
    const Result r = Swhost({"publish", s_project, MakeTempDir("orc-bindings") + "site"}, as);
    ASSERT_EQ(r.code, 0) << r.err.substr(r.err.size() - std::min<std::size_t>(r.err.size(), 2000));
    std::size_t bound = 0;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        if (line.find("`orc_program_free'") != std::string::npos &&
            line.find("binding file ") != std::string::npos)
        {
            const std::size_t to = line.find(" to ");
            ASSERT_NE(to, std::string::npos) << line;
            const std::string from = line.substr(0, to), target = line.substr(to);
            if (from.find("/libvips.so") != std::string::npos)
            {
                EXPECT_NE(target.find("/libswwebimage.so"), std::string::npos) << line;
                ++bound;
            }
        }
    EXPECT_EQ(bound, 1u) << "libvips is bound to one orc_program_free";
}

// The originals are copied by several workers at once: every picture still lands with its own
// bytes, two entries of one file name still give the later entry's file, and the pictures that
// cannot be written are named in the order of the entries, each once in the count.
TEST_F(HostPublishTest, PublishingTheOriginalsCopiesEveryPictureAndNamesTheMissingInTurn)
{
    const std::string dir = MakeTempDir("originals");
    fs::create_directories(dir + "a");
    fs::create_directories(dir + "b");
    // Below the limit the page and the scripts fit; every odd picture is above it.
    constexpr std::size_t kLimit = 150000;
    constexpr int kCount = 40;
    std::vector<std::string> args = {"new", dir + "site.swp", "--"};
    std::vector<std::vector<unsigned char>> bytes;
    const auto name = [](int i) { return "p_" + std::to_string(100 + i) + ".jpg"; };
    for (int i = 0; i < kCount; ++i)
    {
        std::vector<unsigned char> b(i % 2 ? 200000 + i : 10000 + i);
        for (std::size_t k = 0; k < b.size(); ++k)
            b[k] = static_cast<unsigned char>(k * 31 + i);
        WriteBytes(dir + "a/" + name(i), b);
        args.push_back(dir + "a/" + name(i));
        bytes.push_back(b);
    }
    // The same name as an earlier entry, other bytes.
    std::vector<unsigned char> later(5000, 'x');
    WriteBytes(dir + "b/" + name(4), later);
    args.push_back(dir + "b/" + name(4));
    bytes[4] = later;
    ASSERT_EQ(Swhost(args).code, 0);

    const std::string site = dir + "site";
    const auto pictures = [&]
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(site + "/images"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    Result r = Swhost({"publish", dir + "site.swp", site, "--original-images"},
                      {rlim_t(kLimit), "", "", "", {}});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(
        CountOf(r.err, "swhost: published with " + std::to_string(kCount / 2) + " files missing\n"),
        1u)
        << r.err;
    std::size_t previous = 0;
    std::vector<std::string> landed;
    for (int i = 0; i < kCount; ++i)
    {
        const std::string path = site + "/images/" + name(i);
        if (i % 2 == 0)
        {
            landed.push_back(name(i));
            EXPECT_EQ(ReadBytes(path), bytes[std::size_t(i)]) << path;
            continue;
        }
        const std::size_t at = r.err.find("warning: cannot write " + path + ": File too large\n");
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_GT(at, previous) << name(i) << " is named out of turn:\n" << r.err;
        previous = at;
    }
    EXPECT_EQ(pictures(), landed) << "no cut file, no temporary file";

    // Without the limit every picture lands over the site.
    r = Swhost({"publish", dir + "site.swp", site, "--original-images"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(pictures().size(), std::size_t(kCount));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(ReadBytes(site + "/images/" + name(i)), bytes[std::size_t(i)]) << name(i);
}
