// Writing the pieces of one run to their numbered (or titled) files as the splitter delivers them.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/base/file_descriptor.h"
#include "core/base/piece_sink.h"
#include "core/files/created_files.h"
#include "core/files/file_encoding.h"
#include "core/files/filter_commands.h"
#include "core/files/folder_lock.h"
#include "core/files/looked_into_folder.h"
#include "core/files/piece_file_paths.h"
#include "core/files/write_piece_file.h"
#include "core/run/save_control.h"
#include "core/run/save_result.h"

namespace varkello {

// How the files' bytes go out: compressed, in an encoding, or to a command instead.
struct FileOutput {
  Compression compression;
  FileEncoding encoding;
  std::string filter;  // the command each file goes to; empty: none, files are written
  int filterJobs = 1;
};

// The k-th piece goes to the k-th path of paths. Each file is created when its piece begins and
// closed when it ends, so a failure or a stop leaves every earlier file complete. From its first
// file to its end the writer holds a lock on the folder the files land in (FolderLock), so that
// a second run into the same folder is refused before it writes anything instead of mixing its
// files in. Files named by their pieces' titles take their names when it is known; a piece whose
// title is told only at its end (by the match that ends it) is written to a file without a name
// in the folder (UnnamedFile), which takes its name when the piece is complete.
//
// The plan of a run is the same pass with the folder only looked into (Pass::look): every file is
// named, checked and counted as the writer would open it, and none is made, locked or written.
class NumberedPieceFiles final : public PieceSink {
 public:
  enum class Pass { write, look };
  // What a file is made of: pieces written by the line rule, or slices of the text, whose bytes
  // are written as they come.
  enum class Holds { pieces, slices };
  // directoryError: 0, or why the directory could not be made, which the first file then fails
  // with. textFile: the file the text is read from, if any, which no piece file may replace.
  NumberedPieceFiles(const std::string& directory, PieceFilePaths paths, int directoryError,
                     const SaveControl& control,
                     std::optional<FileIdentity> textFile = std::nullopt,
                     Holds holds = Holds::pieces, Pass pass = Pass::write,
                     const FileOutput& output = {});
  ~NumberedPieceFiles() override;
  NumberedPieceFiles(const NumberedPieceFiles&) = delete;
  NumberedPieceFiles& operator=(const NumberedPieceFiles&) = delete;

  // What a look found, besides the result: the first and last names, the folder's lock, and the
  // folder as it was looked into (none when the directory does not exist yet).
  struct Looked {
    std::string firstPath, lastPath;
    std::optional<FolderLock::Unlocked> unlockable;
    std::optional<LookedIntoFolder> folder;
    // The names given, relative to the directory, where the template is not the name start,
    // the number and the name end.
    std::unordered_set<std::string> names;
  };
  const Looked& LookedAt() const { return looked_; }
  bool TakesBytes() const override { return pass_ == Pass::write; }

  bool BeginPiece() override;
  void PieceBytes(std::string_view bytes) override;
  void EndPiece() override;
  void Title(std::string_view title) override { title_ = std::string(title); }
  bool WantsTitles() const override { return paths_.Titled(); }
  // The piece begun last will not be completed: its file is removed (see
  // OpenPieceFile::Remove) and named by the result.
  void AbandonPiece();
  // Writing the piece begun last failed: its file keeps what was written and, when this run
  // created it, is listed among the created files as it stands, for taking it back. A
  // compressed file is removed instead: a stream cut off in its middle is no file to keep.
  void ListFailedPiece();

  bool StopRequested() const;
  // A compressed file's end is written on a thread of its own while the next file is cut (the
  // wait for its last blocks would hold the run otherwise): waits for it, and counts it among the
  // files written, listed and reported, once it is done. When its end failed, the file is gone,
  // named by the result as removed, and the failure is raised. Nothing to do otherwise.
  void Settle();
  // The same, raising nothing: a failure that comes with another one is told by that.
  void SettleQuietly() noexcept;
  // Where the files go through a command: waits for every command, failing naming the file of
  // the first that failed. Nothing to do otherwise.
  void WaitForCommands();
  // The path of the file being written.
  const std::string& OpenPath() {
    return underHiddenName_ ? untitledPath_ : paths_.PathOf(progress_.filesWritten + 1);
  }
  // count bytes more of the text were read; ofFile, where the text knows it, is how far into
  // its file (a compressed one, say) that is, which the progress tells instead.
  void AddBytesRead(std::size_t count, std::optional<std::uint64_t> ofFile = std::nullopt);
  void ReportProgress() const;
  // What the run did so far: files completed, of them created new, the unfinished one removed.
  SaveResult Result(bool stopped) const;
  // Where the folder could not be locked, another run may have written into it meanwhile: fails
  // naming the first file of this run that is no longer as this run closed it (another file at
  // its name, or other bytes). Nothing to do in a locked folder.
  void CheckUnchangedInUnlockedFolder() const;

 private:
  void OpenAndLockDirectory();
  // Opens the k-th piece's file at name (shown as path), in the directory when it is open.
  void Open(const std::string& name, const std::string& path);
  // The unnamed file of a piece takes its name, where what stands there may be replaced; true
  // when nothing stood there.
  bool MoveToItsName(const std::string& path);
  // The look in place of Open: what the writer would meet at name. True when nothing stands
  // there.
  bool LookAt(const std::string& name, const std::string& path);
  void EndLook(std::int64_t k);
  // What a file moved to its name replaces must be a file the writer would write.
  void CheckMoveTarget(int folder, const std::string& name, const std::string& path) const;

  const std::string& directory_;
  Pass pass_;
  Looked looked_;
  std::string lookedFolder_;  // the folder last found writable, for a name not taken
  bool lookedNew_ = false;    // nothing stands at the name looked at last
  int directoryError_;
  const SaveControl& control_;
  PieceFileOptions options_;
  PieceFilePaths paths_;
  FileDescriptor directoryHandle_;
  std::optional<FolderLock> folderLock_;
  bool directoryOpened_ = false;
  PageAlignedBytes gather_;
  std::optional<OpenPieceFile> file_;
  SaveProgress progress_;
  std::int64_t filesCreated_ = 0;
  std::string removedFile_;
  std::optional<std::string> title_;  // the title told for the piece in progress
  // The piece in progress is written to an unnamed file until its title is known; messages
  // name it by its name template, the title still a placeholder ("o/{title}.txt").
  bool underHiddenName_ = false;
  std::string untitledPath_, openName_;
  // Where each file's bytes go to a command instead (the pass that writes only).
  std::optional<FilterCommands> commands_;
  // The compressed file whose end is being written (see Settle). No member initialisers: clang
  // does not yet know a nested class with them as constructible inside its enclosing class.
  struct Ending {
    std::unique_ptr<CompressedFileEnd> end;
    std::string path;
    bool created;
    std::exception_ptr failure;
    std::thread thread;
  };
  std::optional<Ending> ending_;
  // Hands the open file's end to a thread of its own where it is a compressed file that allows
  // it (OpenPieceFile::SplitOffEnd); false where it does not.
  bool EndInTheBackground(const std::string& path, bool created);
  // What a file's completion tells: the created files, the stamps, the path to the caller.
  void Completed(const std::string& path, bool created, const FileStamp& stamp);
  // Every file completed, as it was closed, while the folder is not locked.
  std::vector<CreatedFile> writtenUnlocked_;
};

}  // namespace varkello
