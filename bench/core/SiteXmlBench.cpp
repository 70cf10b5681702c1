// Parsing a generated site structure (5,000, 50,000 and 500,000 pages in nested folders), against
// pugixml parsing the same text into its DOM; and the time per page from 5,000 to 500,000 pages,
// beside what merely touching the memory of our tree costs.
// Every parse of either side is checked outside the timed parts: its pages, their names and
// their addresses must be those the text was made of.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/CString.h"
#include "sitexml/CXmlDocument.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The pages of a tree in document order, as their count and a hash of their names and
// addresses: the same for both parsers when both read the same pages.
struct CPages
{
    std::size_t count = 0;
    std::uint64_t hash = 14695981039346656037ull;

    template <class Text> void Add(const Text& name, const Text& url)
    {
        ++count;
        for (const auto& text : {name, url})
        {
            for (const auto unit : text)
                hash = (hash ^ std::uint64_t(unit)) * 1099511628211ull;
            hash = (hash ^ 0x100) * 1099511628211ull;
        }
    }
    bool operator==(const CPages&) const = default;
};

// Folders of ten pages, ten folders to a parent folder, three levels deep.
std::u16string MakeSite(int pages, CPages& expected)
{
    std::u16string xml =
        u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<site name=\"Generated\">\r\n";
    xml.reserve(std::size_t(pages) * 104 + 4096);
    int open = 0;
    for (int i = 0; i < pages; ++i)
    {
        if (i % 10 == 0)
        {
            if (i)
                xml += u"    </folder>\r\n", --open;
            if (i % 100 == 0)
            {
                if (i)
                    xml += u"  </folder>\r\n", --open;
                CString f;
                f.Format(u"  <folder name=\"Section %d\">\r\n", i / 100);
                xml += f.Str();
                ++open;
            }
            CString f;
            f.Format(u"    <folder name=\"Chapter %d\">\r\n", i / 10);
            xml += f.Str();
            ++open;
        }
        CString name, url;
        name.Format(u"Page %d of the site", i);
        url.Format(u"section%d/chapter%d/page%d.html", i / 100, i / 10, i);
        expected.Add(name.View(), url.View());
        xml += u"      <page name=\"" + name.Str() + u"\" url=\"" + url.Str() + u"\"/>\r\n";
    }
    for (; open > 0; --open)
        xml += u"</folder>\r\n";
    xml += u"</site>\r\n";
    return xml;
}

CPages PagesOf(CXmlDocument& doc)
{
    CPages pages;
    std::vector<CXmlElement*> path{&doc.m_root};
    while (!path.empty())
    {
        CXmlElement* e = path.back();
        path.pop_back();
        if (e->m_strName == u"page")
            pages.Add(e->GetAttributeView(u"name"), e->GetAttributeView(u"url"));
        for (auto child = e->m_children.rbegin(); child != e->m_children.rend(); ++child)
            path.push_back(*child);
    }
    return pages;
}

