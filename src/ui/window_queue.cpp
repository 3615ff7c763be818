#include "ui/window_queue.h"

#include "ui/toolkit.h"

namespace ncferry::ui {

WindowQueue::WindowQueue(Toolkit& toolkit)
    : windowThread_(std::this_thread::get_id()), wake_(toolkit.CreateWake([this] { Drain(); })) {}

WindowQueue::~WindowQueue() {
    // No wake after this; posts never run (none are left once the worker has ended).
    wake_.reset();
    for (Request* request : queue_) {
        if (request->posted) delete request;
    }
}

void WindowQueue::Enqueue(Request* request) {
    queue_.push_back(request);
    wake_->Wake();
}

void WindowQueue::Call(const std::function<void()>& fn) {
    if (std::this_thread::get_id() == windowThread_) {
        if (fn) fn();
        return;
    }
    Request request{&fn, false, false, {}};
    std::unique_lock lock(mutex_);
    Enqueue(&request);
    doneCv_.wait(lock, [&] { return request.done; });
}

void WindowQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    auto* request = new Request{nullptr, false, true, std::move(fn)};
    request->fn = &request->owned;
    std::lock_guard lock(mutex_);
    Enqueue(request);
}

void WindowQueue::Drain() {
    for (;;) {
        Request* request = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            request = queue_.front();
            queue_.pop_front();
        }
        if (*request->fn) (*request->fn)();
        if (request->posted) {
            delete request;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            request->done = true;
        }
        doneCv_.notify_all();
    }
}

}  // namespace ncferry::ui
