// swhost publish and copyfiles where the site's folder fights back: links planted in an earlier
// site, a file-size limit, a folder that cannot be written. Each run is a child process, so that
// it can get its own limit or user.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <grp.h>
#include <gtest/gtest.h>
#include <regex>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/CSitewrightExtension.h"
#include "host/project/CSettingsRecord.h"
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
    // Tests may run two at once.
    static std::atomic<int> run = 0;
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
        // A variable the run sets itself is not passed on as well.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::any_of(as.environment.begin(), as.environment.end(),
                        [&](const std::string& own) { return own.rfind(name, 0) == 0; }))
            continue;
        if (as.nobodyHome.empty() ||
            (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
             entry.rfind("XDG_CACHE_HOME=", 0) != 0))
            env.push_back(entry);
    }
    env.insert(env.end(), as.environment.begin(), as.environment.end());
    if (!as.nobodyHome.empty())
    {
        env.push_back("HOME=" + as.nobodyHome);
        env.push_back("XDG_CONFIG_HOME=" + as.nobodyHome + ".config");
        env.push_back("XDG_CACHE_HOME=" + as.nobodyHome + ".cache");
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

// A folder of the site that is a link to another place is never written through, whichever
// folder it is; the files that would go there are missing, and the warning says why.
TEST_F(HostPublishTest, NothingIsWrittenThroughAFolderLinkPlantedInTheSite)
{
    for (const std::string folder : {"images", "images/2x", "images/large"})
    {
        SCOPED_TRACE(folder);
        const std::string base = MakeTempDir("folder-link"), site = base + "site/";
        fs::create_directories(base + "outside");
        fs::create_directories(fs::path(site + folder).parent_path());
        fs::create_symlink(base + "outside", site + folder);
        const Result r = Swhost({"publish", s_project, site});
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_TRUE(fs::is_empty(base + "outside"));
        EXPECT_NE(r.err.find("warning: cannot write " + site + folder + "/" +
                             fs::path(s_pictures[0]).filename().string() + ": " + site + folder +
                             " is a link to a folder; nothing is written through it"),
                  std::string::npos)
            << r.err;
        // The page and the plugin are published all the same.
        EXPECT_TRUE(fs::is_regular_file(site + "index.html"));
        EXPECT_TRUE(fs::is_regular_file(site + "js/jquery.rowquilt.min.js"));
    }
}

// The files whose names hold ".swhost-" below root: what a replacing file leaves when its writer
// dies before the rename.
std::vector<std::string> TemporaryFiles(const std::string& root)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().find(".swhost-") != std::string::npos)
            names.push_back(e.path().lexically_relative(root).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A publish or a save killed at the rename that puts a file in place leaves its temporary file;
// the next run into that folder removes it, and nothing else: a file that merely looks like one
// of an older swhost, or one whose writer still lives, stays.
TEST_F(HostPublishTest, WhatAKilledRunLeftIsRemovedByTheNext)
{
    RunAs killed;
    killed.environment = {"LD_PRELOAD=" KILL_AT_RENAME, "SWHOST_KILL_AT_RENAME=1",
                          "ASAN_OPTIONS=verify_asan_link_order=0"};
    const std::string base = MakeTempDir("killed"), site = base + "site/";
    ASSERT_EQ(Swhost({"publish", s_project, site}).code, 0);
    Result r = Swhost({"publish", s_project, site, "--quality", "40"}, killed);
    ASSERT_EQ(r.code, 128 + SIGKILL) << r.err;
    // One a worker, others those that the other workers had ready.
    ASSERT_FALSE(TemporaryFiles(site).empty());

    const std::string older = site + "images/.notes.txt.Ab12Cd";
    WriteTextFile(older, "a user's file");
    const std::string living = site + "images/.other.jpg.swhost-Zz9Zz9";
    WriteTextFile(living, "being written");
    const int held = ::open(living.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    r = Swhost({"publish", s_project, site, "--quality", "40"});
    ::close(held);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TemporaryFiles(site), std::vector<std::string>{"images/.other.jpg.swhost-Zz9Zz9"});
    EXPECT_EQ(ReadText(older), "a user's file");

    // The same for a project that a killed save left a whole copy of beside it.
    const std::string project = base + "site.swp";
    fs::copy_file(s_project, project);
    r = Swhost({"set", project, "gallery1", "m_nMargins=3"}, killed);
    ASSERT_EQ(r.code, 128 + SIGKILL) << r.err;
    EXPECT_EQ(TemporaryFiles(base + ".").size(), 2u);
    ASSERT_EQ(Swhost({"set", project, "gallery1", "m_nMargins=4"}).code, 0);
    EXPECT_EQ(TemporaryFiles(base + "."),
              std::vector<std::string>{"site/images/.other.jpg.swhost-Zz9Zz9"});
    EXPECT_NE(Swhost({"show", project}).out.find("m_nMargins               4\n"),
              std::string::npos);
}

// Two publishes into one site: the second waits for the first and says so, so that the record of
// the images stays in step with the files.
TEST_F(HostPublishTest, ASecondPublishIntoOneSiteWaitsForTheFirst)
{
    const std::string base = MakeTempDir("together"), site = base + "site";
    RunAs own;
    own.environment = {"XDG_CACHE_HOME=" + base + "cache"};
    ASSERT_EQ(Swhost({"publish", s_project, site}, own).code, 0);
    std::string lock;
    for (const auto& e : fs::directory_iterator(base + "cache/swhost/sites"))
        if (e.path().extension() == ".lock")
            lock = e.path().string();
    const int held = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto second = std::async(std::launch::async,
                             [&] {
                                 return Swhost({"publish", s_project, site}, own);
                             });
    EXPECT_EQ(second.wait_for(std::chrono::seconds(2)), std::future_status::timeout);
    ::close(held);
    const Result r = second.get();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(
        r.err.find("swhost: another publish into " + site + " is running; this one waits for it\n"),
        std::string::npos)
        << r.err;

    // Two at once with new settings: the third finds every image as the record says.
    const std::vector<std::string> args = {"publish", s_project, site, "--quality", "70"};
    auto a = std::async(std::launch::async, [&] { return Swhost(args, own); });
    auto b = std::async(std::launch::async, [&] { return Swhost(args, own); });
    EXPECT_EQ(a.get().code, 0);
    EXPECT_EQ(b.get().code, 0);
    const Result third = Swhost(args, own);
    EXPECT_NE(third.err.find("; 3 skipped"), std::string::npos) << third.err;
}

// An installed lightbox definition whose link attribute would add markup to the page, or whose
// start-up script is longer than the gallery reads: used as it is, and named when it is chosen and
// when a site is published with it.
TEST_F(HostPublishTest, ALightboxDefinitionThatWouldBreakThePageIsNamed)
{
    const std::string base = MakeTempDir("lightbox"), app = base + "app/";
    fs::copy(AppDir(), app, fs::copy_options::recursive);
    fs::create_directories(app + "lightbox/odd");
    const std::string ini = app + "lightbox/odd/lightbox.ini";
    WriteTextFile(ini, "[attribute]\nrel=x\" onmouseover=\"alert(1)\n[init]\nscript=" +
                           std::string(600, 'a') + "\nsettings=\n");
    RunAs installed;
    installed.program = app + "swhost";
    const std::string project = base + "site.swp";
    fs::copy_file(s_project, project);
    const Result chosen = Swhost({"set", project, "gallery1", "m_strLightbox=odd"}, installed);
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    const Result published = Swhost({"publish", project, base + "site"}, installed);
    ASSERT_EQ(published.code, 0) << published.err;
    for (const Result& said : {chosen, published})
    {
        EXPECT_NE(said.err.find("warning: " + ini +
                                ": [attribute] rel holds a double quote or an "
                                "angle bracket"),
                  std::string::npos)
            << said.err;
        EXPECT_NE(said.err.find("warning: " + ini +
                                ": [init] script is 600 characters long; the "
                                "gallery reads 511 of them"),
                  std::string::npos)
            << said.err;
    }
    // The gallery writes what the definition says, as it always has.
    EXPECT_NE(ReadText(base + "site/index.html").find("data-rel=\"x\" onmouseover=\"alert(1)\""),
              std::string::npos);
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
    // The sharp and large copies are missing because their folders cannot be made, and say so.
    for (std::size_t i = 0; i < s_pictures.size(); ++i)
        for (const std::string sub : {"2x", "large"})
        {
            const std::string folder = base + "site/images/" + sub;
            EXPECT_NE(r.err.find("warning: cannot write " + folder + "/" +
                                 fs::path(s_pictures[i]).filename().string() +
                                 ": cannot create the folder " + folder + ": Permission denied"),
                      std::string::npos)
                << r.err;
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

// The address checker wants its own library first in the process, before a preloaded one, unless
// told otherwise through the environment that the swhost runs inherit.
void AllowPreloading()
{
#ifdef __SANITIZE_ADDRESS__
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string allowed = std::string(options ? options : "") + ":verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", allowed.c_str(), 1);
#endif
}

// libvips compiles and frees the programs of its vector paths with orc_program_compile and
// orc_program_free, which liborc 0.4.33 runs without its lock (with several workers that crashed a
// publish now and then) and later ones under a lock that is not recursive. swhost's own
// definitions, which make the calls in turn only for a liborc that needs it, must be the ones
// libvips is bound to, also when liborc is already in the global scope and with liborc's vector
// code off, and each publish must complete.
TEST_F(HostPublishTest, LibvipsCompilesAndFreesOrcProgramsThroughSwhostsOwnFunctions)
{
    for (const char* setting : {"", "LD_PRELOAD=liborc-0.4.so.0", "ORC_CODE=backup"})
    {
        SCOPED_TRACE(setting);
        RunAs as;
        as.environment = {"LD_DEBUG=bindings", "LD_BIND_NOW=1"};
        if (*setting)
            as.environment.push_back(setting);
        AllowPreloading();
        const std::string site = MakeTempDir("orc-bindings") + "site";
        const Result r = Swhost({"publish", s_project, site}, as);
        ASSERT_EQ(r.code, 0) << r.err.substr(r.err.size() -
                                             std::min<std::size_t>(r.err.size(), 2000));
        std::map<std::string, int> bound;
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);)
            for (const char* name : {"orc_program_compile", "orc_program_free"})
                if (line.find("`" + std::string(name) + "'") != std::string::npos &&
                    line.find("binding file ") != std::string::npos)
                {
                    const std::size_t to = line.find(" to ");
                    ASSERT_NE(to, std::string::npos) << line;
                    if (line.substr(0, to).find("/libvips.so") == std::string::npos)
                        continue;
                    EXPECT_NE(line.find(" to " + AppDir() + "swhost "), std::string::npos) << line;
                    ++bound[name];
                }
        EXPECT_EQ(bound, (std::map<std::string, int>{{"orc_program_compile", 1},
                                                     {"orc_program_free", 1}}));
        for (std::size_t i = 0; i < s_pictures.size(); ++i)
            for (const std::string& copy :
                 {ImageName(i), "images/2x/" + fs::path(s_pictures[i]).filename().string()})
                EXPECT_TRUE(Exists(site + "/" + copy)) << copy;
    }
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

// The environment that puts one of WorkerFaults.cpp's faults into swhost.
std::vector<std::string> WithFault(const std::string& fault)
{
    AllowPreloading();
    return {"LD_PRELOAD=" WORKER_FAULTS, fault};
}

// Whether swhost, started from here, has worker threads besides its main one: one per core it
// may run on.
bool HasWorkerThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

// Threads that cannot be made leave the work to the workers that started, and with none to the
// calling thread: the same site, web-sized or with the originals.
TEST_F(HostPublishTest, WorkersThatCannotStartLeaveTheirJobsToTheOthers)
{
    for (const char* started : {"0", "1"})
        for (const bool originals : {false, true})
        {
            SCOPED_TRACE(std::string(started) + " threads" + (originals ? ", originals" : ""));
            RunAs as;
            as.environment = WithFault(std::string("SWHOST_FAULT_THREADS=") + started);
            const std::string site = MakeTempDir("no-threads") + "site";
            std::vector<std::string> args = {"publish", s_project, site};
            if (originals)
                args.push_back("--original-images");
            const Result r = Swhost(args, as);
            ASSERT_EQ(r.code, 0) << r.err;
            if (!originals)
            {
                EXPECT_EQ(Files(site), s_reference);
                continue;
            }
            for (std::size_t i = 0; i < s_pictures.size(); ++i)
                EXPECT_EQ(ReadBytes(site + "/" + ImageName(i)), ReadBytes(s_pictures[i]));
        }
}

// Under a limit of address space the pool starts only the workers the room left holds: each
// reserves some 300 MB (its heap and stack and those of libvips's thread), so that three workers
// at 700 MB ended in a crash or an abort, where one publishes everything.
TEST_F(HostPublishTest, UnderAnAddressSpaceLimitThePoolStartsTheWorkersItHasRoomFor)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address checker reserves more address space than any limit leaves";
#endif
    const std::string site = MakeTempDir("address-space") + "site";
    const SwhostResult r = RunSwhost({"publish", s_project, site}, "ulimit -v 716800; ");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Files(site), s_reference);
}

