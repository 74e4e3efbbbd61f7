// Saving: the output buffer and its encipherment across flushes, the save's
// progress, the bookkeeping of a save and a copy, the check of a format that
// loses formatting, and that a save which fails, runs out of disk or is
// killed half-way leaves the previous file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/OpenSaveTestSupport.h"
#include "formats/OutputBuffer.h"
#include "formats/text/PlainText.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;

// A stream cipher whose key depends on the position, as a real one does.
class TPositionCipher final : public IDocumentCipher {
 public:
  // The key byte comes from position_, which runs on from call to call, so the same data gives the
  // same result however it is split. The first byte passed is combined with 1, the second with 8,
  // the third with 15; the cast keeps the low eight bits.
  void Encipher(std::uint8_t* bytes, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i)
      bytes[i] ^= static_cast<std::uint8_t>(position_++ * 7 + 1);
  }

 private:
  // Bytes enciphered since construction. Nothing resets it, so each output needs a cipher object
  // of its own.
  std::size_t position_ = 0;
};

// Sends the data through WriteBytes in chunks of `piece` bytes and returns what reached the sink.
// `piece` must be above zero, or the loop would not advance; `flushes` is added to, not reset, so
// a caller can total several runs.
std::string WriteThroughBuffer(const std::string& data, std::size_t piece, bool encipher,
                               int* flushes) {
  TDoc doc(false);
  TDocSavingOptions options;
  options.target = kTargetFile;
  TSaveContext context(doc, options);
  TPositionCipher cipher;
  if (encipher) context.Cipher = &cipher;
  std::string sink;
  // Each call of the sink counts as one flush. It returns true to report that the bytes were
  // taken.
  context.FileSink = [&](const std::uint8_t* bytes, std::size_t size) {
    sink.append(reinterpret_cast<const char*>(bytes), size);
    ++*flushes;
    return true;
  };
  // The last chunk may be shorter: 300,000 bytes in pieces of 777 make 386 full pieces and one of
  // 78.
  for (std::size_t at = 0; at < data.size(); at += piece) {
    WriteBytes(data.data() + at, std::min(piece, data.size() - at), context);
  }
  // The buffer may still hold the tail of the data; without this call the sink would miss it and
  // the comparison with the input would fail.
  FlushOutput(context);
  EXPECT_EQ(context.BytesWritten, static_cast<std::int64_t>(data.size()));
  return sink;
}

