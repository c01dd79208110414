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

IdleProcessing::IdleProcessing() : timer(std::make_unique<QTimer>()) {
    timer->setInterval(0);
    QObject::connect(timer.get(), &QTimer::timeout, [this] { OnIdle(); });
}

IdleProcessing::~IdleProcessing() = default;

void IdleProcessing::SetIdleTask(IdleTask* newTask) {
    task = newTask;
    if (task != nullptr && !timer->isActive())
        timer->start();
}

void IdleProcessing::ClearIdleTask(const IdleTask* oldTask) {
    if (task == oldTask)
        task = nullptr;
}

void IdleProcessing::AbandonTask() {
    if (task == nullptr || stepping_)
        return;
    IdleTask* abandoned = task;
    task = nullptr;
    abandoned->Abandon();
    StopWhenIdle();
}

void IdleProcessing::OnIdle() {
    if (task == nullptr) {
        StopWhenIdle();
        return;
    }
    if (stepping_)
        return;
    if (QApplication::activeModalWidget() != nullptr) {
        timer->setInterval(kModalPollMilliseconds);
        return;
    }
    timer->setInterval(0);
    IdleTask* stepped = task;
    bool done = false;
    stepping_ = true;
    stepped->IdleStep(done);
    stepping_ = false;
    if (done && task == stepped)
        task = nullptr;
    StopWhenIdle();
}

void IdleProcessing::StopWhenIdle() {
    if (task == nullptr)
        timer->stop();
}

void RunUntilIdle(const IdleProcessing& idle, int maxMilliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (idle.idleTask() != nullptr && clock.elapsed() < maxMilliseconds)
        QApplication::processEvents();
    QApplication::processEvents();
}

}  // namespace wizard
