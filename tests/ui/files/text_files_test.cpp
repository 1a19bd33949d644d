// Files for the text area and the directory field: what is taken, what is refused and how the
// refusal reads, with real files (a FIFO, a sparse 2 GiB file, names with spaces and umlauts).
#include "ui/files/text_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gzip_bytes.h"
#include "tests/support/temp_directory.h"
#include "ui/components/gobject_ptr.h"
#include "ui/files/folder_for_field.h"

namespace varkello::ui {
namespace {

using testing::TempDirectory;
using testing::WriteFileBytes;

GObjectPtr<GFile> FileAt(const std::string& path) {
  return GObjectPtr<GFile>::Adopt(g_file_new_for_path(path.c_str()));
}

// The address a file manager offers for path, escapes and all.
GObjectPtr<GFile> FileFromAddress(const std::string& path) {
  const GText uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return GObjectPtr<GFile>::Adopt(g_file_new_for_uri(std::string(uri.View()).c_str()));
}

// What went in, or "" for any other outcome.
std::string TextOf(const TextFromFiles& read) {
  const auto* texts = std::get_if<TextsRead>(&read);
  return texts != nullptr ? texts->text : "";
}
// Why the files were refused, or "" for any other outcome.
std::string RefusalOf(const TextFromFiles& read) {
  const auto* refused = std::get_if<FilesRefused>(&read);
  return refused != nullptr ? refused->reason : "";
}

TextFromFiles Read(const std::vector<std::string>& paths, std::int64_t limit = kLargestInsertedText,
                   bool asWindows1252 = false) {
  FileList files;
  for (const std::string& path : paths) files.push_back(FileAt(path));
  return ReadTextFiles(files, limit, asWindows1252);
}

// The one file an address names, as a drop hands it over.
TextFromFiles ReadAddressOf(const std::string& path) {
  FileList files;
  files.push_back(FileFromAddress(path));
  return ReadTextFiles(files);
}

// Text as text editors read it: UTF-8 unchanged but for a byte-order mark, UTF-16 with its mark
// converted, Windows-1252 asked about (and converted once wanted); NUL bytes, what no encoding
// reads and what is no file are refused.
TEST(ReadTextFiles, TakesTextAsEditorsReadItAndRefusesWhatTheTextAreaCannotHold) {
  TempDirectory dir;
  const std::string folder = dir / "Ordner";
  std::filesystem::create_directory(folder);
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  constexpr std::size_t kNotAsked = std::string::npos;
  const struct {
    const char* name;
    std::string bytes;  // written to a file of that name, unless the name is one made above
    std::string text;
    std::string reason;   // after "Die Datei „PATH“ lässt sich nicht einfügen: "
    std::size_t askedAt;  // where a Windows-1252 text stops being UTF-8, or kNotAsked
    std::string as1252;   // the text when read as Windows-1252
  } cases[] = {
      {"utf8.txt",
       "Gr\xc3\xb6\xc3\x9f"
       "e\r\nzwei \"Zeilen\"\n",
       "Gr\xc3\xb6\xc3\x9f"
       "e\r\nzwei \"Zeilen\"\n",
       "", kNotAsked, ""},
      {"leer.txt", "", "", "", kNotAsked, ""},
      {"bom.txt",
       "\xef\xbb\xbf"
       "a",
       "a", "", kNotAsked, ""},
      {"utf16le.txt", std::string("\xff\xfeG\0r\0\xfc\0\xac\x20", 10), "Gr\xc3\xbc\xe2\x82\xac", "",
       kNotAsked, ""},
      {"utf16be.txt", std::string("\xfe\xff\0G\0r\0\xfc", 8), "Gr\xc3\xbc", "", kNotAsked, ""},
      {"utf16odd.txt", std::string("\xff\xfeG\0r", 5), "",
       "Kein UTF-16-Text, obwohl sie mit dessen Byte-Order-Mark beginnt", kNotAsked, ""},
      {"cp1252.txt",
       "Gr\xf6\xdf"
       "e \x80 \x84so\x93",
       "", "", 2,
       "Gr\xc3\xb6\xc3\x9f"
       "e \xe2\x82\xac \xe2\x80\x9eso\xe2\x80\x9c"},
      {"cut.txt", "ab\xc3", "", "", 2, "ab\xc3\x83"},
      {"undefined.txt", "a\x81", "", "Kein UTF-8-Text (Byte 0x81 bei Offset 1)", kNotAsked, ""},
      {"nul.txt", std::string("abc\0def", 7), "",
       "Enthält ein NUL-Byte (bei Offset 3), das das Textfeld nicht aufnehmen kann", kNotAsked, ""},
      {"utf16nomark.txt", std::string("G\0r\0", 4), "",
       "Enthält ein NUL-Byte (bei Offset 1), das das Textfeld nicht aufnehmen kann", kNotAsked, ""},
      {"Ordner", "", "", "Ist ein Verzeichnis", kNotAsked, ""},
      {"fifo", "", "", "Keine gewöhnliche Datei", kNotAsked, ""},
      {"fehlt.txt", "", "", "Datei oder Verzeichnis nicht gefunden", kNotAsked, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    if (!std::filesystem::exists(path) && std::string(c.name) != "fehlt.txt") {
      WriteFileBytes(path, c.bytes);
    }
    const TextFromFiles read = Read({path});
    EXPECT_EQ(TextOf(read), c.text);
    EXPECT_EQ(RefusalOf(read),
              c.reason.empty() ? "" : "Die Datei „" + path + "“ lässt sich nicht einfügen: " + c.reason);
    EXPECT_EQ(std::holds_alternative<NotUtf8Text>(read), c.askedAt != kNotAsked);
    if (const auto* asked = std::get_if<NotUtf8Text>(&read)) {
      EXPECT_EQ(asked->shownName, path);
      EXPECT_EQ(asked->offset, c.askedAt);
      EXPECT_EQ(TextOf(Read({path}, kLargestInsertedText, true)), c.as1252);
    }
  }
}

// A sparse file claims its size without a byte on disk: read, it would be 2 GiB of NULs and the
// answer would speak of a NUL byte, after a long pause. Alone it is told as too large, to be split
// as it lies; beside another file it is refused.
TEST(ReadTextFiles, TellsALargeFileByItsSizeBeforeReadingIt) {
  TempDirectory dir;
  const std::string path = dir / "gross.log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, std::int64_t{2} << 30), 0);
  ::close(fd);
  const TextFromFiles alone = Read({path});
  const auto* tooLarge = std::get_if<FileTooLarge>(&alone);
  ASSERT_NE(tooLarge, nullptr);
  EXPECT_EQ(tooLarge->path, path);
  EXPECT_EQ(tooLarge->shownName, path);
  EXPECT_EQ(tooLarge->size, std::int64_t{2} << 30);
  EXPECT_EQ(RefusalOf(alone), "");
  EXPECT_EQ(TextOf(alone), "");

  WriteFileBytes(dir / "klein.txt", "klein");
  const TextFromFiles withAnother = Read({path, dir / "klein.txt"});
  EXPECT_FALSE(std::holds_alternative<FileTooLarge>(withAnother));
  EXPECT_EQ(RefusalOf(withAnother),
            "Die Datei „" + path + "“ lässt sich nicht einfügen: Sie enthält 2.0 GiB, mehr als die " +
                SizeForPeople(kLargestInsertedText) +
                ", die das Textfeld aufnimmt. varkello-split teilt Dateien jeder Größe.");
}

// A compressed file goes in as its text; one whose text is larger than the text area takes waits
// for the click as a large file does; damaged data is refused naming what was wrong.
TEST(ReadTextFiles, TakesACompressedFileAsItsText) {
  TempDirectory dir;
  WriteFileBytes(dir / "export.csv.gz", testing::GzipBytes("id;name\n1;Anna\n"));
  EXPECT_EQ(TextOf(Read({dir / "export.csv.gz"})), "id;name\n1;Anna\n");
  const std::string large = dir / "gross.log.gz";
  WriteFileBytes(large, testing::GzipBytes(std::string(100000, 'x')));
  const TextFromFiles waiting = Read({large}, 50000);
  const auto* tooLarge = std::get_if<FileTooLarge>(&waiting);
  ASSERT_NE(tooLarge, nullptr) << RefusalOf(waiting);
  EXPECT_EQ(tooLarge->path, large);
  std::string damaged = testing::GzipBytes(std::string(1000, 'y'));
  damaged.resize(damaged.size() / 2);
  WriteFileBytes(dir / "kaputt.gz", damaged);
  EXPECT_EQ(RefusalOf(Read({dir / "kaputt.gz"})),
            "Die Datei „" + (dir / "kaputt.gz") + "“ lässt sich nicht einfügen: cannot read \"" +
                (dir / "kaputt.gz") + "\": the gzip data ends early");
}

TEST(ReadTextFiles, TakesSeveralFilesInOrderWithNothingBetweenOrNoneAtAll) {
  TempDirectory dir;
  WriteFileBytes(dir / "1.txt", "eins.");
  WriteFileBytes(dir / "2.txt", "zwei\n");
  WriteFileBytes(dir / "3.txt", "drei");
  WriteFileBytes(dir / "binary.txt", std::string("\0", 1));
  EXPECT_EQ(TextOf(Read({dir / "2.txt", dir / "1.txt", dir / "3.txt"})), "zwei\neins.drei");

  const TextFromFiles refused = Read({dir / "1.txt", dir / "binary.txt", dir / "3.txt"});
  EXPECT_EQ(TextOf(refused), "");
  EXPECT_NE(RefusalOf(refused).find("binary.txt“ lässt sich nicht einfügen: Enthält ein NUL-Byte"), std::string::npos)
      << RefusalOf(refused);
}

// A read as a job: it tells the bytes read of the files' sizes and the file it is at, and a stop
// asked for gives back nothing.
TEST(ReadTextFiles, TellsItsJobHowFarItIsAndStopsWhenAsked) {
  TempDirectory dir;
  const std::string first(600 << 10, 'a');  // more than one read
  WriteFileBytes(dir / "1.txt", first);
  WriteFileBytes(dir / "2.txt", "zwei");
  FileList files;
  files.push_back(FileAt(dir / "1.txt"));
  files.push_back(FileAt(dir / "2.txt"));

  JobState job;
  const TextFromFiles read = ReadTextFiles(files, kLargestInsertedText, false, &job);
  EXPECT_EQ(TextOf(read), first + "zwei");
  EXPECT_FALSE(std::holds_alternative<ReadStopped>(read));
  EXPECT_EQ(job.total, static_cast<std::int64_t>(first.size() + 4));
  EXPECT_EQ(job.done, job.total);
  EXPECT_EQ(job.count, 1);

  JobState stopped;
  stopped.stopRequested = true;
  const TextFromFiles none = ReadTextFiles(files, kLargestInsertedText, false, &stopped);
  EXPECT_TRUE(std::holds_alternative<ReadStopped>(none));
  EXPECT_EQ(TextOf(none), "");
  EXPECT_EQ(RefusalOf(none), "");
  EXPECT_EQ(stopped.done, 0);
}

TEST(ReadTextFiles, LimitHoldsForTheFilesTogether) {
  TempDirectory dir;
  WriteFileBytes(dir / "a", std::string(6, 'a'));
  WriteFileBytes(dir / "b", std::string(4, 'b'));
  WriteFileBytes(dir / "c", "c");
  EXPECT_EQ(TextOf(Read({dir / "a", dir / "b"}, 10)), "aaaaaabbbb");
  EXPECT_EQ(RefusalOf(Read({dir / "a", dir / "b", dir / "c"}, 10)),
            "Die Datei „" + dir / "c" +
                "“ lässt sich nicht einfügen: Mit den Dateien davor sind es 11 Bytes, mehr als die "
                "10 Bytes, die das Textfeld aufnimmt. varkello-split teilt Dateien jeder Größe.");
  EXPECT_EQ(std::get<FileTooLarge>(Read({dir / "a"}, 5)).size, 6);
}

TEST(ReadTextFiles, AddressesWithEscapesAndUmlautsNameTheFileAsItReads) {
  TempDirectory dir;
  const std::string good = dir / "Eingabe \xc3\xa4\xc3\xb6\xc3\xbc.txt";
  const std::string bad = dir /
                          "Stra\xc3\x9f"
                          "e 1.txt";
  WriteFileBytes(good, "Inhalt");
  WriteFileBytes(bad, "\x81");
  EXPECT_EQ(TextOf(ReadAddressOf(good)), "Inhalt");
  EXPECT_EQ(RefusalOf(ReadAddressOf(bad)),
            "Die Datei „" + bad + "“ lässt sich nicht einfügen: Kein UTF-8-Text (Byte 0x81 bei Offset 0)");
}

// The byte that is not UTF-8 is named at its place as people count it: the 24th byte is place 24.
TEST(Windows1252Question, CountsThePlaceFromOne) {
  EXPECT_EQ(Windows1252Question({"alt.txt", 0xFC, 23}),
            "\u201ealt.txt\u201c ist kein UTF-8-Text (Byte 0xFC an Stelle 24).\nAls "
            "Windows-1252 gelesen, ist es Text: mit Umlauten, \u20ac und typografischen "
            "Anf\u00fchrungszeichen.");
}

TEST(SizeForPeople, ReadsAsPeopleSaySizes) {
  EXPECT_EQ(SizeForPeople(0), "0 Bytes");
  EXPECT_EQ(SizeForPeople(1023), "1.023 Bytes");
  EXPECT_EQ(SizeForPeople(1), "1 Byte");
  EXPECT_EQ(SizeForPeople(std::int64_t{64} << 20), "64 MiB");
  EXPECT_EQ(SizeForPeople((std::int64_t{3} << 20) / 2), "1.5 MiB");
  EXPECT_EQ(SizeForPeople(std::int64_t{2} << 30), "2.0 GiB");
}

TEST(LocalFolderOf, AFolderItselfAFileItsFolderAndOnlyLocalUtf8Paths) {
  TempDirectory dir;
  const std::string folder = dir / "Ziel ordner \xc3\xa4";
  std::filesystem::create_directory(folder);
  WriteFileBytes(folder + "/datei.txt", "x");
  const std::string latin1Folder = dir / "\xe4";
  std::filesystem::create_directory(latin1Folder);

  EXPECT_EQ(LocalFolderOf(FileFromAddress(folder).Get()).path, folder);
  EXPECT_EQ(LocalFolderOf(FileFromAddress(folder + "/datei.txt").Get()).path, folder);
  EXPECT_EQ(LocalFolderOf(FileAt("/").Get()).path, "/");

  const GObjectPtr<GFile> remote =
      GObjectPtr<GFile>::Adopt(g_file_new_for_uri("sftp://rechner/home/teile"));
  EXPECT_EQ(LocalFolderOf(remote.Get()).refusal,
            "Unable to use \"sftp://rechner/home/teile\" as the directory: It has no local path");
  const FolderForField latin1 = LocalFolderOf(FileAt(latin1Folder).Get());
  EXPECT_EQ(latin1.path, "");
  EXPECT_NE(latin1.refusal.find("Its path is not UTF-8"), std::string::npos) << latin1.refusal;
}

}  // namespace
}  // namespace varkello::ui
