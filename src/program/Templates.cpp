// Templates: the folder, the built-in templates and template documents.
#include "program/Templates.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "core/text/AsciiText.h"
#include "core/settings/ConfigMan.h"
#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "editing/InsertDelete.h"
#include "formats/Dispatch.h"
#include "formats/FormatServices.h"
#include "formats/Open.h"
#include "resources/DocTemplates.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// Finds templates and loads them as documents, falling back to RTF resources built into the
// program when a file is missing or unreadable. A format leads through TemplateOfFormat to a name,
// through TemplatePath to a path, and through LoadTemplateDoc to a document; InstallTemplateLoader
// hooks this chain into the format services. The templates folder is asked for anew on each use,
// and its trailing "/" matters, since names are simply appended to it. The tests on file names at
// the end look at the name alone and do not open the file.
constexpr std::u16string_view kNormalName = u"Normal.rtf";
constexpr std::u16string_view kPlainName = u"Plain.rtf";

// With equal lengths a prefix match is full equality; without the length test "Normal.rtf.bak"
// would pass as "Normal.rtf".
bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

std::u16string Extension(std::u16string_view fileName) {
  // The folder is cut off first, so a dot in it is not taken for an extension: "/a.b/notes" gives
  // nothing, "/a.b/Report.DOCX" gives ".docx".
  const std::u16string name = FileNamePart(fileName);
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return {};
  std::u16string extension = name.substr(dot);
  for (char16_t& c : extension) c = AsciiLower(c);
  return extension;
}

}  // namespace

// The options receive a pointer into the caller's text, so the text has to stay alive until the
// load returns.
bool LoadFromMemory(TDoc& document, std::string_view rtf) {
  TDocOpeningOptions options;
  InitOpeningOptions(options, reinterpret_cast<const std::uint8_t*>(rtf.data()),
                     static_cast<std::uint32_t>(rtf.size()));
  return LoadFromFile(document, options);
}

std::u16string GetTemplatesFolder() {
  return DocumentServices().templatesFolder.Call().value_or(std::u16string());
}

void EnsureBuiltInTemplates(const std::u16string& folder) {
  // With an empty folder the paths below would be bare names, and the files would land in the
  // current directory.
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(Utf16ToUtf8(folder), error);
  const std::array<std::pair<std::u16string_view, std::string_view>, 3> files{{
      {kNormalName, "NORMAL"},
      {kPlainName, "PLAIN"},
      {u"Daderu Vavi.rtf", "NORMAL"},
  }};
  for (const auto& [name, resource] : files) {
    const std::u16string path = folder + std::u16string(name);
    // A file that exists is left as it is, so a template the user has changed is not overwritten
    // by the built-in text.
    if (::access(Utf16ToUtf8(path).c_str(), F_OK) == 0) continue;
    SaveStringToFile(path, DocTemplateResource(resource));
  }
}

bool IsInTemplatesFolder(std::u16string_view path) {
  const std::u16string folder = GetTemplatesFolder();
  // The length test excludes the folder itself. The trailing "/" keeps a sibling out: "/t2/a.rtf"
  // does not start with "/t/".
  return !folder.empty() && path.size() > folder.size() && path.starts_with(folder);
}

std::u16string RelativeToTemplatesFolder(std::u16string_view path) {
  if (!IsInTemplatesFolder(path)) return std::u16string(path);
  return std::u16string(path.substr(GetTemplatesFolder().size()));
}

bool IsBuiltInTemplatePath(std::u16string_view path) {
  if (!IsInTemplatesFolder(path)) return false;
  const std::u16string name = RelativeToTemplatesFolder(path);
  // The whole relative path is compared, so "letters/Normal.rtf" in a subfolder is not a built-in
  // template. The case of the name is ignored, though the folder part has to match exactly.
  return SameNoCase(name, kNormalName) || SameNoCase(name, kPlainName);
}

bool LoadBuiltInTemplate(const std::u16string& path, TDoc& document) {
  const std::u16string name = FileNamePart(path);
  std::string_view resource;
  if (SameNoCase(name, kNormalName)) resource = DocTemplateResource("NORMAL");
  if (SameNoCase(name, kPlainName)) resource = DocTemplateResource("PLAIN");
  if (resource.empty() || !LoadFromMemory(document, resource)) return false;
  // The name is set only after a successful load. The path need not exist or lie in the templates
  // folder, as only its file name chose the resource.
  document.FileName = path;
  return true;
}

