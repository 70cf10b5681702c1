#pragma once

#include <csignal>
#include <cstddef>
#include <memory>

// The report runs on a stack of its own, so that a stack overflow is reported too.
constexpr std::size_t kCrashStackSize = 64 * 1024;

// Held by each thread swhost starts for as long as it runs: the thread's own stack for the crash
// report, which the main thread has from the start, so that a worker's crash (a stack overflow
// too) is reported as one of the main thread is.
class CCrashReportStack
{
public:
    CCrashReportStack();
    CCrashReportStack(const CCrashReportStack&) = delete;
    CCrashReportStack& operator=(const CCrashReportStack&) = delete;
    ~CCrashReportStack();

private:
    std::unique_ptr<char[]> m_stack;
    stack_t m_previous{};
};
