// How publishing grows with a gallery's pictures: the same gallery at 1,000, 10,000 and 100,000
// pictures (ROWQUILT_BENCH_SCALES, a comma-separated list), each size against the one a tenth of
// it, in the same run. Publishing is linear when ten times the pictures take ten times as long;
// a search per picture shows as a ratio that grows with the size.
//
// The pictures are small (240 x 180, under 1 KB) so that encoding stays out of the way: each
// gets a grid copy (the one picture scaled down into the row height's box) and, since it lies
// within their boxes, a sharp and a large copy that are the file without its metadata. So every
// picture has three copies and an entry in the page line, as a photo would, for a small part of
// a photo's encoding.
//
// - BM_FirstPublish: swhost publish into an empty folder, with web-sized copies; run once a
//   size, since it is mostly encoding (and lays out the site the next benchmark publishes over).
// - BM_PublishAgain: the same publish with nothing changed: every picture is found unchanged in
//   the record, and the pages are compared and left; no encoding.
// - BM_FirstPublishOriginals: --original-images into an empty folder: the first publish without
//   encoding.
// - BM_SmallPicturesStep: the web-image step for pictures that need no copies (80 x 60 with an
//   EXIF block and a GPS position, published at their own address without it) against
//   --original-images, at each size up to 10,000 and for one picture, so that what the step costs
//   a picture can be told from what it costs once (loading and starting the image library).
//
// Each benchmark checks what was published (every picture's files, the page's entries, the
// record's verdict) and fails when it is wrong. Figures are medians of the iterations, wall time
// and the process's CPU time (user and system, which a loaded machine disturbs less).
#include <benchmark/benchmark.h>
#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/PhotoMetadata.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
fs::path g_work;
std::vector<int> g_scales;
bool g_failed = false;

// Per benchmark and size: the medians, wall and CPU, for the ratio against a tenth of the size.
std::map<std::string, std::map<int, std::pair<double, double>>> g_medians;

struct SRun
{
    double seconds = 0;
    double cpuSeconds = 0;
    bool ok = false;
};

// swhost with the given words, without a shell in between; what it prints goes to errors (its
// summary and warnings) or nowhere.
SRun Swhost(const std::vector<std::string>& words, const fs::path& errors = "/dev/null")
{
    std::vector<std::string> args = {std::string(ROWQUILT_APP_DIR) + "/swhost"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = Clock::now();
    pid_t pid = 0;
    SRun run;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        struct rusage usage
        {
        };
        ::wait4(pid, &status, 0, &usage);
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&files);
    return run;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The files of folder: its JPEG copies, or the AVIF twins beside them.
std::size_t FilesIn(const fs::path& folder, bool twins = false)
{
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        n += e.is_regular_file() && (e.path().extension() == ".avif") == twins ? 1 : 0;
    return n;
}

fs::path Pictures(const std::string& gallery)
{
    return g_work / ("pictures-" + gallery);
}

fs::path Project(const std::string& gallery)
{
    return g_work / (gallery + ".swp");
}

fs::path Site(const std::string& gallery, const char* kind)
{
    return g_work / (std::string(kind) + "-" + gallery);
}

std::string Gallery(int n)
{
    return std::to_string(n);
}

std::string SmallGallery(int n)
{
    return "small" + std::to_string(n);
}

std::string PictureName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "pic%06d.jpg", i);
    return name;
}

