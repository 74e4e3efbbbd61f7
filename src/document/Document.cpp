/*
 * Builds and tears down a document and answers where a paragraph belongs. All stories share one
 * paragraph array, cut into consecutive runs by StoryLen; the section ranges over the main story
 * are derived from it on demand, when a dirty flag says they are stale. Changes are told to the
 * registered watchers in order. The edit bracket, window factory, service hooks, sentence finder
 * and new-document counter are kept in the program state, shared by all documents, and a service
 * hook that is not installed falls back to a default at the place of the call.
 */
#include "document/Document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/Errors.h"
#include "core/Files.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/DocWindow.h"
#include "document/DocumentServices.h"
#include "document/Fields.h"
#include "document/Lines.h"
#include "document/ListNumbering.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"

namespace qm {
namespace {

// Serials start at 1 and are kept outside the program state, so a fresh program state does not
// make them start over.
std::int32_t NextSerial() {
  static std::int32_t last = 0;
  return ++last;
}

// One bracket serves the whole program: the document that opened it last, and how many openings
// are still to be closed.
struct EditBracket {
  TDoc* document = nullptr;
  int depth = 0;
};

// An operation that fails part-way can leave the bracket open until the
// program resets it; a fresh program state starts it closed.
EditBracket& TheEditBracket() { return ProgramState().Part<EditBracket>(); }

// The number the next new document's proposed name takes.
struct TNewDocumentCounter {
  std::int32_t next = 1;
};

std::int32_t& NewDocumentNumber() { return ProgramState().Part<TNewDocumentCounter>().next; }

// What a new document holds up while it is set up.
constexpr int kSetUpFlags[] = {kFlagPaintingSuspended, kFlagViewLayoutFrozen, kFlagNoRepaintOnZoom,
                               kFlagWindowNotReady};

// A window for a document made with one when the program installed no
// window factory, or the one of batch tools: it has no area and ignores
// every request.
class TNullDocWindow final : public IDocWindow {
 public:
  std::int32_t DocAreaWidth() const override { return 0; }
  std::int32_t DocAreaHeight() const override { return 0; }
  void Relayout() override {}
  void Invalidate(const TPixelRect&) override {}
  void UpdateScrollPages() override {}
  void UpdateCaret() override {}
  void HideCaret() override {}
  void RefreshRulers() override {}
  void BringToFront() override {}
};

class TNoWindowFactory final : public IWindowFactory {
 public:
  std::unique_ptr<IDocWindow> CreateWindow(TDoc&) override {
    return std::make_unique<TNullDocWindow>();
  }
};

// The default factory is in place from the start, so a window can be asked for before the program
// installs its own.
struct TInstalledWindowFactory {
  std::unique_ptr<IWindowFactory> factory = std::make_unique<TNoWindowFactory>();
};

std::unique_ptr<IWindowFactory>& InstalledWindowFactory() {
  return ProgramState().Part<TInstalledWindowFactory>().factory;
}

TDocumentServices& MutableDocumentServices() { return ProgramState().Part<TDocumentServices>(); }

constexpr std::u16string_view kReservedNameChars = u"\"*/:<>?[\\]{|}";

// The table follows the order of the format numbers, with kFormatTXT as its last index. A higher
// number is read as that format.
const char16_t* ExtensionOfFormat(std::uint8_t format) {
  static constexpr const char16_t* kExtensions[] = {u".rtf", u".doc", u".docx", u".odt",
                                                    u".cod", u".wri", u".txt"};
  return kExtensions[std::min<std::uint8_t>(format, kFormatTXT)];
}

bool FileExists(const std::u16string& path) {
  struct stat facts;
  // Asks about the name itself and does not follow a symbolic link: a link whose target is gone
  // still occupies the name.
  return lstat(Utf16ToUtf8(path).c_str(), &facts) == 0;
}

}  // namespace

// A sentence ends at a run of full stops, exclamation or question marks followed by a space, a
// control code or the end of the text, and the run is included. In "Version 2.5 is out. More" the
// first stop is followed by 5, so the search goes on and returns "Version 2.5 is out." Without
// such an end the whole text is returned.
std::u16string FirstSentence(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'.' && c != u'!' && c != u'?') continue;
    std::size_t end = i;
    while (end < text.size() && (text[end] == u'.' || text[end] == u'!' || text[end] == u'?')) {
      ++end;
    }
    if (end == text.size() || text[end] == u' ' || text[end] < 32) {
      return std::u16string(text.substr(0, end));
    }
    i = end - 1;
  }
  return std::u16string(text);
}

