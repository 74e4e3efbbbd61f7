// The spelling timer's work with Hunspell's US English and German
// dictionaries: the scan of a document ends in the state that reports what
// it found, and German text marked English is offered to be marked German
// once, after the user has rested.
#include "language/LanguageCheck.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "core/Languages.h"
#include "core/OptionalMessages.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "editing/EditingTestSupport.h"
#include "language/DocumentSpelling.h"
#include "language/HunspellSpelling.h"
#include "language/LanguageIds.h"
#include "language/SpellcheckManager.h"
#include "layout/SelectionFormats.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

constexpr std::u16string_view kGerman =
    u"Der Hund läuft schnell über die Straße und bellt laut. Die Kinder spielen im Garten "
    u"hinter dem Haus.";
constexpr std::u16string_view kEnglish =
    u"The dog runs quickly across the street and barks loudly. The children play in the garden.";

class LanguageCheckTest : public test::EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    if (!testing::HaveHunspellDictionaries({testing::kHunspellEnglish, testing::kHunspellGerman}))
      GTEST_SKIP() << "needs hunspell-en-us and hunspell-de-de";
    savedServices_ = SpellServices();
    savedAnswers_ = OptionalAnswers();
    spelling_ = std::make_unique<testing::THunspellSpelling>(
        std::initializer_list<testing::THunspellLanguage>{testing::kHunspellEnglish,
                                                          testing::kHunspellGerman});
    testing::InstallSpellingOver(doc, options_);
    clock_.idleMs = [this] { return now_ - lastInput_; };
    clock_.resetIdle = [this] { lastInput_ = now_; };
    clock_.nowMs = [this] { return now_; };
    clock_.allocatedBytes = [this] { return heapBytes_; };
    doc.DefaultLanguage = 1033;
  }
  void TearDown() override {
    if (spelling_) {
      ForgetDocSpelling(doc);
      spelling_.reset();
      SetSpellServices(savedServices_);
      OptionalAnswers() = savedAnswers_;
    }
    EditingFixture::TearDown();
  }

  TPar& LP(std::u16string_view text, std::int32_t language) {
    TPar& par = P(u"");
    par.content.clear();
    par.AppendTag(kCharLanguage, language);
    Fill(par, text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }
  void Build(std::u16string_view text, int paragraphs, std::int32_t language) {
    for (int i = 0; i < paragraphs; ++i) LP(text, language);
  }
  // Timer ticks 40 ms apart with the user resting, until `done` or the
  // limit of time.
  template <class Done>
  void Tick(std::uint64_t limitMs, Done done) {
    const std::uint64_t end = now_ + limitMs;
    while (now_ < end && !done()) {
      now_ += 40;
      RunSpellTimerStep(doc, clock_);
    }
  }
  void ScanAndRest(std::uint64_t restMs = 60000) {
    RestartSpellingScan(doc);
    Tick(restMs, [] { return false; });
  }
  std::int32_t LanguageAt(std::int32_t paragraph) {
    return CharFormatAtParOffset(doc, paragraph, 2)[kCharLanguage];
  }

  testing::TScriptedUserInterfaceScope messages_;
  TSpellTimerClock clock_;
  std::uint64_t now_ = 1000000;
  std::uint64_t lastInput_ = 1000000;
  std::uint64_t heapBytes_ = 0;
  std::uint16_t options_ = kDefaultSpellOptions;

 private:
  std::unique_ptr<testing::THunspellSpelling> spelling_;
  TSpellServices savedServices_;
  TOptionalAnswers savedAnswers_;
};

TEST_F(LanguageCheckTest, GermanMarkedEnglishIsOfferedAfterARestAndYesIsOneUndoStep) {
  Build(kGerman, 4, 1033);
  LP(u"Nicht prüfen bitte.", kLangNone);
  RestartSpellingScan(doc);
  Tick(5000, [this] { return DocSpelling(doc).state != kScanning; });
  EXPECT_EQ(DocSpelling(doc).state, kScanFoundMisspellings);
  EXPECT_TRUE(SpellTimerHasWork(doc));  // the language check is wanted

  // Input keeps resetting the idle clock: nothing is asked.
  Tick(20000, [this] {
    lastInput_ = now_;
    return false;
  });
  EXPECT_TRUE(messages_->asked.empty());

  messages_->answers.push_back(kResultYes);
  const std::int32_t undoBefore = doc.UndoIndex;
  Tick(30000, [this] { return !messages_->asked.empty(); });
  ASSERT_EQ(messages_->asked.size(), 1U);
  const std::string& text = messages_->asked[0].text;
  EXPECT_EQ(text.rfind("This document contains text that is potentially marked", 0), 0U) << text;
  EXPECT_NE(text.find(GetLanguageName(1031)), std::string::npos) << text;
  // The offer came only after five seconds of rest.
  EXPECT_GE(now_ - lastInput_, 5000U);
  EXPECT_EQ(doc.DefaultLanguage, 1031);
  for (std::int32_t p = 0; p < 4; ++p) EXPECT_EQ(LanguageAt(p), 1031) << p;
  EXPECT_EQ(LanguageAt(4), kLangNone);
  EXPECT_FALSE(SpellTimerHasWork(doc) && DocSpelling(doc).languageCheckWanted);

  doc.Undo();
  EXPECT_EQ(doc.UndoIndex, undoBefore);
  EXPECT_EQ(doc.DefaultLanguage, 1033);
  EXPECT_EQ(LanguageAt(0), 1033);
}

