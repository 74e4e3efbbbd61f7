// Helpers for the DOCX reader's tests: a package built in memory from the
// parts a case needs (a body, styles, numbering, notes, headers, pictures),
// opened through the open routine.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/containers/ZipWriter.h"
#include "formats/docx/DocxReader.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfTestSupport.h"

namespace qm::testing {

// The namespaces a word-processing part declares; the reader itself does
// not resolve them, other programs that read our fixtures do.
inline constexpr std::string_view kDocxNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";

struct TDocxParts {
  std::string body;       // the children of w:body
  std::string styles;     // the children of w:styles; no part when empty
  std::string numbering;  // the children of w:numbering; no part when empty
  std::string footnotes;  // the children of w:footnotes; no part when empty
  std::string settings;   // the children of w:settings; no part when empty
  // Relationship elements of the main part, beside those of the parts above.
  std::string relationships;
  // Further members (headers, pictures) with their content types' Override
  // elements.
  std::vector<std::pair<std::string, std::string>> members;
  std::string overrides;
};

inline std::string DocxPart(std::string_view root, std::string_view children) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:";
  xml.append(root).append(kDocxNamespaces).append(">").append(children);
  xml.append("</w:").append(root).append(">");
  return xml;
}

// An archive of the members, deflated.
inline std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string bytes;
  TZipWriter zip([&bytes](std::string_view chunk) {
    bytes.append(chunk);
    return true;
  });
  for (const auto& [name, content] : members) zip.AddData(Utf8ToUtf16(name), content);
  zip.Finish();
  return bytes;
}

inline std::string HeaderPart(std::string_view paragraphs) { return DocxPart("hdr", paragraphs); }

// The package as bytes.
inline std::string MakeDocx(const TDocxParts& parts) {
  const std::string typePrefix = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"" +
      typePrefix + "document.main+xml\"/>";
  std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
      parts.relationships;
  std::vector<std::pair<std::string, std::string>> members = {
      {"word/document.xml", DocxPart("document", "<w:body>" + parts.body + "</w:body>")}};
  const std::pair<const std::string*, const char*> optional[] = {{&parts.styles, "styles"},
                                                                 {&parts.numbering, "numbering"},
                                                                 {&parts.footnotes, "footnotes"},
                                                                 {&parts.settings, "settings"}};
  for (const auto& [content, name] : optional) {
    if (content->empty()) continue;
    const std::string file = std::string(name) + ".xml";
    types +=
        "<Override PartName=\"/word/" + file + "\" ContentType=\"" + typePrefix + name + "+xml\"/>";
    relationships += "<Relationship Id=\"rId" + std::string(name) +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/" +
                     name + "\" Target=\"" + file + "\"/>";
    members.emplace_back("word/" + file, DocxPart(name, *content));
  }
  types += parts.overrides + "</Types>";
  relationships += "</Relationships>";
  members.emplace_back("[Content_Types].xml", types);
  members.emplace_back(
      "_rels/.rels",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  members.emplace_back("word/_rels/document.xml.rels", relationships);
  for (const auto& member : parts.members) members.push_back(member);

  return ZipOf(members);
}

inline std::string BodyDocx(std::string_view body) {
  TDocxParts parts;
  parts.body = body;
  return MakeDocx(parts);
}

// Opens the package bytes as DOCX, complete as a document with a window.
inline TOpened OpenDocx(std::string_view bytes, std::uint8_t loadTarget = 0) {
  InstallDocxReader();
  TOpened opened;
  opened.document = std::make_unique<TDoc>(false);
  opened.options.sourceKind = kSourceMemory;
  opened.options.format = kFormatDOCX;
  opened.options.block = reinterpret_cast<const std::uint8_t*>(bytes.data());
  opened.options.blockSize = static_cast<std::uint32_t>(bytes.size());
  opened.options.mode = kOpenComplete;
  opened.options.loadTarget = loadTarget;
  opened.ok = LoadFromFile(*opened.document, opened.options);
  return opened;
}

// The runs of a complex field: its instruction, a separator when asked
// for, and its result when there is one.
inline std::string FieldRuns(std::string_view instruction, std::string_view result,
                             bool separate = true) {
  std::string xml =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" +
      std::string(instruction) + "</w:instrText></w:r>";
  if (separate) xml += "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  if (!result.empty()) xml += "<w:r><w:t>" + std::string(result) + "</w:t></w:r>";
  return xml + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// A paragraph of one run of text with the run properties given.
inline std::string RunPar(std::string_view text, std::string_view runProps = {},
                          std::string_view parProps = {}) {
  std::string xml = "<w:p>";
  if (!parProps.empty()) xml.append("<w:pPr>").append(parProps).append("</w:pPr>");
  xml.append("<w:r>");
  if (!runProps.empty()) xml.append("<w:rPr>").append(runProps).append("</w:rPr>");
  xml.append("<w:t xml:space=\"preserve\">").append(text).append("</w:t></w:r></w:p>");
  return xml;
}

}  // namespace qm::testing