namespace {

struct TInstalledSentenceFinder {
  TSentenceFinder finder;
};

TSentenceFinder& SentenceFinder() { return ProgramState().Part<TInstalledSentenceFinder>().finder; }

}  // namespace

// An empty finder puts SuggestTitle back on FirstSentence.
void SetSentenceFinder(TSentenceFinder finder) { SentenceFinder() = std::move(finder); }

std::unique_ptr<IWindowFactory> SetWindowFactory(std::unique_ptr<IWindowFactory> factory) {
  // Null stands for the factory of windows of no size, so the installed factory is never null and
  // CreateDocWindow can call it unchecked.
  if (!factory) factory = MakeNoWindowFactory();
  // The swap leaves the previous factory in the parameter, which is then handed to the caller.
  InstalledWindowFactory().swap(factory);
  return factory;
}

std::unique_ptr<IWindowFactory> MakeNoWindowFactory() {
  return std::make_unique<TNoWindowFactory>();
}

const TDocumentServices& DocumentServices() { return MutableDocumentServices(); }

void SetDocumentServices(TDocumentServices services) {
  MutableDocumentServices() = std::move(services);
}

// ---- Construction ------------------------------------------------------------------

std::unique_ptr<IDocWindow> CreateDocWindow(TDoc& document) {
  std::unique_ptr<IDocWindow> window = InstalledWindowFactory()->CreateWindow(document);
  if (!window) window = std::make_unique<TNullDocWindow>();
  return window;
}

// Leaves the smallest valid document: one paragraph in the main story, the other stories empty,
// and one section. The lengths in StoryLen must always add up to the number of paragraphs, because
// every story lookup counts through them.
TDoc::TDoc(bool forEditing) : Serial(NextSerial()), forEditing_(forEditing) {
  // Without the hook the document keeps its own encoding, as for a negative one.
  const std::pair<std::int32_t, std::uint8_t> keepOwn{-1, 0};
  const auto [code, option] = DocumentServices().newTextEncoding.Call().value_or(keepOwn);
  if (code >= 0) {
    TextEncoding = code;
    TextSaveOption = option;
  }
  renumberLists = RenumberLists;
  Pars.push_back(NewPar());
  Pars.back()->cachedIndex = 0;
  StoryLen = {1, 0, 0, 0};
  Sections.push_back(std::make_unique<TSection>(this));
  Sections.back()->SetDefaults();
  ClearCharFormat(FootnoteRefFormat);
  FootnoteRefFormat[kCharVerticalPosition] = 1;
  // Copied after the vertical position is set, so both kinds of reference mark start out alike.
  EndnoteRefFormat = FootnoteRefFormat;
  // Until a view gives the document its window.
  SetFlag(kFlagWindowNotReady, true);
  // Nothing derived has been computed yet; marked stale, each is worked out when first asked for.
  for (int flag : {kFlagSectionBoundsDirty, kFlagSectionColumnsDirty, kFlagFieldListDirty,
                   kFlagDocMapDirty, kFlagCollapsedRangesDirty}) {
    SetFlag(flag, true);
  }
}

TDoc::~TDoc() {
  // A watcher may leave while it hears of the closing.
  for (IDocWatcher* watcher : std::vector<IDocWatcher*>(watchers_)) watcher->OnClosing(*this);
  watchers_.clear();
  // The view and its window go first: the window still reads the document.
  ViewState.reset();
  // The safe copy does not outlive the document: closing deletes it.
  if (Flag(kFlagSafeCopyExists)) unlink(Utf16ToUtf8(SafeCopyName).c_str());
  // Operations refer to paragraphs, fields and shapes: they go first.
  UndoList.clear();
  OpenOperations.clear();
  CurrentOperation = nullptr;
  // The bracket holds a plain pointer. Without the reset, a document destroyed in the middle of an
  // edit would still be returned by EditedDocument.
  if (EditedDocument() == this) ResetEditBracket();
}