// A worker that runs out of memory ends; the others finish the images and the command ends with
// the cause and status 1, every finished file whole and in place, none cut.
TEST_F(HostPublishTest, AWorkerOutOfMemoryEndsThePublishWithItsCauseAndTheFinishedFiles)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address checker's allocator cannot be replaced to fail";
#endif
    if (!HasWorkerThreads())
        GTEST_SKIP() << "one core: swhost has no worker thread";
    RunAs as;
    as.environment = WithFault("SWHOST_FAULT_WORKER=out-of-memory");
    const std::string site = MakeTempDir("worker-oom") + "site";
    const Result r = Swhost({"publish", s_project, site}, as);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("swhost: publish: out of memory"), std::string::npos) << r.err;
    std::size_t published = 0;
    for (const auto& [name, file] : Files(site))
    {
        const auto reference = s_reference.find(name);
        ASSERT_NE(reference, s_reference.end()) << "not a file of the site: " << name;
        EXPECT_EQ(file, reference->second) << name;
        published += name.rfind("images/", 0) == 0;
    }
    // Three images of three copies each: at most the one the worker held can be missing.
    EXPECT_GE(published, 6u);
}

// A crash on a worker thread is reported as one on the main thread, a stack overflow, an abort
// and GLib's trap too, and the process still ends by its signal.
TEST_F(HostPublishTest, AWorkersCrashSaysWhereItHappenedAndEndsByItsSignal)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address checker reports crashes itself";
#endif
    if (!HasWorkerThreads())
        GTEST_SKIP() << "one core: swhost has no worker thread";
    const struct
    {
        const char* fault;
        int signal;
        const char* name;
    } cases[] = {{"overflow", SIGSEGV, "Segmentation fault"},
                 {"abort", SIGABRT, "Aborted"},
                 {"trap", SIGTRAP, "Trace/breakpoint trap"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        RunAs as;
        as.environment = WithFault(std::string("SWHOST_FAULT_WORKER=") + c.fault);
        const Result r = Swhost({"publish", s_project, MakeTempDir("worker-crash") + "site"}, as);
        EXPECT_EQ(r.code, 128 + c.signal) << r.err;
        EXPECT_NE(r.err.find(std::string("swhost: crashed (") + c.name +
                             "); the calls that led there:\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(WORKER_FAULTS "("), std::string::npos)
            << "a frame of the worker's own calls: " << r.err;
    }
}