std::string Jpeg(int width, int height)
{
    void* buffer = nullptr;
    std::size_t size = 0;
    const vips::VImage xy = vips::VImage::xyz(width, height);
    (xy[0])
        .bandjoin(xy[1])
        .bandjoin(xy[0] + xy[1])
        .cast(VIPS_FORMAT_UCHAR)
        .write_to_buffer(".jpg", &buffer, &size, vips::VImage::option()->set("strip", true));
    const std::string jpeg(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return jpeg;
}

// n pictures of the given bytes, each a file of its own, and a project of one gallery of them.
bool MakeGallery(const std::string& gallery, int n, const std::string& bytes)
{
    fs::create_directories(Pictures(gallery));
    for (int i = 0; i < n; ++i)
        std::ofstream(Pictures(gallery) / PictureName(i), std::ios::binary) << bytes;
    return Swhost({"new", Project(gallery).string(), "--images", Pictures(gallery).string()}).ok;
}

bool MakeGalleries()
{
    const std::string plain = Jpeg(80, 60);
    const testing_support::Bytes exif = testing_support::InsertIntoJpeg(
        testing_support::Bytes(plain.begin(), plain.end()), testing_support::ExifSegment(1));
    const std::string small(exif.begin(), exif.end()), mid = Jpeg(240, 180);
    bool made = MakeGallery(SmallGallery(1), 1, small);
    for (const int n : g_scales)
        made = made && MakeGallery(Gallery(n), n, mid) &&
               (n > 10000 || MakeGallery(SmallGallery(n), n, small));
    return made;
}

SRun Publish(const std::string& gallery, const fs::path& site, const char* option = nullptr)
{
    std::vector<std::string> words = {"publish", Project(gallery).string(), site.string()};
    if (option)
        words.push_back(option);
    return Swhost(words, g_work / "publish.err");
}

// What is wrong with a site published with copies, or nothing: n pictures with three copies
// each and no AVIF twins, every one an entry of the page and of the page line, and the
// summary's verdict.
std::string CheckCopies(int n, const fs::path& site, int skipped)
{
    std::ostringstream wrong;
    const fs::path images = site / "images";
    for (const fs::path& folder : {images, images / "2x", images / "large"})
        if (FilesIn(folder) != std::size_t(n))
            wrong << folder << " holds " << FilesIn(folder) << " files, not " << n << "; ";
    // The pictures fit their sharp box as they are, so the page could offer no pair of AVIF twins.
    if (FilesIn(images, true) != 0)
        wrong << images << " holds " << FilesIn(images, true) << " AVIF twins; ";
    const std::string page = ReadText(site / "index.html");
    const std::size_t entries =
        Count(page, "<img src=\"images/") + Count(page, "{ \"src\" : \"images/");
    if (entries != std::size_t(n))
        wrong << "the page holds " << entries << " entries; ";
    const std::size_t line = page.find("$.fn.rowquilt.defaults.copies");
    const std::size_t sizes = Count(page.substr(0, page.find('\n', line)), "200,150");
    if (line == std::string::npos || sizes != std::size_t(n))
        wrong << "the page line gives " << sizes << " grid sizes; ";
    const std::string summary = ReadText(g_work / "publish.err");
    if (summary.find("swhost: " + std::to_string(n) + " images, ") == std::string::npos ||
        summary.find("; " + std::to_string(skipped) + " skipped") == std::string::npos)
        wrong << "the summary reads: " << summary;
    return wrong.str();
}

// A site whose pictures are at their own address only: as they are (the originals' publish) or
// without their EXIF block (the step's, for pictures that need no copies).
std::string CheckOwnAddressOnly(const std::string& gallery, int n, const fs::path& site,
                                bool asTheyAre)
{
    const std::string source = ReadText(Pictures(gallery) / PictureName(0));
    for (int i = 0; i < n; ++i)
    {
        const std::string published = ReadText(site / "images" / PictureName(i));
        if (asTheyAre ? published != source
                      : published.empty() || published.find("Exif") != std::string::npos)
            return "images/" + PictureName(i) +
                   (asTheyAre ? " is not the picture's own bytes"
                              : " is missing or keeps its EXIF block");
    }
    if (fs::exists(site / "images" / "2x") && FilesIn(site / "images" / "2x") != 0)
        return "copies were made";
    return {};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// Times publish (after prepare, untimed) each iteration, checks each result, and gives the
// medians per picture and against the size a tenth of this one.
template <typename Prepare, typename Run, typename Check>
void Measure(benchmark::State& state, const std::string& name, Prepare prepare, Run run,
             Check check)
{
    const int n = int(state.range(0));
    std::vector<double> wall, cpu;
    for (auto _ : state)
    {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const SRun r = run();
        state.SetIterationTime(r.seconds);
        const std::string wrong =
            r.ok ? check() : "swhost failed: " + ReadText(g_work / "publish.err");
        if (!wrong.empty())
        {
            state.SkipWithError(wrong.c_str());
            g_failed = true;
            return;
        }
        wall.push_back(r.seconds);
        cpu.push_back(r.cpuSeconds);
    }
    const std::pair<double, double> medians{Median(wall), Median(cpu)};
    g_medians[name][n] = medians;
    state.counters["pictures"] = n;
    state.counters["us_per_picture"] = medians.first * 1e6 / n;
    state.counters["cpu_us_per_picture"] = medians.second * 1e6 / n;
    const auto tenth = g_medians[name].find(n / 10);
    if (n % 10 == 0 && tenth != g_medians[name].end())
    {
        state.counters["ratio_vs_tenth"] = medians.first / tenth->second.first;
        state.counters["cpu_ratio_vs_tenth"] = medians.second / tenth->second.second;
    }
}

void BM_FirstPublish(benchmark::State& state)
{
    const int n = int(state.range(0));
    const fs::path site = Site(Gallery(n), "copies");
    Measure(
        state, "first", [&] { fs::remove_all(site); }, [&] { return Publish(Gallery(n), site); },
        [&] { return CheckCopies(n, site, 0); });
}

void BM_PublishAgain(benchmark::State& state)
{
    const int n = int(state.range(0));
    const fs::path site = Site(Gallery(n), "copies");
    Measure(
        state, "again", [&] {},
        [&]
        {
            if (!fs::exists(site))
                Publish(Gallery(n), site);
            return Publish(Gallery(n), site);
        },
        [&] { return CheckCopies(n, site, n); });
}

void BM_FirstPublishOriginals(benchmark::State& state)
{
    const int n = int(state.range(0));
    const fs::path site = Site(Gallery(n), "originals");
    Measure(
        state, "originals", [&] { fs::remove_all(site); },
        [&] { return Publish(Gallery(n), site, "--original-images"); },
        [&] { return CheckOwnAddressOnly(Gallery(n), n, site, true); });
}

// Each iteration publishes the n small pictures and the one, with the step and as originals,
// into empty folders, in an order that turns from one iteration to the next; the ratios are
// taken within an iteration and their medians reported.
void BM_SmallPicturesStep(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<double> whole, perPicture, stepMs, originalsMs;
    int round = 0;
    for (auto _ : state)
    {
        struct SCase
        {
            int pictures;
            bool step;
            double seconds;
        } cases[] = {{n, true, 0}, {n, false, 0}, {1, true, 0}, {1, false, 0}};
        for (int k = 0; k < 4; ++k)
        {
            SCase& c = cases[(k + round) % 4];
            const fs::path site = Site(SmallGallery(c.pictures), c.step ? "step" : "originals");
            fs::remove_all(site);
            const SRun r =
                Publish(SmallGallery(c.pictures), site, c.step ? nullptr : "--original-images");
            const std::string wrong =
                r.ok ? CheckOwnAddressOnly(SmallGallery(c.pictures), c.pictures, site, !c.step)
                     : "swhost failed: " + ReadText(g_work / "publish.err");
            if (!wrong.empty())
            {
                state.SkipWithError(wrong.c_str());
                g_failed = true;
                return;
            }
            c.seconds = r.seconds;
        }
        ++round;
        state.SetIterationTime(cases[0].seconds);
        whole.push_back(cases[0].seconds / cases[1].seconds);
        perPicture.push_back((cases[0].seconds - cases[2].seconds) /
                             (cases[1].seconds - cases[3].seconds));
        stepMs.push_back(cases[0].seconds * 1e3);
        originalsMs.push_back(cases[1].seconds * 1e3);
    }
    state.counters["pictures"] = n;
    state.counters["step_ms"] = Median(stepMs);
    state.counters["originals_ms"] = Median(originalsMs);
    state.counters["ratio_vs_originals"] = Median(whole);
    state.counters["per_picture_ratio_vs_originals"] = Median(perPicture);
}

void Register()
{
    for (const int n : g_scales)
    {
        benchmark::RegisterBenchmark("BM_FirstPublish", BM_FirstPublish)
            ->Arg(n)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PublishAgain", BM_PublishAgain)
            ->Arg(n)
            ->Iterations(5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_FirstPublishOriginals", BM_FirstPublishOriginals)
            ->Arg(n)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const int n : g_scales)
        if (n <= 10000)
            benchmark::RegisterBenchmark("BM_SmallPicturesStep", BM_SmallPicturesStep)
                ->Arg(n)
                ->Iterations(7)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
}
} // namespace

int main(int argc, char** argv)
{
    const char* scales = std::getenv("ROWQUILT_BENCH_SCALES");
    std::istringstream list(scales && *scales ? scales : "1000,10000,100000");
    for (std::string item; std::getline(list, item, ',');)
        if (std::atoi(item.c_str()) > 0)
            g_scales.push_back(std::atoi(item.c_str()));
    std::sort(g_scales.begin(), g_scales.end());
    if (g_scales.empty() || VIPS_INIT(argv[0]))
        return 1;
    g_work = fs::temp_directory_path() / ("rowquilt-scale-bench-" + std::to_string(::getpid()));
    const bool made = MakeGalleries();
    vips_shutdown();
    if (made)
    {
        Register();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    fs::remove_all(g_work);
    return made && !g_failed ? 0 : 1;
}
