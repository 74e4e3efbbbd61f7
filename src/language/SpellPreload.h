// Reading the spellcheckers ahead on a worker thread: a new spellcheck folder
// is seeded there, and the dictionaries of the languages the user most
// likely types in are opened there, so that the first checked word does not
// hold up the window. The worker only reads files into objects nobody else
// sees yet; the spellcheckers take them over on the user-interface thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm {

class TSpellEngine;
class TSpellcheckLexicon;

class TSpellPreloader {
 public:
  struct TOptions {
    std::u16string folder;                // the spellcheck folder, with a trailing "/"
    std::u16string systemDictionaries;    // the system's Hunspell folder, with a trailing "/"
    std::vector<std::int32_t> languages;  // the first read first
    bool seed = false;                    // seed the folder first when it holds no file
  };

  // Starts the worker.
  explicit TSpellPreloader(TOptions options);
  // Lets the read under way finish and drops the rest.
  ~TSpellPreloader();
  TSpellPreloader(const TSpellPreloader&) = delete;
  TSpellPreloader& operator=(const TSpellPreloader&) = delete;

  const std::u16string& Folder() const { return options_.folder; }
  // Returns once the folder is seeded and the files to read are known.
  void WaitUntilListed();
  // Returns once every file is read (tests).
  void WaitUntilDone();

  // The engine opened for the dictionary, or the lexicon read from the file
  // in the code page, handed over once; a read still waiting is done here
  // and now, one under way is waited for. Null when the file is not among
  // the worker's or its read failed: the caller reads it itself, which also
  // reports the failure as usual.
  std::unique_ptr<TSpellEngine> TakeEngine(const std::u16string& dictionaryPath);
  std::unique_ptr<TSpellcheckLexicon> TakeLexicon(const std::u16string& path, int codePage);

 private:
  enum class TState : std::uint8_t { kWaiting, kReading, kRead, kTaken };
  struct TRead {
    bool engine = false;
    std::u16string path;
    int codePage = 0;
    TState state = TState::kWaiting;
    std::unique_ptr<TSpellEngine> openedEngine;
    std::unique_ptr<TSpellcheckLexicon> lexicon;
  };

  void Run();
  bool StopRequested();
  std::vector<TRead> ListReads() const;
  // Reads outside the lock: the read in state kReading belongs to its reader.
  static void Perform(TRead& read);
  // Reads a waiting read as its reader, the lock released meanwhile.
  void ReadWaiting(TRead& read, std::unique_lock<std::mutex>& lock);
  TRead* Claim(bool engine, const std::u16string& path, int codePage,
               std::unique_lock<std::mutex>& lock);

  TOptions options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool listed_ = false;
  bool stopping_ = false;
  bool done_ = false;
  // Fixed in size once listed, so that a reader's reference stays valid.
  std::vector<TRead> reads_;
  std::thread worker_;
};

}  // namespace qm
