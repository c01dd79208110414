/*
 * Runs counting tasks through the real Qt event loop and compares their call counts before and
 * after events are processed. An idle task is stepped until it reports done, is cleared by its own
 * pointer, or is held back while a modal dialog is open.
 */
#include "wizard/idle_processing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

namespace {

class CountingTask : public wizard::IdleTask {
  public:
    explicit CountingTask(int stepCount) : steps(stepCount) {}
    void IdleStep(bool& done) override {
        ++calls;
        done = calls >= steps;
    }
    int steps;
    int calls = 0;
};

TEST(IdleProcessingTest, StepsOncePerPassUntilTheTaskIsDone) {
    wizard::IdleProcessing idle;
    CountingTask task(3);
    idle.SetIdleTask(&task);
    wizard::RunUntilIdle(idle, 1000);
    EXPECT_EQ(task.calls, 3);
    EXPECT_EQ(idle.idleTask(), nullptr);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(task.calls, 3);
}

TEST(IdleProcessingTest, AClearedTaskIsNotSteppedAgain) {
    wizard::IdleProcessing idle;
    CountingTask task(1000);
    CountingTask other(1000);
    idle.SetIdleTask(&task);
    QApplication::processEvents();
    // Clearing takes effect only for the pointer that is currently set, so one task's owner cannot
    // drop another's.
    idle.ClearIdleTask(&other);
    EXPECT_EQ(idle.idleTask(), &task);
    idle.ClearIdleTask(&task);
    const int calls = task.calls;
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(task.calls, calls);
}

TEST(IdleProcessingTest, PausesWhileAModalDialogIsOpen) {
    wizard::IdleProcessing idle;
    CountingTask task(1000000);
    idle.SetIdleTask(&task);
    QDialog dialog;
    int callsWhenOpened = -1;
    int callsWhenClosing = -1;
    // Both timers fire inside exec()'s event loop, so equal counts mean no step ran during those
    // 200 ms. The -1 start value exposes a timer that never fired.
    QTimer::singleShot(0, &dialog, [&] { callsWhenOpened = task.calls; });
    QTimer::singleShot(200, &dialog, [&] {
        callsWhenClosing = task.calls;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_GE(callsWhenOpened, 0);
    EXPECT_EQ(callsWhenClosing, callsWhenOpened);
    QElapsedTimer clock;
    clock.start();
    // Stepping has to resume after the dialog closes; one second bounds the wait.
    while (task.calls == callsWhenClosing && clock.elapsed() < 1000)
        QApplication::processEvents();
    EXPECT_GT(task.calls, callsWhenClosing);
}

}  // namespace
