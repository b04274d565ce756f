// The base that every platform side derives from: the display half
// (DisplayPlatform, display.h) and the process services that are plain
// state, written here once. A side writes only what is its own: its drawing
// (flush), its key source, its byte source, and the services that reach the
// machine (the arithmetic faults, the give-back).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"

namespace platform {

// What the process is told at start-up and answers as it is: the system's
// version, the environment strings in their order, and whether a break key
// interrupts the program. Only break checking changes during the run, and
// only when the program sets it.
struct ProcessState {
  std::vector<std::string> environment;
  bool breakChecking = true;
  SystemVersion version{};
};

class SidePlatform : public DisplayPlatform {
 public:
  SidePlatform(DisplaySize size, bool cursorVisible, ProcessState process)
      : DisplayPlatform(size, cursorVisible), process_(std::move(process)) {}

  SystemVersion systemVersion() const final { return process_.version; }
  std::vector<std::string> environment() const final { return process_.environment; }
  bool breakChecking() const final { return process_.breakChecking; }
  void setBreakChecking(bool on) final { process_.breakChecking = on; }

 protected:
  // A side sets what it learns of its process at start-up here (the POSIX
  // terminal's signal keys, the simulated PC's version).
  ProcessState process_;
};

}  // namespace platform
