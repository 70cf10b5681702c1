// Publishing a gallery of camera photos: swhost publish, which makes each photo's three copies
// (grid, sharp, large), against vipsthumbnail making the large copy alone, run over the same
// files with the same number of parallel jobs, and against the same work done with Qt's
// image I/O, all in one run; then publishing again with nothing changed against the first time.
//
// The photos are made here: 4000 x 3000 noise over gradients (they compress like photos, about
// 3-5 MB at quality 92), each with an EXIF block holding an orientation and a GPS position. The
// process keeps itself to WORKERS cores (ROWQUILT_BENCH_WORKERS, 4 unless set) and everything it
// starts inherits that, so that the three contenders get the same cores. ROWQUILT_BENCH_PHOTOS
// sets how many photos (200 unless set; the test suite uses a handful).
//
// The cost of the step for each image whatever its size: a gallery of small pictures
// (ROWQUILT_BENCH_SMALL, 1,000 unless set) published with the step against --original-images,
// which only copies them.
//
// Every run is checked: each photo must have its three copies, upright, in the proportions of the
// photo, the large one filling its box and the sharp one twice the grid one; each contender's
// copies must fill the large box; each small picture must be published at its own size. The
// contenders take turns at going first, and the figures are medians of per-iteration times and
// ratios.
#include <benchmark/benchmark.h>
// Before Qt's headers, whose keyword macros clash with GLib's.
#include <vips/vips8>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSize>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/BenchSupport.h"
#include "tests/support/PhotoMetadata.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
// Phones store most photos turned: upright, right, upside down, left.
constexpr int kOrientations[] = {1, 6, 3, 8};
constexpr int kLargeBox = 2560;

int g_workers = 4;
int g_photos = 200;
int g_small = 1000;
fs::path g_work;
double g_firstPublishSeconds = 0;

fs::path Photos()
{
    return g_work / "photos";
}

int EnvNumber(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct SRun
{
    double seconds = 0;
    double peakMb = 0; // the largest resident size of the process (and what it waited for)
    bool ok = false;
};

// Runs body in a child process: its time and its peak memory, without the parent's.
template <typename F> SRun InChild(F body)
{
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    struct rusage usage
    {
    };
    ::wait4(pid, &status, 0, &usage);
    SRun run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

SRun Shell(const std::string& command)
{
    return InChild([&] { return ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr), 127; });
}

std::string PhotoName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
    return name;
}

void MakePhotos()
{
    fs::create_directories(Photos());
    const SRun made = InChild(
        []
        {
            if (VIPS_INIT("web_images_bench"))
                return 1;
            std::atomic<int> next{0};
            const auto worker = [&]
            {
                for (int i; (i = next++) < g_photos;)
                {
                    using vips::VImage;
                    const VImage xy = VImage::xyz(4000, 3000);
                    const double turn = (i % 7) / 7.0;
                    const VImage noise = VImage::gaussnoise(
                        4000, 3000, VImage::option()->set("sigma", 9.0)->set("seed", i));
                    const VImage r = xy[0] * (150.0 / 4000) + noise + 40 * turn;
                    const VImage g = xy[1] * (150.0 / 3000) + noise * 0.8 + 60;
                    const VImage b = (xy[0] + xy[1]) * (100.0 / 7000) + noise * 0.6 + 100 * turn;
                    const VImage photo = r.bandjoin(g).bandjoin(b).cast(VIPS_FORMAT_UCHAR);
                    void* buffer = nullptr;
                    std::size_t size = 0;
                    photo.write_to_buffer(".jpg", &buffer, &size,
                                          VImage::option()->set("Q", 92)->set("strip", true));
                    const testing_support::Bytes jpeg(static_cast<unsigned char*>(buffer),
                                                      static_cast<unsigned char*>(buffer) + size);
                    g_free(buffer);
                    const testing_support::Bytes file = testing_support::InsertIntoJpeg(
                        jpeg, testing_support::ExifSegment(kOrientations[i % 4]));
                    std::ofstream(Photos() / PhotoName(i), std::ios::binary)
                        .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
                }
            };
            std::vector<std::thread> threads;
            for (int t = 0; t < g_workers; ++t)
                threads.emplace_back(worker);
            for (std::thread& t : threads)
                t.join();
            return 0;
        });
    if (!made.ok)
        std::abort();
}

std::uintmax_t FolderBytes(const fs::path& folder)
{
    std::uintmax_t bytes = 0;
    if (fs::exists(folder))
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                bytes += e.file_size();
    return bytes;
}