// Fills the document made by the constructor with properties, default styles and a caret at the
// start. Painting, layout and scrolling are held up by flags meanwhile; they are released at the
// end, when caret and selection are valid.
void TDoc::InitNewDocument() {
  const auto& services = DocumentServices();
  Props.Author = services.authorName.Call().value_or(std::u16string());
  Props.LastAuthor = Props.Author;
  Props.Created = CurrentDateTime();
  // Taken from the creation time rather than read from the clock again, so the two are equal in a
  // new document.
  Props.Revised = Props.Created;
  // The view is not refreshed while the document is set up.
  SetFlag(kFlagViewRefreshOn, false);
  SetFlag(kFlagPaginationComplete, false);
  for (int flag : kSetUpFlags) SetFlag(flag, true);
  SetFlag(kFlagNoScrollToCaret, true);
  TPar& first = *Pars.front();
  // A first paragraph that already has content is left as it is. In an empty one the size tag goes
  // in ahead of the paragraph mark.
  if (first.length == 0) {
    first.AppendTag(kCharSize, 20);
    first.AppendTag(kTagSpecialChar, kSpecialParMark);
  }
  Styles.AddDefaultStyles();
  Caret = MakePos(0, 0);
  Selection.SetRange(0, 0, 0, 0);
  SetFlag(kFlagNoScrollToCaret, false);
  SetFlag(kFlagViewRefreshOn, true);
  SetFlag(kFlagUnchangedSinceCaretPlaced, true);
  SetFlag(kFlagNeverSaved, true);
  for (int flag : kSetUpFlags) SetFlag(flag, false);
}

// ---- Watchers ------------------------------------------------------------------

void TDoc::AddWatcher(IDocWatcher& watcher) {
  // A watcher listed twice would hear each notice twice.
  Check(std::find(watchers_.begin(), watchers_.end(), &watcher) == watchers_.end(),
        "document watcher added twice");
  watchers_.push_back(&watcher);
}

// Does nothing for a watcher that is not registered, so leaving twice is harmless.
void TDoc::RemoveWatcher(IDocWatcher& watcher) { std::erase(watchers_, &watcher); }

// A copy of the list is walked: a watcher may come or go while it is told.
void TDoc::NotifyRangeChanged(std::int32_t first, std::int32_t last) {
  // A watcher that joins during the round hears from the next notice on; one that leaves during it
  // is still called in this one.
  for (IDocWatcher* watcher : std::vector<IDocWatcher*>(watchers_)) {
    watcher->OnRangeChanged(*this, first, last);
  }
}

void TDoc::NotifyStructureChanged() {
  for (IDocWatcher* watcher : std::vector<IDocWatcher*>(watchers_)) {
    watcher->OnStructureChanged(*this);
  }
}

void TDoc::NotifyTextReplaced(const TDocRange& removed, const TDocRange& inserted) {
  for (IDocWatcher* watcher : std::vector<IDocWatcher*>(watchers_)) {
    watcher->OnTextReplaced(*this, removed, inserted);
  }
}

void TDoc::NotifyStateChanged() {
  for (IDocWatcher* watcher : std::vector<IDocWatcher*>(watchers_)) watcher->OnStateChanged(*this);
}

// ---- State flags -----------------------------------------------------------------

bool TDoc::Flag(int index) const {
  Check(index >= 0 && index < kStateFlagCount, "state flag index out of range");
  return flags_[static_cast<std::size_t>(index)] != 0;
}

void TDoc::SetFlag(int index, bool value) {
  Check(index >= 0 && index < kStateFlagCount, "state flag index out of range");
  flags_[static_cast<std::size_t>(index)] = value ? 1 : 0;
}

// Sets the flag and remembers its old value. Each push needs one pop, in reverse order, since an
// entry restores the flag it names and pops take the latest entry.
void TDoc::PushFlag(int index) {
  // The index goes in the low byte and the old value in the top bit: flag 5, formerly on, is
  // stored as 0x8005. Indices must therefore stay below 256.
  flagStack_.push_back(static_cast<std::uint16_t>(index | (Flag(index) ? 0x8000 : 0)));
  SetFlag(index, true);
}

