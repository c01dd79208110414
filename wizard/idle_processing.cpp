/*
 * Drives one idle task from a timer whose timeout calls OnIdle. The interval is zero while slices
 * run and 50 milliseconds while a modal window holds them up. The task is not owned here, so it
 * must be cleared before it is deleted.
 */
#include "wizard/idle_processing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace wizard {
namespace {

// How often a paused task looks again whether the modal window has gone: a
// zero interval would spin while the user reads a question.
constexpr int kModalPollMilliseconds = 50;

}  // namespace

IdleProcessing::IdleProcessing() : timer_(std::make_unique<QTimer>()) {
    timer_->setInterval(0);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { OnIdle(); });
}

IdleProcessing::~IdleProcessing() = default;

void IdleProcessing::SetIdleTask(IdleTask* newTask) {
    task_ = newTask;
    if (task_ != nullptr && !timer_->isActive())
        timer_->start();
}

void IdleProcessing::ClearIdleTask(const IdleTask* oldTask) {
    // The comparison keeps a late call for a replaced task from dropping its successor. The next
    // pass stops the timer.
    if (task_ == oldTask)
        task_ = nullptr;
}

void IdleProcessing::AbandonTask() {
    if (task_ == nullptr || stepping_)
        return;
    IdleTask* abandoned = task_;
    // Forgotten before Abandon runs, so the task is no longer reachable from here while it lets
    // go.
    task_ = nullptr;
    abandoned->Abandon();
    StopWhenIdle();
}

void IdleProcessing::OnIdle() {
    if (task_ == nullptr) {
        StopWhenIdle();
        return;
    }
    if (stepping_)
        return;
    if (QApplication::activeModalWidget() != nullptr) {
        timer_->setInterval(kModalPollMilliseconds);
        return;
    }
    timer_->setInterval(0);
    IdleTask* stepped = task_;
    bool done = false;
    stepping_ = true;
    stepped->IdleStep(done);
    stepping_ = false;
    // The slice may have set another task, which must stay.
    if (done && task_ == stepped)
        task_ = nullptr;
    StopWhenIdle();
}

void IdleProcessing::StopWhenIdle() {
    if (task_ == nullptr)
        timer_->stop();
}

void RunUntilIdle(const IdleProcessing& idle, int maxMilliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (idle.idleTask() != nullptr && clock.elapsed() < maxMilliseconds)
        QApplication::processEvents();
    // One more pass handles events still waiting after the last slice.
    QApplication::processEvents();
}

}  // namespace wizard
