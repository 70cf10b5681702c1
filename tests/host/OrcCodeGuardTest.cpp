// liborc's code memory handed out and given back on many threads at once, as libvips's workers
// do, with every compile and free made through swhost's own guard, built into this program as it
// is into swhost. Without it liborc 0.4.33 breaks its list of code memory within a few hundred
// programs on two threads; with liborc's own lock held around the calls, 0.4.34 and later hang
// at the first. tools/orc-check.sh runs this program with those versions.
// orc.h declares orc_version_string outside its C linkage block.
extern "C"
{
#include <orc/orc.h>
}

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// One small program, compiled, run once over a few bytes and freed: a copy or a saturating sum,
// so that the pieces of code memory differ in size. Whether it gave the right bytes.
bool CompileRunAndFree(bool sum)
{
    OrcProgram* program = sum ? orc_program_new_dss(1, 1, 1) : orc_program_new_ds(1, 1);
    if (sum)
        orc_program_append_str(program, "addusb", "d1", "s1", "s2");
    else
        orc_program_append_ds_str(program, "copyb", "d1", "s1");
    orc_program_compile(program);
    std::array<unsigned char, 64> a{}, b{}, d{};
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        a[i] = static_cast<unsigned char>(i * 7);
        b[i] = static_cast<unsigned char>(200 + i);
    }
    OrcExecutor* run = orc_executor_new(program);
    orc_executor_set_n(run, int(d.size()));
    orc_executor_set_array_str(run, "d1", d.data());
    orc_executor_set_array_str(run, "s1", a.data());
    if (sum)
        orc_executor_set_array_str(run, "s2", b.data());
    orc_executor_run(run);
    orc_executor_free(run);
    orc_program_free(program);
    for (std::size_t i = 0; i < d.size(); ++i)
        if (d[i] != (sum ? std::min(255, a[i] + b[i]) : a[i]))
            return false;
    return true;
}
} // namespace

TEST(OrcCodeGuardTest, ProgramsCompiledAndFreedOnManyThreadsAtOnceRunAndReturn)
{
    orc_init();
    constexpr int kThreads = 8, kPrograms = 2000;
    std::mutex lock;
    std::condition_variable finished;
    int done = 0;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPrograms; ++i)
                    if (!CompileRunAndFree((i + t) % 2 == 1))
                        ++wrong;
                std::lock_guard<std::mutex> guard(lock);
                ++done;
                finished.notify_one();
            });
    // A hang is what this test is for, so it is reported rather than waited out: the work takes
    // a fraction of a second.
    std::unique_lock<std::mutex> wait(lock);
    const bool all =
        finished.wait_for(wait, std::chrono::minutes(2), [&] { return done == kThreads; });
    wait.unlock();
    for (std::thread& t : threads)
        if (all)
            t.join();
        else
            t.detach();
    ASSERT_TRUE(all) << kThreads - done << " threads still in liborc " << orc_version_string()
                     << " after two minutes";
    EXPECT_EQ(wrong, 0) << "programs that gave wrong bytes, liborc " << orc_version_string();
}