void TDoc::PushFlagOff(int index) {
  flagStack_.push_back(static_cast<std::uint16_t>(index | (Flag(index) ? 0x8000 : 0)));
  SetFlag(index, false);
}

// The flag becomes its old value or the given one. One entry is pushed in either case, even when
// nothing changes, so the caller's pop always has its match.
void TDoc::PushFlagOr(int index, bool value) {
  if (value || Flag(index)) {
    PushFlag(index);
  } else {
    PushFlagOff(index);
  }
}

// Takes two pops, or PopFlags(2), to undo.
void TDoc::PushFlagPair(int first, int second) {
  PushFlag(first);
  PushFlag(second);
}

void TDoc::PopFlag() {
  Check(!flagStack_.empty(), "state flag popped without a push");
  const std::uint16_t entry = flagStack_.back();
  flagStack_.pop_back();
  SetFlag(entry & 0xFF, (entry & 0x8000) != 0);
}

void TDoc::PopFlags(int count) {
  for (int i = 0; i < count; ++i) PopFlag();
}

// ---- Paragraphs, stories and sections -----------------------------------------------

TPar& TDoc::Par(std::int32_t index) const {
  Check(index >= 0 && index < ParCount(), "paragraph index out of range");
  return *Pars[static_cast<std::size_t>(index)];
}

std::unique_ptr<TPar> TDoc::NewPar() { return std::make_unique<TPar>(this); }

// Adds at the end of the main story, not of the array, so the paragraphs of the later stories move
// up by one. With lengths 3, 2, 0, 0 the new paragraph gets index 3 and the first footnote
// paragraph moves from 3 to 4.
TPar& TDoc::AppendPar() {
  const std::int32_t at = StoryLen[kStoryMain];
  Pars.insert(Pars.begin() + at, NewPar());
  ++StoryLen[kStoryMain];
  Pars[static_cast<std::size_t>(at)]->cachedIndex = at;
  // The last section has to stretch over the new paragraph.
  SetFlag(kFlagSectionBoundsDirty, true);
  return *Pars[static_cast<std::size_t>(at)];
}

// Takes the length of each story off the index until it falls below zero. With lengths 5, 2, 0, 1,
// paragraph 6 leaves 1 and then -1, which is story 1. An index beyond the last story gives
// kStoryNone; a negative one counts as the first story.
int TDoc::StoryOfPar(std::int32_t paragraph) const {
  for (int story = 0; story < kStoryCount; ++story) {
    paragraph -= StoryLen[static_cast<std::size_t>(story)];
    if (paragraph < 0) return story;
  }
  return kStoryNone;
}

bool TDoc::InSecondaryStory(std::int32_t paragraph) const {
  const int story = StoryOfPar(paragraph);
  return story == kStoryFootnotes || story == kStoryEndnotes;
}

std::int32_t TDoc::StoryStart(int story) const {
  Check(story >= 0 && story < kStoryCount, "story out of range");
  std::int32_t start = 0;
  for (int k = 0; k < story; ++k) start += StoryLen[static_cast<std::size_t>(k)];
  return start;
}

// The index is inclusive, so an empty story ends one before its start, and a loop from start to
// end does not run.
std::int32_t TDoc::StoryEnd(int story) const {
  return StoryStart(story) + StoryLen[static_cast<std::size_t>(story)] - 1;
}

// Works out which paragraphs each section covers. A section reaches from the paragraph after the
// previous section's end to the paragraph that ends it: if paragraph 3 of 0 to 9 ends one, it
// covers 0 to 3 and the last section 4 to 9.
void TDoc::UpdateSectionBounds() {
  if (!Flag(kFlagSectionBoundsDirty)) return;
  SetFlag(kFlagSectionBoundsDirty, false);
  std::int32_t first = 0;
  std::int32_t ordinal = 0;
  const std::int32_t lastMain = StoryEnd(kStoryMain);
  if (Sections.size() >= 2) {
    for (std::int32_t p = 0; p <= lastMain; ++p) {
      TSection* ended = Par(p).EndingSection();
      // The last section always runs to the end of the main story, so a paragraph that names it as
      // ended is no boundary.
      if (!ended || ended == Sections.back().get()) continue;
      ended->firstPar = first;
      ended->lastPar = p;
      ended->ordinal = ordinal++;
      first = p + 1;
    }
  }
  TSection& last = *Sections.back();
  last.firstPar = first;
  last.lastPar = lastMain;
  last.ordinal = ordinal;
  SectionsByStart.clear();
  // Sections need not be stored in document order; the sorted list is what SectionOfPar searches.
  for (const auto& section : Sections) SectionsByStart.push_back(section.get());
  std::sort(SectionsByStart.begin(), SectionsByStart.end(),
            [](const TSection* a, const TSection* b) { return a->firstPar < b->firstPar; });
}

