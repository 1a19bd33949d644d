// Writing one piece as one text file.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/failure.h"
#include "core/base/file_descriptor.h"
#include "core/base/file_identity.h"
#include "core/base/page_aligned_bytes.h"
#include "core/files/compress/file_compressor.h"
#include "core/files/file_encoding.h"
#include "core/files/line_breaks.h"
#include "core/files/unnamed_file.h"

namespace varkello {

// How a piece file is written, besides its name.
struct PieceFileOptions {
  // The file the text is read from, if any, which is never replaced.
  std::optional<FileIdentity> textFile = std::nullopt;
  // Looked at when a signal breaks a write that waits (a terminal nobody reads): once it is set,
  // the write gives up with WriteStopped.
  const std::atomic<bool>* stop = nullptr;
  // A signal the writing thread keeps blocked and lets through only while a write is under way,
  // so that it breaks a write that waits (a terminal nobody reads) and no other system call
  // (a close or an unlink on a network mount): 0 for none.
  int wakeSignal = 0;
  // The bytes are written as they come, without the line rule.
  bool asIs = false;
  // Which files are stamped as they are closed (one fstat more each): none, those created new
  // (for taking them back later), or every one (to tell later that none changed meanwhile).
  enum class Stamp { none, created, every };
  Stamp stamp = Stamp::none;
  // The run holds the lock of the folder, which keeps every other run out: a file it creates
  // anew then takes no flock of its own (one system call a file fewer). Without it, or on a file
  // that stood before, the flock refuses a second writer.
  bool folderLocked = false;
  // The file's bytes written compressed; Finish ends the compressed stream.
  Compression compression = {};
  // The file is a command's input: a command that stops reading takes no more bytes (EPIPE),
  // which is no failure of the writer; the command's own end says how it went.
  bool commandInput = false;
  // The encoding the file is written in (its bytes come as UTF-8), its mark first.
  FileEncoding encoding = {};
};

class CompressedFileEnd;

// One piece file open for writing. The piece's bytes go in as they come; line breaks are
// converted and small parts gathered, so that a file costs few writes however its piece arrives.
class OpenPieceFile {
 public:
  // Creates or replaces the file name in the open directory directoryFd (or AT_FDCWD). A new
  // file gets mode 0666 less the umask; a file another process holds an advisory lock on (flock
  // or a record lock) is left untouched, and so is anything that is neither a regular file nor a
  // device. The file stays locked until it is closed. Fails with "Unable to create file
  // "<shownPath>": <reason>", or, when the file is textFile (the text being split), with
  // ""<shownPath>" is the text being split; nothing was written to it". name, shownPath and
  // gather are lent for the file's lifetime; gather is a buffer, so that a run of many files
  // reuses one.
  OpenPieceFile(int directoryFd, const char* name, const std::string& shownPath,
                PageAlignedBytes& gather, const PieceFileOptions& options = {});
  // A piece whose name is known only once it is whole: a new file without a name (UnnamedFile)
  // in the folder folderFd (or, with AT_FDCWD, at folderPath), named by FinishAs. Messages name
  // it shownPath until then.
  struct Unnamed {
    int folderFd;
    std::string folderPath;
  };
  OpenPieceFile(const Unnamed& folder, const std::string& shownPath, PageAlignedBytes& gather,
                const PieceFileOptions& options = {});
  // A piece written into what is already open for it (a command's input), shown as shownPath;
  // Finish closes it, and Remove only closes it.
  OpenPieceFile(FileDescriptor opened, const std::string& shownPath, PageAlignedBytes& gather,
                const PieceFileOptions& options = {});

  void Append(std::string_view pieceBytes);
  // Ends the last line, writes what is gathered and closes the file. Fails with
  // "Stream write error" (detail: "<shownPath>: <reason>"); the bytes written before stay.
  void Finish();
  // For an unnamed file: as Finish, the file given name in its folder in between (replacing what
  // stands there when replace is set), and failing as the writer does with namedPath. A file that
  // cannot be named is gone.
  void FinishAs(const std::string& name, bool replace, const std::string& namedPath);
  // For a compressed regular file of its own name: all that Finish does but the end of the
  // compressed stream and the close, which the end split off does (on another thread, if the
  // caller likes, while it goes on with the next file: the end waits for the last blocks to be
  // compressed). None for any other file, which the caller finishes as usual. This object holds
  // the file no longer.
  std::unique_ptr<CompressedFileEnd> SplitOffEnd();
  // Whether this object created the file, which did not exist before.
  bool Created() const { return created_; }
  // The file as Finish left it (when asked to stamp it), for taking it back later only while it
  // is unchanged.
  const FileStamp& FinishedStamp() const { return finished_; }
  // A created file as it stands now, after a failure (or as Finish left it, once closed).
  const FileStamp& StampAsItStands();
  // The piece will not be completed: the file is closed, and removed when it is a regular file
  // still standing at its name (a link to it elsewhere stays, and so does a device); an unnamed
  // one is gone. True when it was removed, and only the first time.
  bool Remove();

