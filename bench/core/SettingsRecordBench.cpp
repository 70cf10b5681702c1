// Storing and loading a settings record with 10,000 image entries, against copying the same
// number of bytes with memcpy. Every stored record is compared with the expected bytes and every
// loaded object with the one stored, outside the timed parts, so a fast run that lost data fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <malloc.h>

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

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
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
    double store = 0, load = 0, memcpyTime = 0, storeFresh = 0;
    std::vector<double> storeRatios, loadRatios;
    // The memory files are reused, as the copy's buffers are, so that both sides write into
    // memory that is already there; storing into a new file is reported beside it.
    CMemFile stored;
    CMemFile input(reference);
    for (auto _ : state)
    {
        stored.Seek(0, CFile::begin);
        input.Seek(0, CFile::begin);
        auto* target = new CRecordFixture(0);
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
        std::memcpy(copy.data(), reference.data(), reference.size());
        benchmark::ClobberMemory();
        auto t3 = Clock::now();
        {
            CMemFile fresh;
            CArchive ar(&fresh, CArchive::store);
            source.Serialize(ar);
            ar.Close();
        }
        auto t4 = Clock::now();
        store += Seconds(t1 - t0);
        load += Seconds(t2 - t1);
        memcpyTime += Seconds(t3 - t2);
        storeFresh += Seconds(t4 - t3);
        storeRatios.push_back(Seconds(t1 - t0) / Seconds(t3 - t2));
        loadRatios.push_back(Seconds(t2 - t1) / Seconds(t3 - t2));
        benchmark::DoNotOptimize(copy.data());
        if (stored.Data() != reference)
            state.SkipWithError("stored record differs");
        if (!target->SameSettings(source) || input.GetPosition() != reference.size())
            state.SkipWithError("loaded settings differ from the stored ones");
        delete target;
    }
    const double n = double(state.iterations());
    state.counters["bytes"] = double(reference.size());
    state.counters["entry_chars"] = source.EntryLength();
    state.counters["store_us"] = store / n * 1e6;
    state.counters["load_us"] = load / n * 1e6;
    state.counters["memcpy_us"] = memcpyTime / n * 1e6;
    // Each iteration's ratio compares times taken next to each other; their median is what a
    // busy machine disturbs least. The ratios of the means are kept beside them.
    state.counters["store_ratio"] = Median(storeRatios);
    state.counters["load_ratio"] = Median(loadRatios);
    state.counters["store_ratio_of_means"] = store / memcpyTime;
    state.counters["load_ratio_of_means"] = load / memcpyTime;
    state.counters["store_new_file_ratio"] = storeFresh / memcpyTime;
}
BENCHMARK(BM_SettingsRecordStoreAndLoadVsMemcpy)->Arg(10000)->Unit(benchmark::kMicrosecond);
} // namespace
