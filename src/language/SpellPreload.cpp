// The worker that seeds the spellcheck folder and reads dictionaries ahead.
#include "language/SpellPreload.h"

#include <algorithm>
#include <utility>

#include "core/text/CodePages.h"
#include "core/ShellHelpers.h"
#include "language/LanguageIds.h"
#include "language/Lexicon.h"
#include "language/SpellEngine.h"
#include "language/SpellFiles.h"
#include "language/SpellcheckFolder.h"
#include "language/Spellchecker.h"
#include "language/WordListResources.h"

namespace qm {

// Runs one worker that seeds the folder if asked, lists the files the given languages need, reads
// them in that order and then loads the built-in word lists. Callers take results over through
// Claim, which waits for the list, reads a file itself if the worker has not reached it, and
// otherwise waits for the read under way. The mutex guards the list, the state of each read and
// the flags; changed_ announces their changes. The file reading itself happens with the mutex
// released.
TSpellPreloader::TSpellPreloader(TOptions options) : options_(std::move(options)) {
  // The thread is the last member declared, so the mutex, the flags and the list exist before Run
  // touches them.
  worker_ = std::thread([this] { Run(); });
}

TSpellPreloader::~TSpellPreloader() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The worker uses the members until it ends, so they must outlive it. It looks at stopping_ only
  // between reads and between languages; seeding and listing run to their end.
  if (worker_.joinable()) worker_.join();
}

void TSpellPreloader::WaitUntilListed() {
  std::unique_lock lock(mutex_);
  // Run sets the flag even when seeding or listing throws, so this wait ends then too.
  changed_.wait(lock, [this] { return listed_; });
}

void TSpellPreloader::WaitUntilDone() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
}

// The spellchecker the manager would serve for each language is the last
// settings file of the folder that names it; its fixed files are read.
std::vector<TSpellPreloader::TRead> TSpellPreloader::ListReads() const {
  std::vector<TSpellcheckerSettings> installed;
  for (const std::u16string& path : ListFiles(options_.folder, u".asc")) {
    // Keeps only settings files directly in the folder. FolderOfPath returns the trailing "/",
    // which the folder option must therefore have as well.
    if (FolderOfPath(path) != options_.folder) continue;
    if (auto settings = ReadSpellcheckerSettings(path)) installed.push_back(std::move(*settings));
  }
  std::vector<TRead> reads;
  const auto add = [&reads](bool engine, std::u16string path, int codePage) {
    // Languages that share a file in the same code page get a single read, at the place of the
    // first of them.
    const bool known = std::any_of(reads.begin(), reads.end(), [&](const TRead& read) {
      return read.engine == engine && read.path == path && read.codePage == codePage;
    });
    if (known) return;
    TRead read;
    read.engine = engine;
    read.path = std::move(path);
    read.codePage = codePage;
    reads.push_back(std::move(read));
  };
  for (const std::int32_t language : options_.languages) {
    const std::int32_t normalized = NormalizeLangId(language);
    // Searching from the back makes the last settings file win when several name the language.
    const auto found = std::find_if(installed.rbegin(), installed.rend(), [&](const auto& entry) {
      return entry.language == normalized;
    });
    if (found == installed.rend()) continue;
    if (found->engine) {
      // An engine is read ahead only when its settings name exactly one fixed file. The code page
      // 0 is a filler that TakeEngine passes too, so that the two match.
      if (found->fixed.size() == 1)
        add(true, EngineDictionaryPath(found->fixed[0], options_.systemDictionaries), 0);
      continue;
    }
    // The code page is part of the key: TakeLexicon finds the read only if its caller passes the
    // same one.
    const int codePage = AnsiCodePageOfLanguage(static_cast<std::uint16_t>(found->language));
    for (const std::u16string& path : found->fixed) add(false, path, codePage);
  }
  return reads;
}

bool TSpellPreloader::StopRequested() {
  const std::lock_guard lock(mutex_);
  return stopping_;
}