// Ranges cover only the main story, so a note's paragraph is first exchanged for one in the main
// text. A header or footer being edited asks its page instead. What is left is looked up in the
// sorted ranges.
TSection& TDoc::SectionOfPar(std::int32_t paragraph) {
  UpdateSectionBounds();
  // Column widths are fitted for all sections together, at the first lookup after they were marked
  // stale.
  if (Flag(kFlagSectionColumnsDirty)) {
    // Cleared first: the page-setup lookup asks for sections itself.
    SetFlag(kFlagSectionColumnsDirty, false);
    for (auto section = SectionsByStart.rbegin(); section != SectionsByStart.rend(); ++section) {
      FitColumnWidths((*section)->format, PageSetupSectionOf((*section)->firstPar).pageSetup);
    }
  }
  const int story = StoryOfPar(paragraph);
  if (story == kStoryFootnotes || story == kStoryEndnotes) {
    const bool endnotesAtEnd =
        story == kStoryEndnotes && Sections.front()->endnoteOptions.position == kNotesEndOfDocument;
    // Outside view mode 0, and for endnotes gathered at the end of the document, the note takes
    // the section of the last main paragraph instead of that of its reference.
    if (ViewMode != 0 || endnotesAtEnd) {
      paragraph = StoryEnd(kStoryMain);
    } else if (TField* note = nullptr; paragraph >= 0 && paragraph < ParCount()) {
      // A note's text belongs to the section of its reference.
      TContentWalker walker(Par(paragraph).content);
      // The note's field opens ahead of the text, so the walk can stop at the first character.
      for (TStreamItem item; walker.Next(item) && !item.IsCharacter();) {
        if (item.isTag && item.code == kTagFieldStart) {
          TField* field = ObjectFromRef<TField>(item.value);
          if (field && field->kind == kFieldNoteText) note = field;
        }
      }
      // A note without a reference keeps its own index, which lies beyond all ranges and so ends
      // at the last section.
      if (note && note->linked) paragraph = note->linked->start.paragraph;
    }
  }
  // A header or footer being edited shows the page setup of its page.
  if (story == kStoryHeadersFooters && EditedHeaderFooter && LayoutState &&
      EditedHeaderFooter->start.paragraph <= paragraph &&
      paragraph <= EditedHeaderFooter->end.paragraph) {
    // When the page has no section, the search below goes on to the fallback.
    if (TSection* section = LayoutState->PageSection(EditedPage)) return *section;
  }
  std::int32_t low = 0;
  std::int32_t high = static_cast<std::int32_t>(SectionsByStart.size()) - 1;
  while (low <= high) {
    // Ranges do not overlap and are sorted by their start, so halving finds the only section that
    // can hold the paragraph.
    const std::int32_t middle = (low + high) / 2;
    TSection* section = SectionsByStart[static_cast<std::size_t>(middle)];
    if (paragraph < section->firstPar) {
      high = middle - 1;
    } else if (paragraph > section->lastPar) {
      low = middle + 1;
    } else {
      return *section;
    }
  }
  // Reached for paragraphs outside the main story that were not exchanged above; callers always
  // get a section.
  return *Sections.back();
}

// Collects the sections touched by the fragment's ranges, or by the single range when there is no
// fragment; the range is ignored otherwise.
std::vector<TSection*> TDoc::SectionsOfFragment(const TCompoundFragment* fragment,
                                                const TDocRange& range) {
  UpdateSectionBounds();
  std::vector<TSection*> touched;
  auto addRange = [&](const TDocRange& r) {
    TSection* first = &SectionOfPar(r.start.paragraph);
    TSection* last = &SectionOfPar(r.end.paragraph);
    auto at = std::find(SectionsByStart.begin(), SectionsByStart.end(), first);
    for (; at != SectionsByStart.end(); ++at) {
      // Ranges can meet in a section: one over the first and second and another over the second
      // and third still give three entries.
      if (std::find(touched.begin(), touched.end(), *at) == touched.end()) touched.push_back(*at);
      if (*at == last) break;
    }
  };
  if (fragment) {
    for (const TDocRange& r : fragment->Ranges()) addRange(r);
  } else {
    addRange(range);
  }
  return touched;
}