TEST(OutputBufferTest, LargeOutputIsFlushedInPiecesAndEncipheredAsInOnePiece) {
  std::string data;
  for (int i = 0; i < 300'000; ++i) data.push_back(static_cast<char>('a' + i % 26));
  // The first two runs share manyFlushes. The check for more than three flushes stands between
  // them, so it judges the first run alone.
  int manyFlushes = 0, oneFlush = 0;
  EXPECT_EQ(WriteThroughBuffer(data, 1000, false, &manyFlushes), data);
  EXPECT_GT(manyFlushes, 3);
  const std::string pieces = WriteThroughBuffer(data, 777, true, &manyFlushes);
  // The whole text is handed over in a single write, and the check below expects it to reach the
  // sink in a single flush.
  const std::string whole = WriteThroughBuffer(data, data.size(), true, &oneFlush);
  EXPECT_EQ(oneFlush, 1);
  // Because the key depends on the position, equality here shows that the cipher went on from
  // where it stood at every flush; starting again at zero would change the bytes after the first
  // one.
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(pieces.substr(0, 42), data.substr(0, 42));  // the header stays plain
  EXPECT_NE(pieces.substr(42, 100), data.substr(42, 100));
}

TEST(OutputBufferTest, WordsAreWrittenLowByteFirstAndAppendsClearThePendingDelimiter) {
  TDoc doc(false);
  TDocSavingOptions options;
  options.target = kTargetMemory;
  TSaveContext context(doc, options);
  // Set by hand so that the write has something to clear; the default value would prove nothing.
  context.DelimiterPending = true;
  WriteWord(0x1234, context);
  EXPECT_FALSE(context.DelimiterPending);
  WriteByte(0xFF, context);
  // 0x1234 gives 34 then 12, and the single byte FF follows. None of the test bytes is zero, which
  // matters because a plain literal would end there in the comparison.
  EXPECT_EQ(options.memory, "\x34\x12\xFF");
}

// Uses a pool of its own rather than the shared ByteBlockPool(), so the free counts do not depend
// on what other tests have done.
TEST(OutputBufferTest, PooledBlocksComeBackUnlessTheyGrewTooLarge) {
  TByteBlockPool pool;
  std::vector<std::uint8_t> block = pool.Take();
  EXPECT_GE(block.capacity(), TByteBlockPool::kBlockSize);
  pool.Give(std::move(block));
  EXPECT_EQ(pool.FreeCount(), 1u);
  // One byte above the limit, the smallest block that must not be kept: the free count stays at 1.
  std::vector<std::uint8_t> huge(TByteBlockPool::kMaxPooledCapacity + 1);
  pool.Give(std::move(huge));
  EXPECT_EQ(pool.FreeCount(), 1u);
}

// ---- Saving -----------------------------------------------------------------------------

class SaveTest : public ::testing::Test {
 protected:
  // A failed opening is recorded with EXPECT, since ASSERT cannot be used in a function that
  // returns a value. The test then runs on with whatever document the opening left.
  std::unique_ptr<TDoc> Document(const std::string& rtf) {
    testing::TOpened opened = testing::OpenBytes(rtf, kFormatRTF, kOpenComplete);
    EXPECT_TRUE(opened.ok);
    return std::move(opened.document);
  }
  std::unique_ptr<TDoc> LongDocument(int paragraphs) {
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < paragraphs; ++i)
      rtf += "paragraph " + std::to_string(i) + " of the text\\par ";
    return Document(rtf + "}");
  }

  TTempFolder folder_;
  // A new fixture object is made for each test, so the scripted answers, recorded questions and
  // progress hooks start afresh every time.
  testing::TScriptedUserInterfaceScope ui_;
};

// The copy has to come first: the save afterwards clears Modified and sets the format and file
// name, which the checks on the copy need to find untouched.
TEST_F(SaveTest, ASaveRecordsItsStateAndACopyLeavesItAlone) {
  std::unique_ptr<TDoc> doc = Document("{\\rtf1 one\\par two\\par}");
  doc->SetModified(true);
  const fs::path copy = folder_ / "copy.txt";
  ASSERT_EQ(testing::SaveText(*doc, copy, kEncodingUtf8, kBreakLf), kWriteDone);
  EXPECT_EQ(testing::ReadFileBytes(copy), "one\ntwo");
  EXPECT_TRUE(doc->Modified);
  EXPECT_EQ(doc->Format, kFormatRTF);
  EXPECT_TRUE(doc->FileName.empty());

  TDocSavingOptions options;
  options.format = kFormatTXT;
  options.lineBreaks = kBreakLf;
  options.range = WholeDocumentRange(*doc);
  options.fileName = Utf8ToUtf16((folder_ / "saved.txt").string());
  ASSERT_EQ(WriteDocument(*doc, options), kWriteDone);
  EXPECT_FALSE(doc->Modified);
  EXPECT_EQ(doc->Format, kFormatTXT);
  EXPECT_EQ(doc->FileName, options.fileName);
  // "one", a line feed and "two" make 3 + 1 + 3 = 7 bytes; the last paragraph mark adds no line
  // break.
  EXPECT_EQ(doc->Props.FileSize, 7);
}

