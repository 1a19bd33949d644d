// New files of a keyed run made ahead, while the text is still read, on threads of their own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/base/file_identity.h"

namespace varkello {

// Where the keys outnumber the files that may be open, a keyed run writes its files only once
// the text has ended, and making thousands of files in one folder is then most of that pass:
// the folder takes one new name at a time. So the files are made here as they are begun, empty,
// on a few threads of their own while the text is read on, and the pass after only fills them.
//
// Only a name that is free is made (and closed again at once); one that stands, or that cannot
// be made, is left to the writer, which replaces it or fails by the usual rules when its turn
// comes. A file made and never taken by the writer (a stop, a failure) is removed again, while
// it is still the empty file made here.
class KeyFileMaker {
 public:
  // folder: a descriptor. The threads start with the first file to make.
  KeyFileMaker(int folder, int threads);
  // The files not taken are removed, and the threads end.
  ~KeyFileMaker();
  KeyFileMaker(const KeyFileMaker&) = delete;
  KeyFileMaker& operator=(const KeyFileMaker&) = delete;

  // The file begun as order (unique within the run), made ahead if name is free.
  void Make(const std::string& name, std::int64_t order);
  // Waits until every file asked for is made or left.
  void Wait();
  // Whether the file begun as order was made here; the writer has it from now on. A file asked
  // for is told as made once Wait has returned after its Make; one never asked for, never.
  bool Take(std::int64_t order);
  // Makes no more, and removes every file made and not taken, as long as it is the one made
  // here, still empty.
  void RemoveUntaken();

 private:
  struct Made {
    std::string name;
    FileIdentity identity;
  };
  void Serve();

  // The files made, by order, in a few parts of their own locks: the writers take theirs at once.
  struct MadeShard {
    std::mutex mutex;
    std::unordered_map<std::int64_t, Made> made;
  };
  static constexpr std::size_t kShards = 16;
  MadeShard& ShardOf(std::int64_t order) {
    return shards_[static_cast<std::uint64_t>(order) % kShards];
  }

  int folder_;
  int threadCount_;
  MadeShard shards_[kShards];
  std::mutex mutex_;              // of the queue
  std::condition_variable work_;  // for the threads: a file to make, or the end
  std::condition_variable done_;  // for Wait
  std::vector<std::pair<std::string, std::int64_t>> queue_;
  int busy_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace varkello
