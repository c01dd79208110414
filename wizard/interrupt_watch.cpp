#include "wizard/interrupt_watch.h"

#include <utility>

#include "platform/system.h"
#include "wizard/idle_processing.h"

namespace wizard {
namespace {

// Short enough that a signal seems answered at once, long enough to cost
// nothing while the user reads a page.
constexpr int kLookMilliseconds = 100;

}  // namespace

InterruptWatch::InterruptWatch(IdleProcessing& idle, std::function<void()> interrupted)
    : idle_(idle), interrupted_(std::move(interrupted)) {
    timer_.setInterval(kLookMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Check(); });
    timer_.start();
}

void InterruptWatch::Check() {
    if (!platform::InterruptRequested() || idle_.stepping())
        return;
    timer_.stop();
    idle_.AbandonTask();
    if (interrupted_)
        interrupted_();
}

}  // namespace wizard