TField* TDoc::DropCapOfPar(std::int32_t paragraph) {
  TPar& par = Par(paragraph);
  par.ResolveFormats();
  // Read after the formats are resolved. Most of the cost is spared here: without the flag the
  // content is not walked.
  if (!(par.flags & kParStartsWithDropCap)) return nullptr;
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item) && !item.IsCharacter();) {
    if (!item.isTag || item.code != kTagFieldStart) continue;
    TField* field = ObjectFromRef<TField>(item.value);
    if (field && field->kind == kFieldDropCap) return field;
  }
  return nullptr;
}

// ---- Edit bracket and status --------------------------------------------------------

void TDoc::BeginEdit() {
  EditBracket& bracket = TheEditBracket();
  bracket.document = this;
  ++bracket.depth;
}

void TDoc::EndEdit() {
  EditBracket& bracket = TheEditBracket();
  Check(bracket.depth > 0, "edit bracket closed without opening");
  --bracket.depth;
}

// EndEdit only counts down and leaves the pointer in place, so the depth decides whether a
// document is being edited.
TDoc* EditedDocument() { return TheEditBracket().depth > 0 ? TheEditBracket().document : nullptr; }
int EditBracketDepth() { return TheEditBracket().depth; }
void ResetEditBracket() { TheEditBracket() = EditBracket{}; }

bool TDoc::IsActive() const {
  return DocumentServices().activeDocument.Call().value_or(nullptr) == this;
}

// Without a hook to allow editing, a document opened read-only stays so.
bool TDoc::IsReadOnly() const {
  return Flag(kFlagOpenedReadOnly) &&
         !DocumentServices().allowEditingReadOnly.Call().value_or(false);
}

// True means the user has been told and the command must not go on.
bool TDoc::WarnIfReadOnly() const {
  if (!IsReadOnly()) return false;
  const std::string message =
      FormatUiText(kTxtCommandUnavailable, UiText(kTxtReasonActiveDocumentOpenedReadOnly));
  UserInterface().MessageBox(message, TMsgKind::kInformation, kBtnOK);
  return true;
}

// Watchers hear only of real changes. The new value is stored first, so that they can read it when
// called.
void TDoc::SetModified(bool value) {
  if (Modified == value) return;
  Modified = value;
  for (IDocWatcher* watcher : std::vector<IDocWatcher*>(watchers_)) watcher->OnSavePoint(*this);
  NotifyStateChanged();
}

bool TDoc::IsModifiedOrNew() const { return Modified || Flag(kFlagNeverSaved); }

bool TDoc::IsTemplateDocument() const {
  if (Flag(kFlagNeverSaved)) return false;
  const std::u16string folder =
      DocumentServices().templatesFolder.Call().value_or(std::u16string());
  // An empty folder has to be ruled out, because every name starts with it. The length test asks
  // for something after the folder.
  return !folder.empty() && FileName.size() > folder.size() && FileName.starts_with(folder);
}

// ---- Names and titles ---------------------------------------------------------------

std::int32_t NewDocumentCounter() { return NewDocumentNumber(); }
// Kept within the range MakeDefaultFileName cycles through.
void SetNewDocumentCounter(std::int32_t value) { NewDocumentNumber() = std::clamp(value, 1, 99); }

