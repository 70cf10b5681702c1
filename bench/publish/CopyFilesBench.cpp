// Publishing a gallery of 1,000 pictures of 256 KB against cp -r of the same files, in the same
// run, three ways: into an empty folder, over a site whose files all change (the pictures swap
// between two sets of the same names), and over a site that is already up to date.
//
// BM_CopyFiles times the module's CopyFiles inside this process; BM_SwhostPublish times what a
// user waits for, `swhost publish --original-images` as a process, start-up included. cp is
// spawned directly, with no shell in between, so both sides pay the same for a process. After
// every round both sites must hold the pictures' bytes. BM_Startup puts swhost's start-up beside
// a bare program that loads the same Qt libraries and does nothing, and beside an empty process.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/CSitewrightExtension.h"
#include "core/RowquiltModule.h"
#include "platform/CWinApp.h"

extern char** environ;

namespace fs = std::filesystem;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr std::size_t kImageBytes = 256 * 1024;

enum ESite
{
    kEmpty,     // a fresh folder each round
    kExisting,  // every file there, each with other bytes
    kUnchanged, // every file there with the bytes it would get
};

// The suite's short run takes fewer pictures (ROWQUILT_BENCH_IMAGES); the figures come from 1,000.
int ImageCount()
{
    static const int count = []
    {
        const char* text = std::getenv("ROWQUILT_BENCH_IMAGES");
        const int n = text ? std::atoi(text) : 0;
        return n > 0 ? n : 1000;
    }();
    return count;
}

fs::path& WorkFolder()
{
    static fs::path folder;
    return folder;
}

// Two sets of pictures with the same names and other bytes: publishing them in turn changes
// every file of the site.
fs::path SourceFolder(int set)
{
    return WorkFolder() / (set == 0 ? "pictures" : "pictures-other");
}

std::string ImageName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "img_%04d.jpg", i);
    return name;
}