std::string Swhost()
{
    return Quote(std::string(ROWQUILT_APP_DIR) + "/swhost");
}

SRun PublishWithSwhost(const fs::path& out)
{
    return Shell("exec " + Swhost() + " publish " + Quote((g_work / "p.swp").string()) + " " +
                 Quote(out.string()) + " >/dev/null 2>" + Quote((g_work / "publish.err").string()));
}

// vipsthumbnail as its users run it over a folder; one libvips thread per job, as swhost uses.
SRun PublishWithVipsthumbnail(const fs::path& out)
{
    fs::create_directories(out);
    // Batches small enough that every job gets several, large enough that starting a process
    // costs little.
    const int batch = std::max(1, g_photos / (g_workers * 5));
    return Shell("cd " + Quote(Photos().string()) + " && ls | VIPS_CONCURRENCY=1 xargs -P " +
                 std::to_string(g_workers) + " -n " + std::to_string(batch) +
                 " vipsthumbnail --size 2560 -o " + Quote(out.string() + "/%s.jpg[Q=85,strip]"));
}

// The same work with Qt's image I/O: scaled while reading (libjpeg's 1/2, 1/4, 1/8 where they
// fit, the rest smoothed), turned by the EXIF orientation, written at quality 85 without metadata.
SRun PublishWithQt(const fs::path& out)
{
    fs::create_directories(out);
    return InChild(
        [&]
        {
            std::atomic<int> next{0};
            std::atomic<bool> ok{true};
            const auto worker = [&]
            {
                for (int i; (i = next++) < g_photos;)
                {
                    QImageReader reader(QString::fromStdString((Photos() / PhotoName(i)).string()));
                    reader.setAutoTransform(true);
                    const QSize size = reader.size();
                    if (std::max(size.width(), size.height()) > 2560)
                        reader.setScaledSize(size.scaled(2560, 2560, Qt::KeepAspectRatio));
                    const QImage image = reader.read();
                    QImageWriter writer(QString::fromStdString((out / PhotoName(i)).string()),
                                        "jpg");
                    writer.setQuality(85);
                    if (image.isNull() || !writer.write(image))
                        ok = false;
                }
            };
            std::vector<std::thread> threads;
            for (int t = 0; t < g_workers; ++t)
                threads.emplace_back(worker);
            for (std::thread& t : threads)
                t.join();
            return ok ? 0 : 1;
        });
}

// The photo's size as it is shown: its EXIF orientation applied.
QSize UprightSize(int i)
{
    return kOrientations[i % 4] == 6 || kOrientations[i % 4] == 8 ? QSize(3000, 4000)
                                                                  : QSize(4000, 3000);
}

QSize ImageSize(const fs::path& file)
{
    return QImageReader(QString::fromStdString(file.string())).size();
}

// Whether copy shows the whole upright photo: its sides in the photo's proportion, to the pixel.
bool UprightWhole(const QSize& copy, const QSize& upright)
{
    if (copy.isEmpty())
        return false;
    const double height = double(copy.width()) * upright.height() / upright.width();
    return std::abs(height - copy.height()) <= 1.0;
}

bool FillsLargeBox(const QSize& copy, int i)
{
    return UprightWhole(copy, UprightSize(i)) && std::max(copy.width(), copy.height()) == kLargeBox;
}

// Whether swhost published every photo as its grid, sharp and large copies. Other files beside
// them (other formats of the same copies) are not looked at.
bool HoldsThreeCopies(const fs::path& site)
{
    const fs::path images = site / "images";
    for (int i = 0; i < g_photos; ++i)
    {
        const QSize grid = ImageSize(images / PhotoName(i));
        const QSize sharp = ImageSize(images / "2x" / PhotoName(i));
        const QSize large = ImageSize(images / "large" / PhotoName(i));
        const QSize upright = UprightSize(i);
        if (!UprightWhole(grid, upright) || !UprightWhole(sharp, upright) ||
            !FillsLargeBox(large, i))
            return false;
        // Twice the grid box, where the large box does not hold it back.
        if (std::abs(sharp.height() - 2 * grid.height()) > 2 || sharp.height() >= large.height())
            return false;
    }
    return true;
}

// Whether folder holds each photo's large copy, under the photo's name.
bool HoldsLargeCopies(const fs::path& folder)
{
    for (int i = 0; i < g_photos; ++i)
        if (!FillsLargeBox(ImageSize(folder / PhotoName(i)), i))
            return false;
    return true;
}

