// Runs functions on the window's thread for a worker thread: a call waits until its function
// has run, a post does not. Calls and posts run in the order they were made. The request
// passes through a mutex of our own and an eventfd the window's event loop watches, so every
// hand-over is one the thread checker can follow (Qt's own cross-thread calls synchronize
// inside the library, out of its sight).
#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

namespace ncferry::dnc {

class WindowCalls : public QObject {
public:
    // Made on the window's thread.
    explicit WindowCalls(QObject* parent);
    ~WindowCalls() override;

    // From any other thread: runs `fn` on the window's thread and returns when it has run.
    void Call(const std::function<void()>& fn);
    // From any other thread: has `fn` run on the window's thread and returns at once.
    void Post(std::function<void()> fn);

private:
    struct Request {
        const std::function<void()>* fn;
        bool done = false;
        bool posted = false;          // the request and its function are the queue's
        std::function<void()> owned;  // a post's function
    };
    void Enqueue(Request* request);
    void Drain();

    int eventFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::mutex mutex_;
    std::condition_variable doneCv_;
    std::deque<Request*> queue_;
};

}  // namespace ncferry::dnc
