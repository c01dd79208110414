// The stopping signals in the wizard (SIGINT, SIGTERM, SIGHUP, SIGQUIT): the
// handler only sets the platform's flag; a timer looks at it between idle
// slices, lets go of the running job (which deletes its temporary files, as
// Stop does) and then ends the wizard.
#pragma once

#include <QTimer>
#include <functional>

namespace wizard {

class IdleProcessing;

class InterruptWatch {
  public:
    // Told once, after the idle task has been abandoned.
    InterruptWatch(IdleProcessing& idle, std::function<void()> interrupted);

    // One look at the flag; nothing while a slice runs (a question it asked).
    void Check();

  private:
    IdleProcessing& idle_;
    std::function<void()> interrupted_;
    QTimer timer_;
};

}  // namespace wizard