void MakePictures(int set)
{
    fs::create_directories(SourceFolder(set));
    std::mt19937 random(7 + set);
    std::vector<char> bytes(kImageBytes);
    for (int i = 0; i < ImageCount(); ++i)
    {
        for (char& b : bytes)
            b = char(random());
        std::ofstream(SourceFolder(set) / ImageName(i), std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
}

// Runs a program with its output discarded; its exit status, or -1 when it could not run.
int Spawn(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> CopyCommand(int set, const fs::path& site)
{
    return {"cp", "-r", (SourceFolder(set) / ".").string(), (site / "images").string() + "/"};
}

// Whether folder holds every picture of set with its exact bytes.
bool HoldsPictures(const fs::path& folder, int set)
{
    static std::vector<char> expected(kImageBytes), found(kImageBytes);
    for (int i = 0; i < ImageCount(); ++i)
    {
        const fs::path copy = folder / ImageName(i);
        std::error_code error;
        if (fs::file_size(copy, error) != kImageBytes)
            return false;
        std::ifstream(SourceFolder(set) / ImageName(i), std::ios::binary)
            .read(expected.data(), std::streamsize(kImageBytes));
        std::ifstream(copy, std::ios::binary).read(found.data(), std::streamsize(kImageBytes));
        if (std::memcmp(expected.data(), found.data(), kImageBytes) != 0)
            return false;
    }
    return true;
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// One round: ours and cp each publish set into their site, taking turns at going first to share
// out the file system's work left over from the round before (freeing replaced copies).
struct SRound
{
    double m_ours = 0;
    double m_cp = 0;
};

template <typename Ours>
SRound TimeRound(benchmark::State& state, ESite site, int round, const fs::path& oursSite,
                 const fs::path& cpSite, Ours&& ours)
{
    if (site == kEmpty)
    {
        fs::remove_all(oursSite);
        fs::remove_all(cpSite);
        fs::create_directories(oursSite);
    }
    fs::create_directories(cpSite / "images");
    const int set = site == kExisting ? round % 2 : 0;
    SRound times;
    bench::InTurn(
        std::size_t(round),
        [&]
        {
            const auto t0 = Clock::now();
            if (!ours(set))
                state.SkipWithError("publishing failed");
            times.m_ours = Seconds(t0, Clock::now());
        },
        [&]
        {
            const auto t0 = Clock::now();
            if (Spawn(CopyCommand(set, cpSite)) != 0)
                state.SkipWithError("cp failed");
            times.m_cp = Seconds(t0, Clock::now());
        });
    if (!HoldsPictures(oursSite / "images", set) || !HoldsPictures(cpSite / "images", set))
        state.SkipWithError("a site does not hold the pictures' bytes");
    return times;
}

template <typename Ours> void RunAgainstCp(benchmark::State& state, const char* name, Ours&& ours)
{
    const ESite site = ESite(state.range(0));
    const fs::path oursSite = WorkFolder() / (std::string(name) + "-ours");
    const fs::path cpSite = WorkFolder() / (std::string(name) + "-cp");
    fs::remove_all(oursSite);
    fs::remove_all(cpSite);
    int round = 0;
    // Over an existing site the first timed round must find the other set's files in place.
    if (site != kEmpty)
        TimeRound(state, site, site == kExisting ? 1 : 0, oursSite, cpSite, ours);
    std::vector<double> oursSeconds, cpSeconds, ratios;
    auto sample = [&]
    {
        const SRound t = TimeRound(state, site, round++, oursSite, cpSite, ours);
        oursSeconds.push_back(t.m_ours);
        cpSeconds.push_back(t.m_cp);
        ratios.push_back(t.m_ours / t.m_cp);
        return t.m_ours;
    };
    bench::TakeSamples(state, sample);
    state.counters["ms"] = bench::Median(oursSeconds) * 1e3;
    state.counters["cp_ms"] = bench::Median(cpSeconds) * 1e3;
    state.counters["ratio_vs_cp"] = bench::Median(ratios);
    state.counters["samples"] = double(ratios.size());
    fs::remove_all(oursSite);
    fs::remove_all(cpSite);
}

class CBenchGallery : public CSitewrightExtension
{
public:
    explicit CBenchGallery(int set)
    {
        m_strLightbox = u"(none)";
        CStringArray map;
        map.Add(CString(u"jpg|images"));
        SetPublishFolders(map);
        for (int i = 0; i < ImageCount(); ++i)
            m_arrImages.Add(
                CString::FromUtf8((SourceFolder(set) / ImageName(i)).string() + "|Title||| "));
    }
};

void BM_CopyFiles(benchmark::State& state)
{
    CBenchGallery first(0), second(1);
    const CString site = CString::FromUtf8((WorkFolder() / "copyfiles-ours").string() + "/");
    RunAgainstCp(state, "copyfiles",
                 [&](int set) { return (set == 0 ? first : second).CopyFiles(site, u"") == 1; });
}

std::string Swhost()
{
    if (const char* other = std::getenv("ROWQUILT_BENCH_SWHOST"))
        return other;
    return std::string(ROWQUILT_APP_DIR) + "/swhost";
}

fs::path ProjectFile(int set)
{
    return WorkFolder() / ("site-" + std::to_string(set) + ".swp");
}

// A project of one gallery of the pictures, without a lightbox, so that the site holds what cp
// copies and only the page, its script and jQuery besides.
bool MakeProject(int set)
{
    return Spawn({Swhost(), "new", ProjectFile(set).string(), "--images",
                  SourceFolder(set).string()}) == 0 &&
           Spawn({Swhost(), "set", ProjectFile(set).string(), "1", "m_strLightbox=(none)"}) == 0;
}

void BM_SwhostPublish(benchmark::State& state)
{
    if (!fs::exists(ProjectFile(0)) && !(MakeProject(0) && MakeProject(1)))
    {
        state.SkipWithError("swhost cannot make the projects");
        return;
    }
    const std::string site = (WorkFolder() / "swhost-ours").string();
    RunAgainstCp(state, "swhost",
                 [&](int set)
                 {
                     return Spawn({Swhost(), "publish", ProjectFile(set).string(), site,
                                   "--original-images"}) == 0;
                 });
}

// swhost's start-up for commands that draw and encode nothing, against a program that loads the
// same Qt libraries and returns, and against an empty process, in turns.
void BM_Startup(benchmark::State& state)
{
    const fs::path project = WorkFolder() / "small.swp";
    const fs::path site = WorkFolder() / "small-site";
    if (!fs::exists(project) &&
        Spawn({Swhost(), "new", project.string(), (SourceFolder(0) / ImageName(0)).string()}) != 0)
    {
        state.SkipWithError("swhost cannot make the project");
        return;
    }
    const std::vector<std::string> command =
        state.range(0) == 0 ? std::vector<std::string>{Swhost(), "show", project.string()}
                            : std::vector<std::string>{Swhost(), "publish", project.string(),
                                                       site.string(), "--original-images"};
    const std::vector<std::string> programs[] = {command, {ROWQUILT_BARE_QT_PROGRAM}, {"true"}};
    std::vector<double> seconds[std::size(programs)], ratios;
    auto sample = [&]
    {
        double now[std::size(programs)] = {};
        // Each takes its turn at going first.
        for (std::size_t k = 0; k < std::size(programs); ++k)
        {
            const std::size_t which = (k + ratios.size()) % std::size(programs);
            const auto t0 = Clock::now();
            if (Spawn(programs[which]) != 0)
                state.SkipWithError("a program failed");
            now[which] = Seconds(t0, Clock::now());
        }
        for (std::size_t k = 0; k < std::size(programs); ++k)
            seconds[k].push_back(now[k]);
        ratios.push_back(now[0] / now[1]);
        return now[0];
    };
    bench::TakeSamples(state, sample);
    state.counters["ms"] = bench::Median(seconds[0]) * 1e3;
    state.counters["bare_qt_program_ms"] = bench::Median(seconds[1]) * 1e3;
    state.counters["empty_process_ms"] = bench::Median(seconds[2]) * 1e3;
    state.counters["ratio_vs_bare_qt_program"] = bench::Median(ratios);
    state.counters["samples"] = double(ratios.size());
}

void SiteArguments(benchmark::internal::Benchmark* b)
{
    b->ArgName("site")->Arg(kEmpty)->Arg(kExisting)->Arg(kUnchanged);
}

// At least five rounds each, however short the run: the suite's run takes those, a run of the
// program itself as many as its --benchmark_min_time allows.
BENCHMARK(BM_CopyFiles)->Apply(SiteArguments)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwhostPublish)->Apply(SiteArguments)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup)
    ->ArgName("publish")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    CWinApp app(u"Sitewright", u"Designer");
    SetRowquiltModule(
        AfxRegisterModule(&RowquiltResources(), reinterpret_cast<const void*>(&main)));
    WorkFolder() =
        fs::temp_directory_path() / ("rowquilt-copy-bench-" + std::to_string(::getpid()));
    MakePictures(0);
    MakePictures(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxUnregisterModule(RowquiltModule());
    fs::remove_all(WorkFolder());
    return 0;
}
