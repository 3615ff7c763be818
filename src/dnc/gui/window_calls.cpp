/*
 * Functions reach the window's thread as pointers in one queue under mutex_. Each write to the
 * eventfd makes the notifier start Drain, which runs them in order with the mutex free, so they
 * may post more. A finished post is deleted; a finished call wakes its waiting thread through
 * doneCv_.
 */
#include "dnc/gui/window_calls.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

namespace ncferry::dnc {

WindowCalls::WindowCalls(QObject* parent) : QObject(parent) {
    eventFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    notifier_ = new QSocketNotifier(eventFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

WindowCalls::~WindowCalls() {
    // The notifier goes first, as it must not watch a closed descriptor.
    delete notifier_;
    if (eventFd_ >= 0) ::close(eventFd_);
    // Posts never run (none are left once the worker has ended).
    for (Request* request : queue_) {
        if (request->posted) delete request;
    }
}

void WindowCalls::Enqueue(Request* request) {
    queue_.push_back(request);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(eventFd_, &one, sizeof one);
}

void WindowCalls::Call(const std::function<void()>& fn) {
    // On the caller's stack, which holds because Call waits for `done`.
    Request request{&fn, false, false, {}};
    std::unique_lock lock(mutex_);
    Enqueue(&request);
    doneCv_.wait(lock, [&] { return request.done; });
}

void WindowCalls::Post(std::function<void()> fn) {
    if (!fn) return;
    auto* request = new Request{nullptr, false, true, std::move(fn)};
    request->fn = &request->owned;
    std::lock_guard lock(mutex_);
    Enqueue(request);
}

void WindowCalls::Drain() {
    std::uint64_t count = 0;
    // One read resets the counter for several writes; a later write wakes the loop again.
    [[maybe_unused]] const auto n = ::read(eventFd_, &count, sizeof count);
    for (;;) {
        Request* request = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            request = queue_.front();
            queue_.pop_front();
        }
        (*request->fn)();
        if (request->posted) {
            delete request;
            continue;
        }
        {
            // After this lock is released the request may be gone, so only doneCv_ is touched.
            std::lock_guard lock(mutex_);
            request->done = true;
        }
        doneCv_.notify_all();
    }
}

}  // namespace ncferry::dnc