 private:
  void StartCompressor(const Compression& compression);
  void StartEncoder(const FileEncoding& encoding);
  // The file's bytes on their way out: encoded, then compressed or written.
  void Emit(std::string_view fileBytes);
  bool Transformed() const { return compressor_ || encoder_ || !mark_.empty(); }
  void Put(std::string_view fileBytes);
  // Writes bytes to the file, or fails as Finish does.
  void WriteOut(std::string_view first, std::string_view second = {});
  // Writes what is gathered, then after.
  void WriteGathered(std::string_view after);
  void Flush();
  // The last line ended, everything written and, when asked, the file stamped: all but the close.
  void Complete();
  // Of that, all but the compressed stream's end and the stamp.
  void CompleteUpToTheEnd();
  void Close(const std::string& shownPath);
  FileDescriptor& File() { return unnamed_ ? unnamed_->File() : file_; }

  int directoryFd_;
  const char* name_;
  const std::atomic<bool>* stop_;
  int wakeSignal_;
  bool asIs_;
  bool commandInput_;
  bool inputClosed_ = false;  // the command stopped reading: the rest goes nowhere
  PieceFileOptions::Stamp stamp_;
  bool created_ = false;
  FileStamp finished_;
  FileDescriptor file_;
  std::unique_ptr<UnnamedFile> unnamed_;  // in place of file_, for a piece named at its end
  const std::string& shownPath_;
  // The gather buffer's first lead_ bytes are no file bytes: they line the gathered ones up with
  // their places in the file, which holds written_ bytes.
  PageAlignedBytes& gather_;
  std::size_t lead_ = 0;
  std::uint64_t written_ = 0;
  FileBytesConverter converter_;
  // Where the file is compressed: what is gathered goes through it, and what it makes is written.
  std::unique_ptr<FileCompressor> compressor_;
  CompressedOut compressedOut_;
  // Where the file is written in another encoding than UTF-8, or with a mark: what is gathered
  // is encoded before it is compressed or written.
  std::unique_ptr<Utf8Encoder> encoder_;
  std::string mark_;   // not yet written
  std::string carry_;  // the start of a character the last bytes cut, for the next
  std::string encoded_;
};

// The end of a compressed file, split off its writer (OpenPieceFile::SplitOffEnd).
class CompressedFileEnd {
 public:
  // Writes the compressed stream's last bytes, stamps the file when asked, and closes it. Fails
  // as the writer's Finish does; the file is removed then, a stream cut off in its middle being
  // no file to keep.
  void Run();
  const FileStamp& FinishedStamp() const { return finished_; }

 private:
  friend class OpenPieceFile;
  std::unique_ptr<FileCompressor> compressor_;
  FileDescriptor file_;
  int directoryFd_ = -1;
  std::string name_, shownPath_;
  bool stamped_ = false;
  FileStamp finished_;
};

// The failure of a piece file's own write or close ("Stream write error"): the bytes written
// before it stay, as they are.
class PieceWriteFailure : public Failure {
 public:
  using Failure::Failure;
};

// Raised by a write that a stop broke off before its bytes were all written: the piece cannot be
// completed, and the run ends by the stop rule. No failure: nothing went wrong.
struct WriteStopped {};

// The file name in the open directory directoryFd, opened for writing and empty, by the rules
// of OpenPieceFile: a new one is made, one that stands is checked, locked and emptied. created
// tells which.
FileDescriptor OpenPieceFileEmpty(int directoryFd, const char* name, const std::string& shownPath,
                                  const std::optional<FileIdentity>& textFile, bool folderLocked,
                                  bool& created);

// Creates or replaces the file at path with the piece's lines, each followed by one LF, by the
// rules of OpenPieceFile.
void WritePieceFile(const std::string& path, std::string_view piece);

// The checks of what already stands where a piece goes, on what stat says of it: the text being
// split is never replaced, and only regular files and devices take a piece. Fails as the writer
// does.
void CheckExistingPieceFile(const struct stat& status, const std::string& shownPath,
                            const std::optional<FileIdentity>& textFile);

// The writer's failure for the name in the open directory directoryFd that can be known without
// writing: what stands there and whether it may and can be written now. Nothing for a name that
// is free.
void ProbePieceFile(int directoryFd, const char* name, const std::string& shownPath,
                    const std::optional<FileIdentity>& textFile);

// "Unable to create file "<shownPath>": <the system's text for errorNumber>".
[[noreturn]] void FailToCreateFile(const std::string& shownPath, int errorNumber);
// "Unable to create file "<shownPath>": <reason>".
[[noreturn]] void FailToCreateFile(const std::string& shownPath, const std::string& reason);

// What a refused lock reads after "Unable to create file "…": ".
inline constexpr const char* kLockedByAnotherProcess = "locked by another process";

}  // namespace varkello
