// Publishing a gallery of 1,000 pictures of 256 KB against cp -r of the same files, into an empty
// folder (cold) and over an earlier copy (warm), in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/CSitewrightExtension.h"
#include "core/RowquiltModule.h"
#include "platform/CWinApp.h"

namespace fs = std::filesystem;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kImages = 1000;
constexpr std::size_t kImageBytes = 256 * 1024;

fs::path& WorkFolder()
{
    static fs::path folder;
    return folder;
}

fs::path SourceFolder()
{
    return WorkFolder() / "pictures";
}

void MakePictures()
{
    fs::create_directories(SourceFolder());
    std::mt19937 random(7);
    std::vector<char> bytes(kImageBytes);
    for (int i = 0; i < kImages; ++i)
    {
        for (char& b : bytes)
            b = char(random());
        char name[32];
        std::snprintf(name, sizeof name, "img_%04d.jpg", i);
        std::ofstream(SourceFolder() / name, std::ios::binary).write(bytes.data(), bytes.size());
    }
}

class CBenchGallery : public CSitewrightExtension
{
public:
    CBenchGallery()
    {
        m_strLightbox = u"(none)";
        CStringArray map;
        map.Add(CString(u"jpg|images"));
        SetPublishFolders(map);
        for (int i = 0; i < kImages; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "img_%04d.jpg", i);
            m_arrImages.Add(CString::FromUtf8((SourceFolder() / name).string() + "|Title||| "));
        }
    }
};

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void BM_CopyFiles(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    CBenchGallery gallery;
    const fs::path ours = WorkFolder() / "ours";
    const fs::path theirs = WorkFolder() / "cp";
    const std::string cp =
        "cp -r '" + SourceFolder().string() + "/.' '" + (theirs / "images").string() + "/'";
    double oursSeconds = 0, cpSeconds = 0;
    if (warm)
    {
        fs::create_directories(theirs / "images");
        gallery.CopyFiles(CString::FromUtf8(ours.string() + "/"), u"");
        (void)std::system(cp.c_str());
    }
    for (auto _ : state)
    {
        if (!warm)
        {
            fs::remove_all(ours);
            fs::remove_all(theirs);
            fs::create_directories(ours);
            fs::create_directories(theirs / "images");
        }
        // Taking turns at going first shares out the file system's work left over from the
        // previous round (freeing the deleted copies).
        const bool oursFirst = state.iterations() % 2 == 0;
        double oursTime = 0, cpTime = 0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const auto t0 = Clock::now();
            if ((turn == 0) == oursFirst)
            {
                gallery.CopyFiles(CString::FromUtf8(ours.string() + "/"), u"");
                oursTime = Seconds(t0, Clock::now());
            }
            else
            {
                if (std::system(cp.c_str()) != 0)
                    state.SkipWithError("cp failed");
                cpTime = Seconds(t0, Clock::now());
            }
        }
        oursSeconds += oursTime;
        cpSeconds += cpTime;
        state.SetIterationTime(oursTime);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = oursSeconds / n * 1e3;
    state.counters["cp_ms"] = cpSeconds / n * 1e3;
    state.counters["ratio_vs_cp"] = oursSeconds / cpSeconds;
    fs::remove_all(ours);
    fs::remove_all(theirs);
}
BENCHMARK(BM_CopyFiles)
    ->ArgName("warm")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
    CWinApp app(u"Sitewright", u"Designer");
    SetRowquiltModule(
        AfxRegisterModule(&RowquiltResources(), reinterpret_cast<const void*>(&main)));
    WorkFolder() =
        fs::temp_directory_path() / ("rowquilt-copy-bench-" + std::to_string(::getpid()));
    MakePictures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxUnregisterModule(RowquiltModule());
    fs::remove_all(WorkFolder());
    return 0;
}