void TSpellPreloader::Perform(TRead& read) {
  // A failure leaves nothing: the spellchecker then reads the file itself
  // and reports the failure on the user-interface thread.
  try {
    if (read.engine) {
      read.openedEngine = TSpellEngine::Open(read.path);
    } else {
      read.lexicon = ReadLexiconFile(read.path, read.codePage, false);
    }
  } catch (...) {
    read.openedEngine.reset();
    read.lexicon.reset();
  }
}

void TSpellPreloader::ReadWaiting(TRead& read, std::unique_lock<std::mutex>& lock) {
  // Set before the lock is released, so that neither the worker nor a caller starts the same read
  // a second time.
  read.state = TState::kReading;
  lock.unlock();
  Perform(read);
  lock.lock();
  // The results were written without the lock; changing the state under it is what hands them to
  // the thread waiting in Claim.
  read.state = TState::kRead;
  changed_.notify_all();
}

void TSpellPreloader::Run() {
  std::vector<TRead> reads;
  try {
    if (options_.seed) SeedSpellcheckFolder(options_.folder, options_.systemDictionaries);
    reads = ListReads();
  } catch (...) {
    // An exception leaving the thread would end the program. With an empty list the callers simply
    // read their files themselves.
    reads.clear();
  }
  std::unique_lock lock(mutex_);
  reads_ = std::move(reads);
  listed_ = true;
  changed_.notify_all();
  for (TRead& read : reads_) {
    if (stopping_) break;
    // ReadWaiting releases the lock, so a caller may have claimed a later read meanwhile; the
    // state is looked at afresh for each one.
    if (read.state == TState::kWaiting) ReadWaiting(read, lock);
  }
  // The built-in word lists each spellchecker's settings ask for.
  lock.unlock();
  for (const std::int32_t language : options_.languages) {
    if (StopRequested()) break;
    const std::string primary = std::to_string(PrimaryLang(NormalizeLangId(language)));
    for (const char* list : {"PRIORITYWORDS_", "SNHARB_", "PLHARB_"})
      LoadWordListResource(list + primary);
  }
  lock.lock();
  // Reached after an early stop as well, so it means the worker is finished, not that everything
  // was loaded.
  done_ = true;
  changed_.notify_all();
}

TSpellPreloader::TRead* TSpellPreloader::Claim(bool engine, const std::u16string& path,
                                               int codePage, std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return listed_; });
  // A read already taken no longer matches, so a second request for the same file gets null.
  const auto found = std::find_if(reads_.begin(), reads_.end(), [&](const TRead& read) {
    return read.engine == engine && read.path == path && read.codePage == codePage &&
           read.state != TState::kTaken;
  });
  if (found == reads_.end()) return nullptr;
  TRead& read = *found;
  if (read.state == TState::kWaiting) {
    // Not started yet: reading it here beats waiting for the reads before it.
    ReadWaiting(read, lock);
  }
  // Passes at once if the read was done just above or earlier; otherwise it sleeps until the
  // reading thread reports kRead.
  changed_.wait(lock, [&read] { return read.state == TState::kRead; });
  read.state = TState::kTaken;
  return &read;
}

std::unique_ptr<TSpellEngine> TSpellPreloader::TakeEngine(const std::u16string& dictionaryPath) {
  std::unique_lock lock(mutex_);
  TRead* read = Claim(true, dictionaryPath, 0, lock);
  // The result is moved out while the lock is still held. A failed read left its pointer empty, so
  // the caller sees null just as for an unlisted file.
  return read ? std::move(read->openedEngine) : nullptr;
}

std::unique_ptr<TSpellcheckLexicon> TSpellPreloader::TakeLexicon(const std::u16string& path,
                                                                 int codePage) {
  std::unique_lock lock(mutex_);
  TRead* read = Claim(false, path, codePage, lock);
  return read ? std::move(read->lexicon) : nullptr;
}

}  // namespace qm
