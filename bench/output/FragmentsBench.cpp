// The page fragments of large galleries against the floor: appending the same number of UTF-16
// units, in as many pieces, into a reserved std::u16string.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/CSitewrightExtension.h"
#include "platform/CWinApp.h"
#include "platform/Profile.h"

namespace
{
using Clock = std::chrono::steady_clock;

class CBenchGallery : public CSitewrightExtension
{
public:
    CBenchGallery(int entries, const char16_t* lightbox, int imagesPerPage)
    {
        m_strLightbox = lightbox;
        m_nImagesPerPage = imagesPerPage;
        m_nCaptionDisplay = 1;
        CStringArray map;
        map.Add(CString(u"jpg|images"));
        map.Add(CString(u"js|js"));
        SetPublishFolders(map);
        SetSharedFolder(u"../");
        for (int i = 0; i < entries; ++i)
        {
            CString entry;
            entry.Format(u"C:\\Users\\me\\Pictures\\Holiday 2023\\IMG_%06d.jpg|Beach %d|"
                         u"The sea at dawn\r\nsecond line|page%d.html|_blank",
                         i, i, i);
            m_arrImages.Add(entry);
        }
    }
};

enum Fragment
{
    kHtml,
    kScript,
    kCss
};
const char* const kFragmentNames[] = {"GetHtml", "GetDocumentReadyScript", "GetCSS"};

CString Produce(CBenchGallery& gallery, Fragment fragment)
{
    switch (fragment)
    {
    case kHtml:
        return gallery.GetHtml(u"");
    case kScript:
        return gallery.GetDocumentReadyScript();
    default:
        return gallery.GetCSS();
    }
}

// Seconds per entry of the fragment and of its floor (medians), and the samples they were taken
// from, by fragment, lightbox and size, for the scaling summary.
struct CPerEntry
{
    double seconds;
    double floorSeconds;
    std::int64_t samples;
};
std::map<std::tuple<int, bool, int>, CPerEntry>& PerEntry()
{
    static std::map<std::tuple<int, bool, int>, CPerEntry> results;
    return results;
}
// Fewer samples than this make a per-entry figure the chance of a noisy moment.
constexpr std::int64_t kEnoughSamples = 10;

void BM_Fragment(benchmark::State& state)
{
    const auto fragment = Fragment(state.range(0));
    const bool lightbox = state.range(1) != 0;
    const int entries = int(state.range(2));
    // The markup shows every image; the script lists all but the first page.
    CBenchGallery gallery(entries, lightbox ? u"magnificpopup" : u"(none)",
                          fragment == kHtml ? 0 : 10);
    const CString first = Produce(gallery, fragment);
    const std::size_t total = std::size_t(first.GetLength());
    // The style sheet does not grow with the gallery: its pieces are its lines.
    std::size_t pieces = std::size_t(std::max(entries, 1));
    if (fragment == kCss)
        pieces = std::size_t(std::count(first.Str().begin(), first.Str().end(), u'\n'));
    const std::u16string piece(std::max<std::size_t>(total / pieces, 1), u'x');

    std::vector<double> floorSeconds, seconds, ratios;
    auto sample = [&]
    {
        // Both texts are made the same way, a fresh reserved string each time, and each is freed
        // outside the timed parts (the host frees the fragment after use), before the other is
        // made, so that both find the allocator in the same state. The fragment's text is
        // compared with the first one made, so that a fast run that writes other bytes fails.
        double f = 0, s = 0;
        auto makeFloor = [&]
        {
            std::optional<std::u16string> floor(std::in_place);
            const auto t0 = Clock::now();
            floor->reserve(total);
            for (std::size_t i = 0; i < pieces; ++i)
                floor->append(piece);
            benchmark::DoNotOptimize(floor->data());
            f = std::chrono::duration<double>(Clock::now() - t0).count();
        };
        auto makeFragment = [&]
        {
            std::optional<CString> text(std::in_place);
            const auto t0 = Clock::now();
            *text = Produce(gallery, fragment);
            benchmark::DoNotOptimize(text->GetString());
            s = std::chrono::duration<double>(Clock::now() - t0).count();
            if (*text != first)
                state.SkipWithError("the fragment differs from the first one made");
        };
        bench::InTurn(ratios.size(), makeFloor, makeFragment);
        floorSeconds.push_back(f);
        seconds.push_back(s);
        ratios.push_back(s / std::max(f, 1e-12));
        return s;
    };
    bench::TakeSamples(state, sample);
    const double perPiece = 1e9 / double(pieces);
    state.counters["units"] = double(total);
    state.counters["ns_per_piece"] = bench::Median(seconds) * perPiece;
    state.counters["floor_ns_per_piece"] = bench::Median(floorSeconds) * perPiece;
    // The two are timed next to each other in every sample, so their ratio there sees the
    // same machine; the median of those ratios is what a busy machine disturbs least.
    state.counters["ratio_vs_floor"] = bench::Median(ratios);
    state.counters["samples"] = double(ratios.size());
    PerEntry()[{int(fragment), lightbox, entries}] = {bench::Median(seconds) / double(pieces),
                                                      bench::Median(floorSeconds) / double(pieces),
                                                      std::int64_t(ratios.size())};
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (int fragment : {kHtml, kScript, kCss})
        for (int lightbox : {0, 1})
            for (int entries : {100, 1000, 10000, 100000})
                b->Args({fragment, lightbox, entries});
}
BENCHMARK(BM_Fragment)->Apply(Arguments)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::string MakeAppFolder()
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("rowquilt-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "lightbox" / "magnificpopup");
    std::ofstream(dir / "lightbox" / "magnificpopup" / "lightbox.ini")
        << "[attribute]\nrel=$ID$\n[init]\nscript=$('#$ID$').magnificPopup({$SETTINGS$});\n"
           "settings=\"delegate:'a', type:'image'\"\n";
    return dir.string();
}
} // namespace

int main(int argc, char** argv)
{
    // A long-running host keeps its heap: freed memory is not handed back to the system, so the
    // floor and the fragment both write into pages that are already there, at every size, rather
    // than into fresh ones whose page faults would drown what is measured.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_MAX, 0);
    // The lightbox package was installed long before the pages are made; the INI reader keeps
    // re-reading a file written within the last seconds, which this one is not meant to be.
    platform::SetIniClock([] { return std::time(nullptr) + 3600; });
    CWinApp app(u"Sitewright", u"Designer");
    const std::string folder = MakeAppFolder();
    app.SetApplicationFolder(CString::FromUtf8(folder));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nPer entry at 100,000 against 10,000 entries: fragment, floor, above floor\n");
    for (int fragment : {kHtml, kScript})
        for (bool lightbox : {false, true})
        {
            const auto small = PerEntry().find({fragment, lightbox, 10000});
            const auto large = PerEntry().find({fragment, lightbox, 100000});
            if (small == PerEntry().end() || large == PerEntry().end())
                continue;
            const auto [fs, ff, fi] = small->second;
            const auto [ls, lf, li] = large->second;
            const char* const name = lightbox ? "magnificpopup" : "(none)";
            if (std::min(fi, li) < kEnoughSamples)
                std::printf("  %-24s %-14s too few samples (%lld); run with a longer "
                            "--benchmark_min_time\n",
                            kFragmentNames[fragment], name, (long long)std::min(fi, li));
            else
                std::printf("  %-24s %-14s %.2f %.2f %.2f\n", kFragmentNames[fragment], name,
                            ls / fs, lf / ff, (ls - lf) / (fs - ff));
        }
    std::filesystem::remove_all(folder);
    return 0;
}
