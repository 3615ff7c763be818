// The event loop on a backend: work deferred past the running handler, timers, and the window
// queue's hand-over from a worker thread.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ui/contract.h"
#include "ui/timer.h"
#include "ui/window_queue.h"

namespace ncferry::ui::contract {
namespace {

const ControlRow kControls[] = {
    {.name = "Button1", .kind = ControlKind::Button, .bounds = {8, 8, 75, 25}, .caption = "Go"},
};
const FormLayout kForm{.name = "Form1", .caption = "Loop", .bounds = {100, 100, 200, 100},
                     .controls = kControls};

TEST_P(LoopContract, DeferredWorkRunsAfterTheHandlerAndNotAfterItsForm) {
    auto form = Shown(kForm);
    std::vector<std::string> order;
    form->Get<Button>("Button1").OnClick = [&] {
        form->Defer([&] { order.push_back("deferred"); });
        form->Defer([&] { order.push_back("later"); }, 20);
        order.push_back("handler");
    };
    Who().Click(form->Get<Button>("Button1"));
    EXPECT_EQ(order, std::vector<std::string>{"handler"});
    ASSERT_TRUE(Who().PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "deferred", "later"}));

    bool ran = false;
    form->Defer([&] { ran = true; });
    form->Defer([&] { ran = true; }, 10);
    form.reset();
    bool marker = false;
    Kit().Defer([&] { marker = true; }, 20);
    ASSERT_TRUE(Who().PumpUntil([&] { return marker; }));
    EXPECT_FALSE(ran);
}

TEST_P(LoopContract, TimersTickUntilStoppedAndASingleShotOnce) {
    Timer repeating(Kit());
    Timer single(Kit());
    int ticks = 0;
    int shots = 0;
    repeating.SetInterval(5);
    repeating.OnTimer = [&] {
        if (++ticks == 3) repeating.Stop();
    };
    single.SetInterval(1);
    single.SetSingleShot(true);
    single.OnTimer = [&] { ++shots; };
    repeating.Start();
    single.Start();
    EXPECT_TRUE(repeating.Active());
    ASSERT_TRUE(Who().PumpUntil([&] { return ticks == 3 && shots == 1; }));
    EXPECT_FALSE(repeating.Active());
    EXPECT_FALSE(single.Active());

    // Nothing more comes once the loop has run past where the next ticks would be.
    bool marker = false;
    Kit().Defer([&] { marker = true; }, 30);
    ASSERT_TRUE(Who().PumpUntil([&] { return marker; }));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(shots, 1);
}

TEST_P(LoopContract, WindowQueueRunsAWorkersCallsAndPostsInOrderOnTheWindowsThread) {
    WindowQueue queue(Kit());
    const std::thread::id window = std::this_thread::get_id();
    std::vector<std::string> order;  // the window's thread's alone
    bool allOnWindow = true;
    const auto record = [&](const char* what) {
        return [&, what] {
            allOnWindow = allOnWindow && std::this_thread::get_id() == window;
            order.push_back(what);
        };
    };
    std::atomic<bool> done{false};
    std::vector<std::string> seenByWorker;
    std::thread worker([&] {
        queue.Post(record("post 1"));
        queue.Call(record("call 1"));
        // A call returns once its function has run: what it did is there to read.
        seenByWorker = order;
        queue.Post(record("post 2"));
        queue.Post(record("post 3"));
        queue.Call(record("call 2"));
        done = true;
    });
    const bool finished = Who().PumpUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(allOnWindow);
    EXPECT_EQ(seenByWorker, (std::vector<std::string>{"post 1", "call 1"}));
    EXPECT_EQ(order,
              (std::vector<std::string>{"post 1", "call 1", "post 2", "post 3", "call 2"}));

    // From the window's own thread a call runs at once.
    bool ran = false;
    queue.Call([&] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace ncferry::ui::contract