void BM_FirstPublish(benchmark::State& state)
{
    const double originals = double(FolderBytes(Photos()));
    std::vector<double> ours, baseline, qt, ratios, qtRatios, peak, qtPeak;
    for (auto _ : state)
    {
        fs::remove_all(g_work / "swhost");
        fs::remove_all(g_work / "vipsthumbnail");
        fs::remove_all(g_work / "qt");
        // Each contender goes first in its turn.
        SRun runs[3];
        for (std::size_t k = 0; k < 3; ++k)
            switch (const std::size_t which = (k + ours.size()) % 3)
            {
            case 0:
                runs[which] = PublishWithSwhost(g_work / "swhost");
                break;
            case 1:
                runs[which] = PublishWithVipsthumbnail(g_work / "vipsthumbnail");
                break;
            default:
                runs[which] = PublishWithQt(g_work / "qt");
            }
        const auto& [swhost, vips, withQt] = runs;
        if (!vips.ok || !swhost.ok || !withQt.ok)
        {
            std::ifstream err(g_work / "publish.err");
            std::fprintf(stderr, "failed:%s%s%s\n%s", vips.ok ? "" : " vipsthumbnail",
                         swhost.ok ? "" : " swhost", withQt.ok ? "" : " qt",
                         std::string(std::istreambuf_iterator<char>(err), {}).c_str());
            state.SkipWithError("a publish failed");
        }
        else if (!HoldsThreeCopies(g_work / "swhost"))
            state.SkipWithError("swhost did not publish the three copies of every photo");
        else if (!HoldsLargeCopies(g_work / "vipsthumbnail") || !HoldsLargeCopies(g_work / "qt"))
            state.SkipWithError("a baseline did not make every large copy");
        state.SetIterationTime(swhost.seconds);
        ours.push_back(swhost.seconds);
        baseline.push_back(vips.seconds);
        qt.push_back(withQt.seconds);
        ratios.push_back(swhost.seconds / vips.seconds);
        qtRatios.push_back(withQt.seconds / vips.seconds);
        peak.push_back(swhost.peakMb);
        qtPeak.push_back(withQt.peakMb);
    }
    g_firstPublishSeconds = bench::Median(ours);
    state.counters["workers"] = g_workers;
    state.counters["photos"] = g_photos;
    state.counters["swhost_s"] = bench::Median(ours);
    state.counters["vipsthumbnail_s"] = bench::Median(baseline);
    state.counters["qt_s"] = bench::Median(qt);
    state.counters["ratio_vs_vipsthumbnail"] = bench::Median(ratios);
    state.counters["qt_ratio_vs_vipsthumbnail"] = bench::Median(qtRatios);
    state.counters["peak_mb_per_worker"] = bench::Median(peak) / g_workers;
    state.counters["qt_peak_mb_per_worker"] = bench::Median(qtPeak) / g_workers;
    state.counters["published_percent"] =
        100.0 * double(FolderBytes(g_work / "swhost" / "images")) / originals;
    state.counters["vipsthumbnail_percent"] =
        100.0 * double(FolderBytes(g_work / "vipsthumbnail")) / originals;
    state.counters["qt_percent"] = 100.0 * double(FolderBytes(g_work / "qt")) / originals;
}
// Three iterations: each publishes every photo three times over.
BENCHMARK(BM_FirstPublish)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

