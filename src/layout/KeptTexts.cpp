#include "layout/KeptTexts.h"

#include <algorithm>
#include <list>
#include <string>

#include "layout/BidiOrder.h"

namespace qm {

struct TKeptText {
  const TPar* paragraph = nullptr;
  std::size_t streamBytes = 0;
  std::int32_t length = 0;
  std::u16string text;
  std::optional<bool> rightToLeft;
  int readers = 0;  // TPlainText objects viewing the text now; never dropped while read
};

namespace {

// Shorter paragraphs have few lines, and filling their text per line costs
// little; label paragraphs are often temporaries that reuse one address.
constexpr std::int32_t kKeptMinLength = 1024;
// Painting reads paragraphs in order, but a page's headers, notes and text
// boxes come between the pages of a long paragraph.
constexpr std::size_t kKeptCount = 8;

struct TKeptStore {
  int depth = 0;
  std::list<TKeptText> texts;  // most recently used first; a list: entries never move
};

TKeptStore& Store() {
  static TKeptStore store;
  return store;
}

bool Matches(const TKeptText& kept, const TPar& paragraph) {
  return kept.paragraph == &paragraph && kept.streamBytes == paragraph.content.size() &&
         kept.length == paragraph.length;
}

// Room for one more text: the least recently used unread one goes; null
// when every kept text is being read.
bool MakeRoom(TKeptStore& store) {
  if (store.texts.size() < kKeptCount) return true;
  for (auto it = store.texts.end(); it != store.texts.begin();) {
    --it;
    if (it->readers == 0) {
      store.texts.erase(it);
      return true;
    }
  }
  return false;
}

TKeptText* FindOrKeep(const TPar& paragraph) {
  TKeptStore& store = Store();
  if (store.depth == 0 || paragraph.length < kKeptMinLength ||
      (paragraph.flags & kParIsListLabel)) {
    return nullptr;
  }
  const auto found = std::find_if(store.texts.begin(), store.texts.end(),
                                  [&](const TKeptText& kept) { return Matches(kept, paragraph); });
  if (found != store.texts.end()) {
    store.texts.splice(store.texts.begin(), store.texts, found);
    return &store.texts.front();
  }
  if (!MakeRoom(store)) return nullptr;
  TKeptText& kept = store.texts.emplace_front();
  kept.paragraph = &paragraph;
  kept.streamBytes = paragraph.content.size();
  kept.length = paragraph.length;
  kept.text = paragraph.GetText().View();
  return &kept;
}

}  // namespace

TKeptTexts::TKeptTexts() { ++Store().depth; }

TKeptTexts::~TKeptTexts() {
  TKeptStore& store = Store();
  if (--store.depth == 0) store.texts.clear();
}

TPlainText::TPlainText(const TPar& paragraph) : kept_(FindOrKeep(paragraph)) {
  if (kept_) {
    ++kept_->readers;
    view_ = kept_->text;
    return;
  }
  filled_.emplace(paragraph.GetText());
  view_ = filled_->View();
}

TPlainText::~TPlainText() {
  if (kept_) --kept_->readers;
}

bool TPlainText::StartsRightToLeft() const {
  if (!kept_) return qm::StartsRightToLeft(view_);
  if (!kept_->rightToLeft) kept_->rightToLeft = qm::StartsRightToLeft(view_);
  return *kept_->rightToLeft;
}

}  // namespace qm