CPages PagesOf(const pugi::xml_document& doc)
{
    CPages pages;
    for (const pugi::xpath_node found : doc.select_nodes("//page"))
        if (const pugi::xml_node page = found.node())
            pages.Add(std::string_view(page.attribute("name").value()),
                      std::string_view(page.attribute("url").value()));
    return pages;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A long-running host keeps its heap. Without this the allocator's own rules decide which parser
// pays for fresh pages: after the largest block of a run is freed, blocks of its size or above
// are mapped anew for every parse, and blocks below it are reused, so the parser with the larger
// text (ours holds UTF-16) pays page faults the other never sees. Blocks beyond the largest
// threshold the allocator allows (32 MB) are mapped anew for every parse: ours copies its text
// into room an earlier document left, so pugixml is given kept room for its copy as well.
void KeepHeap()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// The text of one size, in both encodings, with the pages it holds.
struct CSite
{
    explicit CSite(int pages) : pages(pages), xml(MakeSite(pages, expected))
    {
        utf8 = CString(xml).ToUtf8();
        pugixmlRoom.reserve(utf8.size());
    }
    int pages;
    CPages expected;
    std::u16string xml;
    std::string utf8;
    // Where pugixml's parse copies the text and reads it in place, as its load_buffer does into
    // memory of its own.
    mutable std::string pugixmlRoom;
    // The root, the pages, and a folder for every ten pages and every hundred.
    std::size_t Elements() const
    {
        const std::size_t n = std::size_t(pages);
        return 1 + n + (n + 9) / 10 + (n + 99) / 100;
    }
};

// The memory that any tree of ours costs, with no reading at all: the text copied into room
// kept from an earlier round, an element's bytes written for each element into kept room, and
// the first bytes of each read back, as deleting the tree does. What its time grows by from the
// smallest text to the largest is what the memory hierarchy adds to ours on its own. Its room is
// taken once, for the largest text, before any parse: growing it between the sizes would leave
// the heap to the parsers in another shape, and change where pugixml's large buffer comes from.
class CMemoryFloor
{
public:
    explicit CMemoryFloor(const CSite& largest) : m_elements(largest.Elements() * kElement)
    {
        m_text.reserve(largest.xml.size());
    }

    double Time(const CSite& site)
    {
        const std::size_t elements = std::min(site.Elements(), m_elements.size() / kElement);
        auto t0 = Clock::now();
        m_text.assign(site.xml);
        benchmark::DoNotOptimize(m_text.data());
        std::byte* const first = m_elements.data();
        for (std::size_t k = 0; k < elements; ++k)
        {
            std::memset(first + k * kElement, int(k), kElement);
            // One element at a time, as a parse makes them, not as one block.
            benchmark::ClobberMemory();
        }
        std::uint64_t sum = 0;
        for (std::size_t k = 0; k < elements; ++k)
        {
            std::uint64_t head;
            std::memcpy(&head, first + k * kElement, sizeof head);
            sum += head;
        }
        benchmark::DoNotOptimize(sum);
        return Seconds(Clock::now() - t0);
    }

private:
    static constexpr std::size_t kElement = sizeof(CXmlElement);
    std::u16string m_text;
    std::vector<std::byte> m_elements;
};

// One parse of each side, in the round's order, each timed from the parse's start to the end of
// its tree's deletion with the check in between left out; false when either tree is wrong.
bool TimeBoth(const CSite& site, std::size_t round, double& ours, double& pugixml)
{
    bool right = true;
    auto runOurs = [&]
    {
        auto t0 = Clock::now();
        auto doc = std::make_unique<CXmlDocument>();
        doc->Parse(site.xml.c_str());
        auto t1 = Clock::now();
        right = PagesOf(*doc) == site.expected && right;
        auto t2 = Clock::now();
        doc.reset();
        ours = Seconds(t1 - t0) + Seconds(Clock::now() - t2);
    };
    auto runPugixml = [&]
    {
        auto t0 = Clock::now();
        auto doc = std::make_unique<pugi::xml_document>();
        site.pugixmlRoom.assign(site.utf8);
        right = doc->load_buffer_inplace(site.pugixmlRoom.data(), site.pugixmlRoom.size()) && right;
        auto t1 = Clock::now();
        right = PagesOf(*doc) == site.expected && right;
        auto t2 = Clock::now();
        doc.reset();
        pugixml = Seconds(t1 - t0) + Seconds(Clock::now() - t2);
    };
    bench::InTurn(round, runOurs, runPugixml);
    return right;
}

// Each iteration parses the text with both, taking turns at going first; the figures are medians
// of the per-iteration times and ratios.

void BM_SiteXmlParseVsPugixml(benchmark::State& state)
{
    KeepHeap();
    const CSite site(int(state.range(0)));
    std::vector<double> ours, pugixml, ratios;
    auto sample = [&]
    {
        double o = 0, p = 0;
        if (!TimeBoth(site, ratios.size(), o, p))
            state.SkipWithError("a parse gave other pages than the text holds");
        ours.push_back(o);
        pugixml.push_back(p);
        ratios.push_back(o / p);
        return o;
    };
    bench::TakeSamples(state, sample);
    state.counters["utf8_MB"] = double(site.utf8.size()) / 1e6;
    state.counters["ours_ms"] = bench::Median(ours) * 1e3;
    state.counters["pugixml_ms"] = bench::Median(pugixml) * 1e3;
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["ns_per_page"] = bench::Median(ours) / site.pages * 1e9;
    state.counters["pugixml_ns_per_page"] = bench::Median(pugixml) / site.pages * 1e9;
    state.counters["samples"] = double(ratios.size());
}
BENCHMARK(BM_SiteXmlParseVsPugixml)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);