struct TOfferCase {
  const char* name;
  std::u16string_view text;
  bool readOnly;
  bool switchedOff;  // message 41 off with a remembered answer
  std::uint8_t endState;
  int asked;  // over two scans, the first answered No
};

TEST_F(LanguageCheckTest, TheOfferIsMadeOnceAndOnlyWhereItFits) {
  const TOfferCase cases[] = {
      {"No is remembered", kGerman, false, false, kScanFoundMisspellings, 1},
      {"switched off", kGerman, false, true, kScanFoundMisspellings, 0},
      {"English text", kEnglish, false, false, kScanFoundNothing, 0},
      {"read-only", kGerman, true, false, kScanning, 0},
  };
  for (const TOfferCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartOver();
    ForgetDocSpelling(doc);
    doc.DefaultLanguage = 1033;
    messages_->asked.clear();
    OptionalAnswers().Clear();
    if (c.switchedOff) OptionalAnswers().Remember(41, 0);
    Build(c.text, 4, 1033);
    doc.SetFlag(kFlagOpenedReadOnly, c.readOnly);
    messages_->answers.push_back(kResultNo);
    ScanAndRest();
    EXPECT_EQ(DocSpelling(doc).state, c.endState);
    if (c.readOnly) {
      EXPECT_EQ(DocSpelling(doc).scanPosition.paragraph, 0);
    }
    ScanAndRest();
    EXPECT_EQ(static_cast<int>(messages_->asked.size()), c.asked);
    EXPECT_EQ(doc.DefaultLanguage, 1033);
    EXPECT_EQ(LanguageAt(0), 1033);
  }
}

// With the heap at the limit the timer work rests, the scan where it stood;
// once memory is given back it goes on to its end.
TEST_F(LanguageCheckTest, TheScanRestsWhileTheHeapIsAtItsLimit) {
  Build(kGerman, 4, 1033);
  heapBytes_ = kSpellingMemoryLimit;
  ScanAndRest(5000);
  EXPECT_EQ(DocSpelling(doc).state, kScanning);
  EXPECT_EQ(ComparePos(DocSpelling(doc).scanPosition, MakePos(0, 0)), 0);
  heapBytes_ = kSpellingMemoryLimit - 1;
  Tick(5000, [this] { return DocSpelling(doc).state != kScanning; });
  EXPECT_EQ(DocSpelling(doc).state, kScanFoundMisspellings);
}

// A spellchecker download yet to be offered holds the language question
// back until the offer was made; a language that cannot be fetched (no
// download site) holds nothing. The scan itself never waits.
TEST_F(LanguageCheckTest, TheLanguageQuestionWaitsForAPendingDownloadOffer) {
  const struct {
    const char* name;
    std::string settings;
    std::size_t askedBeforeTheOffer;
  } cases[] = {
      {"a download site", "[General]\r\nDownloadHost=spelling.example\r\n", 0},
      {"no download site", "", 1},
  };
  constexpr std::int32_t kFrench = 1036;
  TSpellcheckManager& manager = GetSpellcheckManager();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartOver();
    ForgetDocSpelling(doc);
    messages_->asked.clear();
    messages_->answers = {kResultNo};
    SetCurrentSettings(TIniFile::FromBytes(c.settings));
    manager.ForgetMissingLanguage(kFrench);
    manager.NoteMissingLanguage(kFrench);
    Build(kGerman, 4, 1033);
    ScanAndRest();
    EXPECT_EQ(DocSpelling(doc).state, kScanFoundMisspellings);
    EXPECT_EQ(messages_->asked.size(), c.askedBeforeTheOffer);
    EXPECT_EQ(manager.TakeMissingLanguageToOffer(), kFrench);
    Tick(30000, [this] { return !messages_->asked.empty(); });
    EXPECT_EQ(messages_->asked.size(), 1U);
  }
  SetCurrentSettings(TIniFile::FromBytes(""));
}

}  // namespace
}  // namespace qm
