// Worker threads hand work to the window's thread through the Qt backend's wake-up: every post
// and call arrives, in each thread's order, however many wakes come before the loop runs.
#include <atomic>
#include <thread>
#include <vector>

#include "qt_fixture.h"
#include "ui/window_queue.h"

namespace ncferry::ui::qt::testing {
namespace {

constexpr int kWorkers = 4;
constexpr int kPosts = 500;

TEST_F(QtBackendTest, ManyWorkersPostsAndCallsAllArriveInEachWorkersOrder) {
    WindowQueue queue(kit);
    std::vector<std::vector<int>> arrived(kWorkers);  // the window's thread's alone
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPosts; ++i) {
                queue.Post([&arrived, w, i] { arrived[static_cast<std::size_t>(w)].push_back(i); });
            }
            // Returns once everything before it has run.
            queue.Call([&arrived, w] { arrived[static_cast<std::size_t>(w)].push_back(kPosts); });
            ++finished;
        });
    }
    const bool done = who.PumpUntil([&] { return finished.load() == kWorkers; });
    for (std::thread& t : workers) t.join();
    ASSERT_TRUE(done);
    std::vector<int> expected(kPosts + 1);
    for (int i = 0; i <= kPosts; ++i) expected[static_cast<std::size_t>(i)] = i;
    for (const std::vector<int>& one : arrived) EXPECT_EQ(one, expected);
}

}  // namespace
}  // namespace ncferry::ui::qt::testing