std::u16string TemplatePath(const std::u16string& name) {
  const std::u16string path = name.empty() ? std::u16string(kNormalName) : name;
  return path.starts_with(u"/") ? path : GetTemplatesFolder() + path;
}

// Never returns null, unlike LoadStyleSourceDoc. The file is tried first; if it is missing or
// fails to load, a built-in template takes its place.
std::unique_ptr<TDoc> LoadTemplateDoc(const std::u16string& name) {
  const std::u16string folder = GetTemplatesFolder();
  std::u16string path = TemplatePath(name);
  if (::access(Utf16ToUtf8(path).c_str(), F_OK) == 0) {
    auto document = std::make_unique<TDoc>(false);
    TDocOpeningOptions options;
    options.fileName = path;
    options.mode = kOpenTemplate | kOpenCopyWithoutAsking;
    // A file that exists but cannot be loaded falls through to the built-in template without the
    // message below. The fallback uses a new document, so nothing half read is carried over.
    if (LoadFromFile(*document, options)) return document;
  } else if (!IsBuiltInTemplatePath(path) && !SameNoCase(FileNamePart(path), kNormalName) &&
             !SameNoCase(FileNamePart(path), kPlainName)) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotOpenFile, Utf16ToUtf8(path)),
                               TMsgKind::kError, kBtnOK);
  }
  auto document = std::make_unique<TDoc>(false);
  const bool builtIn =
      SameNoCase(FileNamePart(path), kNormalName) || SameNoCase(FileNamePart(path), kPlainName);
  // Any other name ends up as Normal, under the Normal path instead of the one asked for. A
  // missing "Plain.rtf" still gets the Plain resource and keeps its path.
  if (!builtIn) path = folder + std::u16string(kNormalName);
  LoadBuiltInTemplate(path, *document);
  return document;
}

std::unique_ptr<TDoc> LoadStyleSourceDoc(const std::u16string& path) {
  auto document = std::make_unique<TDoc>(false);
  TDocOpeningOptions options;
  options.fileName = path;
  options.mode = kOpenReadOnly | kOpenCopyWithoutAsking;
  if (!LoadFromFile(*document, options)) return nullptr;
  return document;
}

// A non-empty setting wins. Otherwise TXT gives "Plain.rtf" and the rest "Normal.rtf"; a format
// without a case of its own, such as ODT, reads the RTF setting first.
std::u16string TemplateOfFormat(const TDefDocTemplates& templates, std::int32_t format) {
  const std::u16string* setting = &templates.rtf;
  switch (format) {
    case kFormatWord:
      setting = &templates.doc;
      break;
    case kFormatDOCX:
      setting = &templates.docx;
      break;
    case kFormatCOD:
      setting = &templates.cod;
      break;
    case kFormatTXT:
      setting = &templates.txt;
      break;
    default:
      break;
  }
  if (!setting->empty()) return *setting;
  return std::u16string(format == kFormatTXT ? kPlainName : kNormalName);
}

void InstallTemplateLoader(TFormatServices& services, std::function<TDefDocTemplates()> templates) {
  services.loadTemplate = [templates = std::move(templates)](std::int32_t format) {
    // The settings are fetched at each load, so a template changed in the options applies to the
    // next one without installing the loader again.
    const TDefDocTemplates settings = templates ? templates() : TDefDocTemplates{};
    return LoadTemplateDoc(TemplateOfFormat(settings, format));
  };
}

bool CanSaveFormat(std::int32_t format) {
  return format == kFormatRTF || format == kFormatWord || format == kFormatDOCX ||
         format == kFormatCOD || format == kFormatTXT;
}

bool IsDocumentFileName(std::u16string_view fileName) {
  static constexpr std::array<std::u16string_view, 7> kExtensions{
      u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"};
  const std::u16string extension = Extension(fileName);
  for (const auto known : kExtensions) {
    if (extension == known) return true;
  }
  return false;
}

bool IsPictureFileName(std::u16string_view fileName) {
  return PictureKindOfExtension(fileName) >= 0;
}

}  // namespace qm