// Time per page at 5,000, 50,000 and 500,000 pages in each iteration, each size parsed as often
// as makes 500,000 pages: a ratio near 1 means linear time. pugixml's ratio over the same texts,
// and what the memory floor's time per page grows by, show what the memory hierarchy adds on its
// own: the growths are also given in nanoseconds a page, which the floor's can be set against.
void BM_SiteXmlTimePerPage(benchmark::State& state)
{
    KeepHeap();
    const CSite sites[] = {CSite(5000), CSite(50000), CSite(500000)};
    constexpr std::size_t kSizes = std::size(sites);
    CMemoryFloor floor(sites[kSizes - 1]);
    std::vector<double> perPage[kSizes], pugiPerPage[kSizes], floorPerPage[kSizes];
    std::vector<double> growth, pugiGrowth, growthNs, pugiGrowthNs, floorGrowthNs;
    auto sample = [&]
    {
        double oursNow[kSizes] = {}, pugiNow[kSizes] = {}, floorNow[kSizes] = {};
        for (std::size_t k = 0; k < kSizes; ++k)
        {
            const int repeat = 500000 / sites[k].pages;
            const double pages = double(repeat) * sites[k].pages;
            for (int r = 0; r < repeat; ++r)
            {
                double o = 0, p = 0;
                if (!TimeBoth(sites[k], growth.size() + std::size_t(r), o, p))
                    state.SkipWithError("a parse gave other pages than the text holds");
                oursNow[k] += o / pages;
                pugiNow[k] += p / pages;
                floorNow[k] += floor.Time(sites[k]) / pages;
            }
            perPage[k].push_back(oursNow[k]);
            pugiPerPage[k].push_back(pugiNow[k]);
            floorPerPage[k].push_back(floorNow[k]);
        }
        constexpr std::size_t kLast = kSizes - 1;
        growth.push_back(oursNow[kLast] / oursNow[0]);
        pugiGrowth.push_back(pugiNow[kLast] / pugiNow[0]);
        growthNs.push_back((oursNow[kLast] - oursNow[0]) * 1e9);
        pugiGrowthNs.push_back((pugiNow[kLast] - pugiNow[0]) * 1e9);
        floorGrowthNs.push_back((floorNow[kLast] - floorNow[0]) * 1e9);
        return oursNow[kLast];
    };
    bench::TakeSamples(state, sample);
    for (std::size_t k = 0; k < kSizes; ++k)
    {
        const std::string size = std::to_string(sites[k].pages);
        state.counters["ns_per_page_" + size] = bench::Median(perPage[k]) * 1e9;
        state.counters["pugixml_ns_per_page_" + size] = bench::Median(pugiPerPage[k]) * 1e9;
        state.counters["floor_ns_per_page_" + size] = bench::Median(floorPerPage[k]) * 1e9;
    }
    // Medians of each iteration's own growth from the smallest to the largest text.
    state.counters["per_page_ratio"] = bench::Median(growth);
    state.counters["pugixml_per_page_ratio"] = bench::Median(pugiGrowth);
    state.counters["growth_ns"] = bench::Median(growthNs);
    state.counters["pugixml_growth_ns"] = bench::Median(pugiGrowthNs);
    state.counters["floor_growth_ns"] = bench::Median(floorGrowthNs);
}
BENCHMARK(BM_SiteXmlTimePerPage)->Unit(benchmark::kMillisecond);
} // namespace