void BM_PublishAgainUnchanged(benchmark::State& state)
{
    if (g_firstPublishSeconds == 0)
    {
        fs::remove_all(g_work / "swhost");
        g_firstPublishSeconds = PublishWithSwhost(g_work / "swhost").seconds;
    }
    std::vector<double> again, ratios, peak;
    for (auto _ : state)
    {
        const SRun run = PublishWithSwhost(g_work / "swhost");
        if (!run.ok)
            state.SkipWithError("publishing again failed");
        else if (!HoldsThreeCopies(g_work / "swhost"))
            state.SkipWithError("publishing again lost copies");
        state.SetIterationTime(run.seconds);
        again.push_back(run.seconds);
        ratios.push_back(run.seconds / g_firstPublishSeconds);
        peak.push_back(run.peakMb);
    }
    state.counters["ms"] = bench::Median(again) * 1e3;
    state.counters["ratio_vs_first"] = bench::Median(ratios);
    // What swhost holds without images: the figure to take from the first publish's peak.
    state.counters["peak_mb"] = bench::Median(peak);
}
BENCHMARK(BM_PublishAgainUnchanged)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// Small pictures (80 x 60, an EXIF block with a GPS position, about 2 KB), each a file of its own.
void MakeSmallImages()
{
    fs::create_directories(g_work / "small");
    const SRun made = InChild(
        []
        {
            if (VIPS_INIT("web_images_bench"))
                return 1;
            void* buffer = nullptr;
            std::size_t size = 0;
            const vips::VImage xy = vips::VImage::xyz(80, 60);
            (xy[0] * 3)
                .bandjoin(xy[1] * 4)
                .bandjoin(xy[0] + xy[1])
                .cast(VIPS_FORMAT_UCHAR)
                .write_to_buffer(".jpg", &buffer, &size,
                                 vips::VImage::option()->set("strip", true));
            const testing_support::Bytes jpeg(static_cast<unsigned char*>(buffer),
                                              static_cast<unsigned char*>(buffer) + size);
            g_free(buffer);
            const testing_support::Bytes file =
                testing_support::InsertIntoJpeg(jpeg, testing_support::ExifSegment(1));
            for (int i = 0; i < g_small; ++i)
                std::ofstream(g_work / "small" / PhotoName(i), std::ios::binary)
                    .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
            return 0;
        });
    const SRun project =
        Shell(Swhost() + " new " + Quote((g_work / "small.swp").string()) + " --images " +
              Quote((g_work / "small").string()) + " >/dev/null 2>&1");
    if (!made.ok || !project.ok)
        std::abort();
}

SRun PublishSmall(const fs::path& out, const std::string& options)
{
    fs::remove_all(out);
    return Shell("exec " + Swhost() + " publish " + Quote((g_work / "small.swp").string()) + " " +
                 Quote(out.string()) + " " + options + " >/dev/null 2>" +
                 Quote((g_work / "publish.err").string()));
}

// Whether out holds every small picture, published at its own size.
bool HoldsSmallImages(const fs::path& out)
{
    for (int i = 0; i < g_small; ++i)
        if (ImageSize(out / "images" / PhotoName(i)) != QSize(80, 60))
            return false;
    return true;
}

void BM_SmallImagesStepVsOriginals(benchmark::State& state)
{
    // Each once before, so that both find the sources in the page cache.
    PublishSmall(g_work / "small-out", "--original-images");
    PublishSmall(g_work / "small-out", "");
    std::vector<double> steps, copies, ratios;
    auto sample = [&]
    {
        SRun originals, step;
        bench::InTurn(
            ratios.size(),
            [&]
            {
                originals = PublishSmall(g_work / "small-out", "--original-images");
                if (!originals.ok || !HoldsSmallImages(g_work / "small-out"))
                    state.SkipWithError("publishing the small pictures as they are failed");
            },
            [&]
            {
                step = PublishSmall(g_work / "small-out", "");
                if (!step.ok || !HoldsSmallImages(g_work / "small-out"))
                    state.SkipWithError("publishing the small pictures failed");
            });
        steps.push_back(step.seconds);
        copies.push_back(originals.seconds);
        ratios.push_back(step.seconds / originals.seconds);
        return step.seconds;
    };
    bench::TakeSamples(state, sample);
    state.counters["images"] = g_small;
    state.counters["step_ms"] = bench::Median(steps) * 1e3;
    state.counters["originals_ms"] = bench::Median(copies) * 1e3;
    state.counters["ratio_vs_originals"] = bench::Median(ratios);
    state.counters["step_us_per_image"] = bench::Median(steps) * 1e6 / g_small;
}
BENCHMARK(BM_SmallImagesStepVsOriginals)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    g_workers = EnvNumber("ROWQUILT_BENCH_WORKERS", 4);
    g_photos = EnvNumber("ROWQUILT_BENCH_PHOTOS", 200);
    g_small = EnvNumber("ROWQUILT_BENCH_SMALL", 1000);
    // The first cores this process may use; the children inherit the set.
    cpu_set_t allowed, chosen;
    CPU_ZERO(&chosen);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < g_workers; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    g_workers = taken;
    ::sched_setaffinity(0, sizeof chosen, &chosen);

    g_work = fs::temp_directory_path() / ("rowquilt-web-bench-" + std::to_string(::getpid()));
    MakePhotos();
    const SRun made = Shell(Swhost() + " new " + Quote((g_work / "p.swp").string()) + " --images " +
                            Quote(Photos().string()) + " >/dev/null 2>&1");
    if (!made.ok)
        return 1;
    MakeSmallImages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_work);
    return 0;
}
