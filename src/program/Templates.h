// Document templates and file kinds: the templates folder and its two
// built-in templates, loading a template as a document, the template of
// each format, and the small tests on file names that the dispatcher and
// the file dialogs share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qm {

class TDoc;
struct TDefDocTemplates;
struct TFormatServices;

// The templates folder (with a trailing "/"), from the document services;
// empty when the program has none.
std::u16string GetTemplatesFolder();
// Writes "Normal.rtf", "Plain.rtf" and "Daderu Vavi.rtf" into the folder
// where no file of that name exists (the folder is created).
void EnsureBuiltInTemplates(const std::u16string& folder);
// The path lies in the templates folder or one of its subfolders (names
// compared exactly, as the file system does).
bool IsInTemplatesFolder(std::u16string_view path);
// The path relative to the templates folder; the path itself when it lies
// elsewhere.
std::u16string RelativeToTemplatesFolder(std::u16string_view path);
// The path is the templates folder's "Normal.rtf" or "Plain.rtf".
bool IsBuiltInTemplatePath(std::u16string_view path);
// Loads the built-in template whose file name matches the path (ignoring
// case) into the document, which takes the path as its name.
bool LoadBuiltInTemplate(const std::u16string& path, TDoc& document);
// Reads RTF text held in memory into the document.
bool LoadFromMemory(TDoc& document, std::string_view rtf);
// The template as a document without a window: the file (relative names
// lie in the templates folder, no name is "Normal.rtf"), else the built-in
// Normal template after "Cannot open file" for a missing file of another name.
std::unique_ptr<TDoc> LoadTemplateDoc(const std::u16string& name);
// The file LoadTemplateDoc reads for the name.
std::u16string TemplatePath(const std::u16string& name);
// A document file read only for its styles (a table of contents' style
// source), without a window; none when it cannot be read.
std::unique_ptr<TDoc> LoadStyleSourceDoc(const std::u16string& path);
// The template setting of a format (DOC, DOCX, COD, TXT have their own;
// the others use the RTF one); the default "Normal.rtf" or "Plain.rtf".
std::u16string TemplateOfFormat(const TDefDocTemplates& templates, std::int32_t format);
// Fills the formats' loadTemplate hook: plain text and Write files take the
// template of their format.
void InstallTemplateLoader(TFormatServices& services, std::function<TDefDocTemplates()> templates);

// RTF, DOC, DOCX, COD and TXT can be written.
bool CanSaveFormat(std::int32_t format);
// The extension is one of the seven document extensions (any case).
bool IsDocumentFileName(std::u16string_view fileName);
// The extension is one of a picture kind's (PictureKindOfExtension).
bool IsPictureFileName(std::u16string_view fileName);

}  // namespace qm
