// Whether the target suite is running. A running suite is a process whose
// program file is the suite's (compared ignoring case, with or without
// ".exe"), native or under a Windows compatibility layer.
#pragma once

#include <string_view>

namespace quillpost {

// True when a running program's name is the suite's program file name.
bool IsSuiteProgramName(std::string_view programName, std::string_view suiteProgramFile);

// True while a process of the suite's program runs.
bool IsSuiteRunning();

}  // namespace quillpost
