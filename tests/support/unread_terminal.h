// A terminal that nobody reads: a write to it blocks once its buffer is full, as a write to a
// stalled device does, until the terminal is hung up.
#pragma once

#include <string>

namespace varkello::testing {

class UnreadTerminal {
 public:
  UnreadTerminal();  // throws when no pseudo-terminal can be had
  ~UnreadTerminal();
  UnreadTerminal(const UnreadTerminal&) = delete;
  UnreadTerminal& operator=(const UnreadTerminal&) = delete;

  // The terminal's device, for a piece file to be a link to.
  const std::string& Path() const { return path_; }
  // Whether a writer has put bytes into it within timeoutMilliseconds.
  bool WaitForBytes(int timeoutMilliseconds) const;
  // Writes to it until its buffer is full, so that the next write of any size waits.
  void Fill();
  // Reads what is written from now on, until the last writer has closed the terminal.
  void ReadUntilClosed();
  // Hangs the terminal up: a write waiting on it, and every later one, fails.
  void HangUp();

 private:
  int controller_ = -1;
  std::string path_;
};

}  // namespace varkello::testing
