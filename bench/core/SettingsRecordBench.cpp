// Storing and loading a settings record with 10,000 image entries, into a reused and into a new
// memory file, against copying the same number of bytes with memcpy. Every stored record is
// compared with the expected bytes and every loaded object with the one stored, outside the
// timed parts, so a fast run that lost data fails.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/CSitewrightExtension.h"
#include "platform/CArchive.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Protected members are reached through a derived class, as a test would.
class CRecordFixture : public CSitewrightExtension
{
public:
    explicit CRecordFixture(int images)
    {
        for (int i = 0; i < images; ++i)
        {
            CString entry;
            entry.Format(u"C:\\Users\\someone\\Pictures\\Holiday 2023\\IMG_%05d.jpg|Beach %d|"
                         u"Evening light over the bay at dusk|gallery/page%d.html|_blank",
                         i, i, i);
            m_arrImages.Add(entry);
        }
        // Every value away from its default, so that a value left unread shows.
        VisitRecord(*this, [](auto& value) { Vary(value); });
    }
    int EntryLength() const { return m_arrImages[0].GetLength(); }

    bool SameSettings(const CRecordFixture& other) const
    {
        bool same = true;
#define ROWQUILT_SAME_FIELD(member, kind, value, low, high, slot, ...)                             \
    same = same && member == other.member;
        ROWQUILT_GALLERY_SETTINGS(ROWQUILT_SAME_FIELD)
#undef ROWQUILT_SAME_FIELD
        same = same && m_arrImages == other.m_arrImages;
        return same;
    }

private:
    static void Vary(int& v) { v += 3; }
    static void Vary(COLORREF& v) { v ^= 0x00102030; }
    static void Vary(CString& v) { v += u" (changed)"; }
    static void Vary(CStringArray&) {}
};

std::vector<BYTE> Store(CSitewrightExtension& x)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    x.Serialize(ar);
    ar.Close();
    return file.Data();
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_SettingsRecordStoreAndLoadVsMemcpy(benchmark::State& state)
{
    // A long-running host keeps its heap: freed memory is not handed back to the system between
    // iterations, so that page faults of fresh memory do not drown what is measured.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    CRecordFixture source(int(state.range(0)));
    const std::vector<BYTE> reference = Store(source);
    std::vector<BYTE> copy(reference.size());
    std::vector<double> store, load, memcpyTime, storeFresh;
    std::vector<double> storeRatios, loadRatios, storeFreshRatios;
    // The memory files are reused, as the copy's buffers are, so that both sides write into
    // memory that is already there; storing into a new file is reported beside it.
    CMemFile stored;
    CMemFile input(reference);
    auto sample = [&]
    {
        stored.Seek(0, CFile::begin);
        input.Seek(0, CFile::begin);
        auto target = std::make_unique<CRecordFixture>(0);
        auto fresh = std::make_unique<CMemFile>();
        double storeNow = 0, loadNow = 0, memcpyNow = 0, freshNow = 0;
        auto ours = [&]
        {
            auto t0 = Clock::now();
            {
                CArchive ar(&stored, CArchive::store);
                source.Serialize(ar);
                ar.Close();
            }
            auto t1 = Clock::now();
            {
                CArchive ar(&input, CArchive::load);
                target->Serialize(ar);
            }
            auto t2 = Clock::now();
            {
                CArchive ar(fresh.get(), CArchive::store);
                source.Serialize(ar);
                ar.Close();
            }
            auto t3 = Clock::now();
            storeNow = Seconds(t1 - t0);
            loadNow = Seconds(t2 - t1);
            freshNow = Seconds(t3 - t2);
        };
        auto baseline = [&]
        {
            auto t0 = Clock::now();
            std::memcpy(copy.data(), reference.data(), reference.size());
            benchmark::ClobberMemory();
            memcpyNow = Seconds(Clock::now() - t0);
        };
        bench::InTurn(storeRatios.size(), ours, baseline);
        benchmark::DoNotOptimize(copy.data());
        if (stored.Data() != reference || fresh->Data() != reference || copy != reference)
            state.SkipWithError("a stored record differs");
        if (!target->SameSettings(source) || input.GetPosition() != reference.size())
            state.SkipWithError("loaded settings differ from the stored ones");
        store.push_back(storeNow);
        load.push_back(loadNow);
        memcpyTime.push_back(memcpyNow);
        storeFresh.push_back(freshNow);
        storeRatios.push_back(storeNow / memcpyNow);
        loadRatios.push_back(loadNow / memcpyNow);
        storeFreshRatios.push_back(freshNow / memcpyNow);
        return storeNow;
    };
    bench::TakeSamples(state, sample);
    state.counters["bytes"] = double(reference.size());
    state.counters["entry_chars"] = source.EntryLength();
    state.counters["store_us"] = bench::Median(store) * 1e6;
    state.counters["load_us"] = bench::Median(load) * 1e6;
    state.counters["memcpy_us"] = bench::Median(memcpyTime) * 1e6;
    state.counters["store_new_file_us"] = bench::Median(storeFresh) * 1e6;
    // Each sample's ratio compares times taken next to each other; their median is what a busy
    // machine disturbs least.
    state.counters["store_ratio"] = bench::Median(storeRatios);
    state.counters["load_ratio"] = bench::Median(loadRatios);
    state.counters["store_new_file_ratio"] = bench::Median(storeFreshRatios);
    state.counters["samples"] = double(storeRatios.size());
}
BENCHMARK(BM_SettingsRecordStoreAndLoadVsMemcpy)->Arg(10000)->Unit(benchmark::kMicrosecond);
} // namespace
