// Runs functions on the window's thread for a worker thread: a call waits until its function
// has run, a post does not. Calls and posts run in the order they were made. The hand-over
// passes through a mutex of our own, so the thread checker can follow every one; a backend
// supplies only the wake-up of its event loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ncferry::ui {

class Toolkit;

// A backend's wake-up: Wake() may be called from any thread; the event loop then runs the
// function the wake was made with on the window's thread, once for one or many wakes.
class WakePeer {
  public:
    virtual ~WakePeer() = default;
    virtual void Wake() = 0;
};

class WindowQueue {
  public:
    // Made on the window's thread.
    explicit WindowQueue(Toolkit& toolkit);
    ~WindowQueue();
    WindowQueue(const WindowQueue&) = delete;
    WindowQueue& operator=(const WindowQueue&) = delete;

    // From any other thread: runs `fn` on the window's thread and returns when it has run.
    // From the window's thread itself it runs `fn` at once (waiting would never end).
    void Call(const std::function<void()>& fn);
    // From any other thread: has `fn` run on the window's thread and returns at once.
    void Post(std::function<void()> fn);
    // On the window's thread: runs what is queued now (the backend's wake calls it).
    void Drain();

  private:
    struct Request {
        const std::function<void()>* fn;
        bool done = false;
        bool posted = false;
        std::function<void()> owned;
    };
    void Enqueue(Request* request);

    std::thread::id windowThread_;
    std::unique_ptr<WakePeer> wake_;
    std::mutex mutex_;
    std::condition_variable doneCv_;
    std::deque<Request*> queue_;
};

}  // namespace ncferry::ui
