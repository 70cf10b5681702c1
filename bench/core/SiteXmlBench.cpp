// Parsing a generated site structure of about 5 MB (50,000 pages in nested folders), against
// pugixml parsing the same text into its DOM; and the time per page from 5,000 to 50,000 pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <pugixml.hpp>
#include <vector>

#include "platform/CString.h"
#include "sitexml/CXmlDocument.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Folders of ten pages, ten folders to a parent folder, three levels deep.
std::u16string MakeSite(int pages)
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
        CString page;
        page.Format(u"      <page name=\"Page %d of the site\" "
                    u"url=\"section%d/chapter%d/page%d.html\"/>\r\n",
                    i, i / 100, i / 10, i);
        xml += page.Str();
    }
    for (; open > 0; --open)
        xml += u"</folder>\r\n";
    xml += u"</site>\r\n";
    return xml;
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

// A long-running host keeps its heap. Without this the allocator's own rules decide which parser
// pays for fresh pages: after the largest block of a run is freed, blocks of its size or above
// are mapped anew for every parse, and blocks below it are reused, so the parser with the larger
// text (ours holds UTF-16) pays page faults the other never sees.
void KeepHeap()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

void BM_SiteXmlParseVsPugixml(benchmark::State& state)
{
    KeepHeap();
    const std::u16string xml = MakeSite(int(state.range(0)));
    const std::string utf8 = CString(xml).ToUtf8();
    double ours = 0, pugiUtf8 = 0, pugiUtf16 = 0;
    std::vector<double> ratios;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        {
            CXmlDocument doc;
            doc.Parse(xml.c_str());
            benchmark::DoNotOptimize(doc.m_root.m_children.size());
        }
        auto t1 = Clock::now();
        {
            pugi::xml_document doc;
            doc.load_buffer(utf8.data(), utf8.size());
            benchmark::DoNotOptimize(doc.first_child());
        }
        auto t2 = Clock::now();
        {
            pugi::xml_document doc;
            doc.load_buffer(xml.data(), xml.size() * 2, pugi::parse_default,
                            pugi::encoding_utf16_le);
            benchmark::DoNotOptimize(doc.first_child());
        }
        auto t3 = Clock::now();
        ours += Seconds(t1 - t0);
        pugiUtf8 += Seconds(t2 - t1);
        pugiUtf16 += Seconds(t3 - t2);
        ratios.push_back(Seconds(t1 - t0) / Seconds(t2 - t1));
    }
    const double n = double(state.iterations());
    state.counters["utf8_MB"] = double(utf8.size()) / 1e6;
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["pugixml_ms"] = pugiUtf8 / n * 1e3;
    // Each iteration's ratio compares parses timed next to each other; their median is what a
    // busy machine disturbs least.
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_of_means"] = ours / pugiUtf8;
    state.counters["ratio_vs_pugixml_utf16"] = ours / pugiUtf16;
    state.counters["ns_per_page"] = ours / n / double(state.range(0)) * 1e9;
}
BENCHMARK(BM_SiteXmlParseVsPugixml)->Arg(50000)->Unit(benchmark::kMillisecond);

// Time per page at 5,000, 20,000 and 50,000 pages in the same run: a ratio near 1 means linear
// time. pugixml's ratio over the same texts shows what the memory hierarchy adds on its own.
void BM_SiteXmlTimePerPage(benchmark::State& state)
{
    KeepHeap();
    const int sizes[] = {5000, 20000, 50000};
    std::u16string texts[3];
    std::string utf8[3];
    for (int k = 0; k < 3; ++k)
    {
        texts[k] = MakeSite(sizes[k]);
        utf8[k] = CString(texts[k]).ToUtf8();
    }
    double ours[3] = {}, pugi[3] = {};
    std::vector<double> growth, pugiGrowth;
    for (auto _ : state)
    {
        double oursNow[3] = {}, pugiNow[3] = {};
        for (int k = 0; k < 3; ++k)
        {
            const int repeat = 50000 / sizes[k];
            auto t0 = Clock::now();
            for (int r = 0; r < repeat; ++r)
            {
                CXmlDocument doc;
                doc.Parse(texts[k].c_str());
                benchmark::DoNotOptimize(doc.m_root.m_children.size());
            }
            auto t1 = Clock::now();
            for (int r = 0; r < repeat; ++r)
            {
                pugi::xml_document doc;
                doc.load_buffer(utf8[k].data(), utf8[k].size());
                benchmark::DoNotOptimize(doc.first_child());
            }
            auto t2 = Clock::now();
            oursNow[k] = Seconds(t1 - t0) / (repeat * sizes[k]);
            pugiNow[k] = Seconds(t2 - t1) / (repeat * sizes[k]);
            ours[k] += oursNow[k];
            pugi[k] += pugiNow[k];
        }
        growth.push_back(oursNow[2] / oursNow[0]);
        pugiGrowth.push_back(pugiNow[2] / pugiNow[0]);
    }
    const double n = double(state.iterations());
    state.counters["ns_per_page_5000"] = ours[0] / n * 1e9;
    state.counters["ns_per_page_20000"] = ours[1] / n * 1e9;
    state.counters["ns_per_page_50000"] = ours[2] / n * 1e9;
    // Medians of each iteration's own growth, as for the parse ratio above.
    state.counters["per_page_ratio"] = Median(growth);
    state.counters["pugixml_per_page_ratio"] = Median(pugiGrowth);
}
BENCHMARK(BM_SiteXmlTimePerPage)->Unit(benchmark::kMillisecond);
} // namespace
