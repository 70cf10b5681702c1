#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

// Progress of the image step on standard error: a bar redrawn in place on a terminal, a line
// every few seconds otherwise (a log keeps them), and one closing summary. Workers report from
// any thread.
class CPublishProgress
{
public:
    CPublishProgress(std::FILE* to, int total);

    // The bytes of an image's copies by kind: grid, sharp, large, and the AVIF twins of the grid
    // and sharp ones together (0 for a copy not made).
    using CopyBytes = std::array<int64_t, 4>;
    // The kind a copy counts as, by its place among the image's copies.
    static std::size_t KindOf(std::size_t copy) { return copy < 3 ? copy : 3; }

    // One image done: its source's bytes and the bytes of each of its copies.
    void Done(int64_t sourceBytes, const CopyBytes& copyBytes, bool skipped);
    // One image that could not be published (its cause is reported elsewhere); it counts in no
    // byte total.
    void Failed();
    // "50 images, 212.4 MB; copies: grid 1.9 MB, sharp 5.6 MB, large 12.3 MB; 3.1 s; 0 skipped",
    // with ", AVIF 4.2 MB" after the large copies when twins were made, and ", 1 not published"
    // when any image was not.
    void Finish();

    static std::string Megabytes(int64_t bytes);

private:
    void Show(bool final);

    using Clock = std::chrono::steady_clock;
    std::mutex m_lock;
    std::FILE* m_pTo;
    bool m_bTerminal;
    int m_nTotal;
    int m_nDone = 0;
    int m_nSkipped = 0;
    int m_nFailed = 0;
    int64_t m_nSourceBytes = 0;
    CopyBytes m_copyBytes{};
    Clock::time_point m_start;
    Clock::time_point m_lastShown;
};