TEST_F(SaveTest, TheProgressNamesTheFileAndFollowsTheParagraphs) {
  std::vector<std::string> events;
  ui_->progressStart = [&](const std::string& caption, std::int64_t maximum) {
    events.push_back(caption + " /" + std::to_string(maximum));
  };
  ui_->progressStep = [&](std::int64_t position) { events.push_back(std::to_string(position)); };
  ui_->progressEnd = [&](bool ok) { events.push_back(ok ? "done" : "failed"); };
  std::unique_ptr<TDoc> doc = Document("{\\rtf1 a\\par b\\par c\\par}");
  // Drops whatever opening the document reported, so that the list holds only the events of the
  // save.
  events.clear();
  const fs::path path = folder_ / "three.txt";
  ASSERT_EQ(testing::SaveText(*doc, path, kEncodingUtf8), kWriteDone);
  // Three paragraphs give a maximum of 3 and one step for each, with the end reported once after
  // the last.
  EXPECT_EQ(events, (std::vector<std::string>{"Saving document \"" + path.string() + "\" ... /3",
                                              "1", "2", "3", "done"}));
  events.clear();
  testing::TextInMemory(*doc);
  EXPECT_TRUE(events.empty());  // a memory target shows nothing
}

TEST_F(SaveTest, AFailingWriterLeavesThePreviousFileAndAsksNothing) {
  const fs::path path = folder_ / "keep.txt";
  testing::WriteFileBytes(path, "previous contents");
  constexpr std::int32_t kFailingFormat = 77;
  SetFormatWriter(kFailingFormat, [](TSaveContext& context) -> TFormatResult {
    // 200,000 bytes are more than three blocks of 64 KiB (196,608), so the failure comes after the
    // output has outgrown the buffer rather than before anything was written.
    const std::string half(200'000, 'x');
    WriteBytes(half.data(), half.size(), context);
    throw std::runtime_error("the writer broke");
  });
  std::unique_ptr<TDoc> doc = Document("{\\rtf1 new\\par}");
  TDocSavingOptions options;
  options.format = kFailingFormat;
  options.range = WholeDocumentRange(*doc);
  options.fileName = Utf8ToUtf16(path.string());
  EXPECT_EQ(WriteDocument(*doc, options), kWriteFailed);
  // The writer was registered for the whole process, so it is taken out again before later tests
  // run.
  SetFormatWriter(kFailingFormat, nullptr);
  EXPECT_EQ(testing::ReadFileBytes(path), "previous contents");
  EXPECT_TRUE(ui_->asked.empty());
  // The one entry left is keep.txt; a second would be a temporary file that the failed save did
  // not remove.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 1);
}

// A small file system of its own, so that the disk really runs full.
class TSmallDisk {
 public:
  explicit TSmallDisk(const fs::path& where) : where_(where) {
    fs::create_directories(where_);
    // Mounting is tried only as root; in all other cases, or when the mount fails, mounted_ stays
    // false and the test skips itself.
    mounted_ =
        ::geteuid() == 0 && ::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
  }
  // The detaching unmount works even if something in the file system is still open. As a local of
  // the test, the disk goes before the fixture's folder_, so the folder is no longer a mount point
  // when it is cleaned up.
  ~TSmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST_F(SaveTest, ASaveThatRunsOutOfDiskLeavesThePreviousFile) {
  TSmallDisk disk(folder_ / "disk");
  if (!disk.Mounted()) GTEST_SKIP() << "a small tmpfs needs root and mount";
  const fs::path path = folder_ / "disk" / "document.txt";
  testing::WriteFileBytes(path, "the previous version");
  std::unique_ptr<TDoc> doc = LongDocument(8000);  // far more than 64 KiB of text
  // The first error is answered with Retry, which meets the same full disk and asks again; Cancel
  // then ends the save. Hence exactly two questions below.
  ui_->answers = {kResultRetry, kResultCancel};
  EXPECT_EQ(testing::SaveText(*doc, path, kEncodingUtf8), kWriteFailed);
  EXPECT_EQ(testing::ReadFileBytes(path), "the previous version");
  ASSERT_EQ(ui_->asked.size(), 2u);
  EXPECT_EQ(ui_->asked[0].text,
            "Error writing file \"" + path.string() + "\".\r\rNo space left on device");
  EXPECT_EQ(ui_->asked[0].buttons, kBtnRetry | kBtnCancel);
  // No half-written temporary file is left to fill the disk.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "disk"), fs::directory_iterator()), 1);
}

TEST_F(SaveTest, ASaveKilledHalfWayLeavesThePreviousFile) {
  const fs::path path = folder_ / "document.txt";
  testing::WriteFileBytes(path, "the previous version");
  std::unique_ptr<TDoc> doc = LongDocument(20000);
  // The pipe lets the parent wait for the child: its read blocks until the child has written one
  // byte.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The writer tells the parent once bytes are on their way, then keeps
    // writing slowly until it is killed.
    ui_->progressStep = [&](std::int64_t position) {
      // By paragraph 5000 the text comes to roughly 130 KB, about 27 bytes a line, which is more
      // than a 64 KiB buffer holds. The child then signals and sleeps, so the kill always finds
      // the save unfinished.
      if (position == 5000) {
        (void)!::write(ready[1], "x", 1);
        ::pause();
      }
    };
    // A fresh 64 KiB buffer, so that bytes reach the file before the pause.
    while (ByteBlockPool().FreeCount() > 0) ByteBlockPool().Take();
    // Should the save ever return, the child leaves through _exit, so it neither runs on in the
    // test runner nor destroys the fixture that the parent still uses.
    testing::SaveText(*doc, path, kEncodingUtf8);
    ::_exit(0);
  }
  char signal = 0;
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // Death by signal, not the exit code 0 that a finished save would give, proves that the save was
  // really cut off.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(testing::ReadFileBytes(path), "the previous version");
  // It was killed while the new contents were on their way to the disk.
  std::uintmax_t halfWritten = 0;
  // Adds up the files other than the document itself; bytes found there show that the new contents
  // go to a separate file first.
  for (const auto& entry : fs::directory_iterator(folder_.Path())) {
    if (entry.path() != path) halfWritten += entry.file_size();
  }
  EXPECT_GT(halfWritten, 0u);
}

// ---- Formats that lose formatting -------------------------------------------------------------

TEST_F(SaveTest, FormatsThatCannotBeWrittenOrLoseFormattingAreQuestioned) {
  std::unique_ptr<TDoc> plain = Document("{\\rtf1 just text\\tab and a tab\\par}");
  std::unique_ptr<TDoc> bold = Document("{\\rtf1 some {\\b bold} text\\par}");
  std::unique_ptr<TDoc> bookmark = Document("{\\rtf1 a{\\*\\bkmkstart b}b{\\*\\bkmkend b}\\par}");

  // A result of true means that the save is not to go on: here because the format cannot be
  // written, further down because the user answers No.
  EXPECT_TRUE(CheckSaveFormat(*plain, nullptr, kFormatODT));
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text,
            "This version of Quilmere doesn't support saving documents in the \"OpenDocument ODF\" "
            "format. Please choose another format.");
  EXPECT_EQ(ui_->asked[0].kind, TMsgKind::kInformation);

  ui_->asked.clear();
  // Tabs survive in plain text, so nothing is asked; the bookmark below does count as a loss.
  EXPECT_FALSE(CheckSaveFormat(*plain, nullptr, kFormatTXT));
  EXPECT_FALSE(PlainTextLosesFormatting(*plain, nullptr));
  EXPECT_TRUE(PlainTextLosesFormatting(*bookmark, nullptr));
  EXPECT_TRUE(ui_->asked.empty());

  ui_->answers = {kResultNo};
  EXPECT_TRUE(CheckSaveFormat(*bold, nullptr, kFormatTXT));
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_NE(ui_->asked[0].text.find("contains formatting which will be lost as a result of saving "
                                    "as \"Plain Text\""),
            std::string::npos);
  // Warned once for the whole document.
  EXPECT_FALSE(CheckSaveFormat(*bold, nullptr, kFormatTXT));
  // The count is still 1: the second check of the same document let the save go on without asking.
  EXPECT_EQ(ui_->asked.size(), 1u);
}

}  // namespace
}  // namespace qm