// Returns the first proposed path that is neither open nor on disk. The folder is joined to the
// name as it is, so it must bring its own final slash. Only whole paths are compared: the same
// number with another extension does not stand in the way.
std::u16string TDoc::MakeDefaultFileName() const {
  const auto& services = DocumentServices();
  const std::u16string folder = services.documentsFolder.Call().value_or(u"");
  // Beyond the hundredth attempt the attempt's own number is used, so the
  // search always ends.
  for (std::int32_t attempt = 0;; ++attempt) {
    std::int32_t& counter = NewDocumentNumber();
    const std::int32_t number = attempt < 100 ? counter : attempt;
    // Moves on with every attempt, taken or not, and goes from 99 back to 1: a counter at 99 tries
    // Doc99 and then Doc01.
    counter = counter + 1 >= 100 ? 1 : counter + 1;
    std::u16string name =
        Utf8ToUtf16(number < 10 ? "Doc0" + std::to_string(number) : "Doc" + std::to_string(number));
    const std::u16string path = folder + name + ExtensionOfFormat(Format);
    const bool open = services.isDocumentOpen.Call(path).value_or(false);
    // A proposed name is used for saving: it must not name an existing file.
    if (!open && !FileExists(path)) return path;
  }
}

// Unwanted characters become spaces and are not closed up; only the ends are trimmed. "*Plan: A?"
// gives "Plan  A" with two spaces inside, and a text with nothing else left gives an empty one.
std::u16string BlankOutInvalidChars(std::u16string text, bool keepReserved) {
  for (char16_t& c : text) {
    if (c < 32 || (!keepReserved && kReservedNameChars.find(c) != std::u16string_view::npos)) {
      c = u' ';
    }
  }
  const auto first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  const auto last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

// Takes the first sentence of the first paragraph that yields any text. With titleOnly it is
// returned as a title; otherwise it replaces the name in the fallback path, whose folder and
// extension are kept.
std::u16string TDoc::SuggestTitle(const std::u16string& fallback, bool titleOnly) const {
  std::u16string text;
  for (std::int32_t p = 0; p <= StoryEnd(kStoryMain) && text.empty(); ++p) {
    const TPar& par = Par(p);
    // A length of 1 is the paragraph mark alone.
    if (par.length <= 1) continue;
    if (const TSentenceFinder& finder = SentenceFinder()) {
      text = finder(const_cast<TDoc&>(*this), p);
    } else {
      const TParText plain = par.GetText();
      text = FirstSentence(plain.View().substr(0, static_cast<std::size_t>(par.length - 1)));
    }
    // A sentence of nothing but end marks becomes empty here, and the loop tries the next
    // paragraph.
    while (!text.empty() && (text.back() == u'.' || text.back() == u'!' || text.back() == u'?')) {
      text.pop_back();
    }
  }
  text = BlankOutInvalidChars(std::move(text), titleOnly);
  if (text.empty()) return fallback;
  if (titleOnly) return text;

  const auto slash = fallback.rfind(u'/');
  const std::u16string folder = slash == std::u16string::npos ? u"" : fallback.substr(0, slash + 1);
  const std::u16string nameAndExtension = fallback.substr(folder.size());
  // Looked for in the name only, so a dot in a folder's name is not taken for the start of an
  // extension.
  const auto dot = nameAndExtension.rfind(u'.');
  const std::u16string extension = dot == std::u16string::npos ? u"" : nameAndExtension.substr(dot);
  // The name gets at most 100 characters and the whole path at most 256. A folder of 200 and an
  // extension of 4 leave 52; a negative remainder is treated as 0 below.
  const std::int64_t room =
      std::min<std::int64_t>(100, 256 - static_cast<std::int64_t>(folder.size()) -
                                      static_cast<std::int64_t>(extension.size()));
  text = text.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(room, 0)));
  // Cutting can leave a space at the end, so the text is trimmed again.
  text = BlankOutInvalidChars(std::move(text), false);
  return folder + text + extension;
}

bool InHeaderFooterLayer(const TShape& shape) { return shape.layer == kHeaderFooterLayer; }

// Header and footer shapes come before all others whatever their z-order: one at 7 precedes a body
// shape at 1. Within the same group the lower z-order is first, and equal ones compare as 0.
int CompareShapesForDrawing(const TShape& a, const TShape& b) {
  if (InHeaderFooterLayer(a) != InHeaderFooterLayer(b)) return InHeaderFooterLayer(a) ? -1 : 1;
  return a.props.zOrder < b.props.zOrder ? -1 : (a.props.zOrder > b.props.zOrder ? 1 : 0);
}

void TrimDocumentPools() {
  TrimFragmentPool();
  TrimLinePool();
}

}  // namespace qm
