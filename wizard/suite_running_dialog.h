// The dialog shown at start-up while the suite runs: it asks the user to quit
// the suite, looks again after one second and then every second and a half,
// and closes by itself once the suite has gone. Cancel closes it at once.
#pragma once

#include <QDialog>
#include <functional>

class QTimer;

namespace wizard {

class SuiteRunningDialog : public QDialog {
  public:
    static constexpr int kFirstLookMilliseconds = 1000;
    static constexpr int kLaterLookMilliseconds = 1500;

    // Built from its template; the looks start when it is shown. Tests give
    // shorter periods.
    explicit SuiteRunningDialog(std::function<bool()> isSuiteRunning,
                                int firstLook = kFirstLookMilliseconds,
                                int laterLook = kLaterLookMilliseconds);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Look();

    std::function<bool()> isSuiteRunning;
    QTimer* timer;
    int firstLook;
    int laterLook;
};

}  // namespace wizard
