// Tests of the XML trees: the parser's reading of elements, attributes,
// references, UTF-8, CDATA and data comments; the serialiser's escaping;
// agreement with xmllint and python; the corpus packages' parts.
#include "core/containers/XmlTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/containers/ZipReader.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The tree as one line: tag, attributes, text and children, in order.
std::string Dump(const TXML& element) {
  // An element with empty text looks the same in this line as one without text.
  std::string out = element.Tag();
  for (int i = 0; i < element.AttrCount(); ++i)
    out += " " + std::string(element.AttrName(i)) + "=" + Utf16ToUtf8(element.AttrValue(i));
  if (!element.Text().empty()) out += " '" + Utf16ToUtf8(element.Text()) + "'";
  if (element.HasChildren()) {
    out += " (";
    // Each child ends in ";", the last one too, so "r (a;b;)" has two children and a nested list
    // stays distinct from its siblings.
    for (const TXML* child : element.Children()) out += Dump(*child) + ";";
    out += ")";
  }
  return out;
}

// A null document becomes the word "nothing", so a text that gives no tree can be a row in the
// same table as the others.
std::string ParsedDump(std::string_view text, const TXmlParseOptions& options = {}) {
  const std::unique_ptr<TXmlDocument> document = ParseXml(text, options);
  return document ? Dump(document->Root()) : "nothing";
}

TEST(XmlParserTest, ReadsWhatThePackageFormatsWrite) {
  // In ill-formed UTF-8 each bad byte gives its own U+FFFD, not each sequence: E2 82 gives two and
  // ED A0 80 three, while the "(" after a lone C3 is kept as text.
  struct TCase {
    const char* what;
    std::string text;
    std::string expected;
    // Left at its defaults, text is neither trimmed nor split into children; the rows that need
    // either set it themselves.
    TXmlParseOptions options = {};
  };
  // The reference rows fix a length limit: ten digits after "&#" are still read as U+2603, eleven
  // leave the whole run as plain text. A well-formed reference to an impossible character
  // vanishes, whereas an ampersand that starts no reference stays. With mixed content, each run of
  // text becomes a content:xqv child, so its place between the elements is kept.
  const TCase cases[] = {
      {"an empty element with an attribute", "<?xml version=\"1.0\"?><a x=\"1\"/>", "a x=1"},
      {"references", "<a>&lt;&amp;&gt;&apos;&quot;&#x263A;&#9731;</a>", "a '<&>'\"☺☃'"},
      {"references above U+FFFF", "<a>&#x1F600;&#131072;</a>", "a '😀𠀀'"},
      {"impossible references give nothing", "<a>x&#xD800;&#0;&#x110000;&bogus;y</a>", "a 'xy'"},
      {"an ampersand that starts no reference", "<a>AT&T and more text</a>",
       "a 'AT&T and more text'"},
      {"the longest reference that is read", "<a>&#0000009731;</a>", "a '☃'"},
      {"a semicolon beyond the longest reference", "<a>&#00000009731;</a>", "a '&#00000009731;'"},
      {"four-byte UTF-8", "<a>\xF0\x9F\x98\x80\xF0\xA0\x80\x80</a>", "a '😀𠀀'"},
      {"ill-formed UTF-8", "<a>\xC3(\xE2\x82\xED\xA0\x80\xF8\xC0\xAF\xF0\x9F</a>",
       "a '\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD'"},
      {"UTF-8 cut at the end", "<a>\xE2\x82", "a '\xEF\xBF\xBD\xEF\xBF\xBD'"},
      {"control characters but tab dropped", "<a b=\"1\n2\">x\ty\r\nz\x01</a>", "a b=12 'x\tyz'"},
      {"CDATA kept as text", "<a>one <![CDATA[<b>&amp;</b>]]> two</a>", "a 'one <b>&amp;</b> two'"},
      {"single-quoted attributes", "<a x='1' y=\"2\"/>", "a x=1 y=2"},
      {"comments and declarations skipped",
       "<!DOCTYPE a [<!ENTITY e \"x\">]><a><!-- note --><?pi x?><b/></a>", "a (b;)"},
      {"a data comment becomes a child", "<a><!-- xqv:zoomToFitPage=1 --></a>",
       "a (xqv:zoomToFitPage '1';)"},
      // Found by fuzzing: a comment left open swallowed markup into a tag.
      {"a data comment whose name is no name is dropped",
       "<a><!-- xqv:carex\"><w:body><w:p w></w:body></a>", "a"},
      {"text trimmed unless space is preserved",
       "<w:p> <w:t> a </w:t><w:t xml:space=\"preserve\"> b </w:t></w:p>",
       "w:p (w:t 'a';w:t xml:space=preserve ' b ';)",
       {.trimText = true}},
      {"mixed content in OpenDocument",
       "<office:text> <text:p> a <text:span>b</text:span> c</text:p></office:text>",
       "office:text (text:p (content:xqv ' a ';text:span (content:xqv 'b';);content:xqv ' c';);)",
       {.mixedContent = true, .openDocumentRules = true}},
      {"end tags are not matched by name", "<a><b>x</c>y</a>", "a 'y' (b 'x';)"},
      {"no element", "just text", "nothing"},
      {"an unclosed root keeps what came", "<a><b x=\"1\">t", "a (b x=1 't';)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ParsedDump(c.text, c.options), c.expected) << c.what;
}

// A million open tags must give null rather than recurse until the stack runs out. The 200 that
// fit need no end tags, because elements left open are accepted.
TEST(XmlParserTest, DeepNestingIsAnErrorNotAStackOverflow) {
  std::string deep;
  for (int i = 0; i < 1'000'000; ++i) deep += "<a>";
  EXPECT_EQ(ParseXml(deep), nullptr);
  std::string fits;
  for (int i = 0; i < 200; ++i) fits += "<a>";
  EXPECT_NE(ParseXml(fits), nullptr);
}

TEST(XmlParserTest, CapsAreErrorsThatSayWhich) {
  // The surrounding r counts towards the caps as well: nine pieces of one element reach a cap of
  // 10, ten pieces exceed it.
  const auto repeated = [](const std::function<std::string(int)>& piece, int times) {
    std::string text = "<r>";
    for (int i = 0; i < times; ++i) text += piece(i);
    return text + "</r>";
  };
  // One name is used throughout, so only the number of elements grows.
  const auto same = [](int) { return std::string("<b/>"); };
  const auto newName = [](int i) { return "<b" + std::to_string(i) + "/>"; };
  const auto newAttribute = [](int i) { return "<b a" + std::to_string(i) + "=\"1\"/>"; };
  // Each piece makes two children when mixed content is on, the element and its text. Five pieces
  // and the root are 11, one over the cap of 10.
  const auto textChild = [](int) { return std::string("<b/> t "); };
  const auto dataComment = [](int) { return std::string("<!-- xqv:n=1 -->"); };
  const int names = static_cast<int>(limits::kMaxXmlNames);
  struct TCase {
    const char* what;
    std::string text;
    std::size_t maxElements;
    TXmlParseError expected;
    TXmlParseOptions options = {};
  };
  // The rows about names allow 1 << 20 elements, so that the names are what runs out. Element and
  // attribute names are each tried, as either can fill the table.
  const TCase cases[] = {
      {"elements up to the cap", repeated(same, 9), 10, TXmlParseError::kOk},
      {"one element over the cap", repeated(same, 10), 10, TXmlParseError::kTooLarge},
      {"data comments count", repeated(dataComment, 10), 10, TXmlParseError::kTooLarge},
      {"text children count",
       repeated(textChild, 5),
       10,
       TXmlParseError::kTooLarge,
       {.mixedContent = true}},
      {"different names up to the cap", repeated(newName, names - 2), 1u << 20,
       TXmlParseError::kOk},
      {"element names over the cap", repeated(newName, names), 1u << 20, TXmlParseError::kTooLarge},
      {"attribute names over the cap", repeated(newAttribute, names), 1u << 20,
       TXmlParseError::kTooLarge},
      {"no element", "text only", 10, TXmlParseError::kNoElement},
  };
  // Taken by value, since the row's element cap is written into its options.
  for (TCase c : cases) {
    c.options.maxElements = c.maxElements;
    // Starts as a failure, so a successful parse has to set kOk itself.
    TXmlParseError error = TXmlParseError::kNoElement;
    const auto document = ParseXml(c.text, c.options, &error);
    EXPECT_EQ(error, c.expected) << c.what;
    EXPECT_EQ(document != nullptr, c.expected == TXmlParseError::kOk) << c.what;
  }
  std::string deep;
  // The "<=" opens one element more than the depth limit.
  for (int i = 0; i <= limits::kMaxXmlDepth; ++i) deep += "<a>";
  // Starts as kOk, so the parser has to report the failure itself.
  TXmlParseError error = TXmlParseError::kOk;
  EXPECT_EQ(ParseXml(deep, {}, &error), nullptr);
  EXPECT_EQ(error, TXmlParseError::kTooDeep);
}

// Quotes, apostrophes and line breaks are escaped in attributes, where they could end the value or
// be normalised to spaces, but stay as they are in text. "<", ">" and "&" are escaped in both.
TEST(XmlWriterTest, EscapesAndLeavesOutWhatXmlCannotCarry) {
  TXmlDocument document;
  TXML& root = document.NewRoot("w:document");
  root.AddAttr("q", "say \"hi\"\nit's <ok> & \x01");
  // The control character is dropped, and U+FFFF with the lone surrogate after it leave a single
  // U+FFFD between them.
  root.AddTextChild("w:t", u"say \"hi\"\nit's\x0B <ok> & \xFFFF\xD800");
  root.AddWChild("empty");
  root.AddWChild("p").AddWVal("x").AddWIntAttr("n", -5);
  // Added after the children, yet still written in the start tag. Only the path is given here; the
  // writer's output has the schema host in front of it.
  root.AddUriAttr("xmlns:w", "/wordprocessingml/2006/main");
  EXPECT_EQ(SaveXml(root, ""),
            "<w:document q=\"say &quot;hi&quot;&#xA;it&apos;s &lt;ok&gt; &amp; \" "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:t>say \"hi\"\nit's &lt;ok&gt; &amp; \xEF\xBF\xBD</w:t><w:empty/>"
            "<w:p w:val=\"x\" w:n=\"-5\"/></w:document>");
}

TEST(XmlWriterTest, DataCommentsReadBackUnchanged) {
  // XML forbids "--" inside a comment, so these values put hyphens at the start, in the middle and
  // at the end, and one holds a whole "-->". The value with "&amp;" must come back as those five
  // characters, not as "&".
  const std::u16string values[] = {u"1", u"a--b", u"-x-", u"--> <!-- &amp; ->", u"ü😀"};
  for (const std::u16string& value : values) {
    TXmlDocument document;
    TXML& root = document.NewRoot("w:body");
    TXML& data = root.AddTextChild("xqv:caretPosPar", value);
    data.MarkAsDataComment();
    root.AddWChild("p");
    const std::string saved = SaveXml(root, "");
    // The search starts just past the opening "<!--"; the first "--" after it must be the one that
    // closes the comment.
    EXPECT_EQ(saved.find("--", saved.find("<!--") + 4), saved.find("-->")) << saved;
    const auto parsed = ParseXml(saved);
    ASSERT_TRUE(parsed);
    const TXML& back = parsed->Root().FindChild("xqv:caretPosPar");
    EXPECT_EQ(back.Text(), value) << saved;
    // The paragraph after the comment is still found, so the comment ended where it should and
    // swallowed nothing.
    EXPECT_FALSE(parsed->Root().FindChild("w:p").IsEmptyElement()) << saved;
  }
}

// A failed lookup returns an empty element instead of null, so calls can be chained without a
// check at each step.
TEST(XmlTreeTest, LookupsChainThroughTheEmptyElement) {
  const auto document = ParseXml(
      "<r><w:p w:val=\"x\"><w:r/></w:p><w:p w:val=\"\" id=\"7\"><n>42</n><n>x</n></w:p></r>");
  ASSERT_TRUE(document);
  const TXML& root = document->Root();
  EXPECT_TRUE(root.FindChild("missing").FindChild("w:p").FindChild("w:r").IsEmptyElement());
  const TXML& first = *root.Children().front();
  const TXML& second = *root.Children().back();
  // Addresses are compared, because the lookup must return the tree's own element and not an equal
  // copy.
  EXPECT_EQ(&root.FindChildWithAttr("w:p", "id", "7"), &second);
  EXPECT_TRUE(first.WAttrIs("val", "x"));
  // The second paragraph does have w:val with an empty value. WAttrIs never matches an empty value
  // here, while AttrIs on the full name does, so the two are not interchangeable.
  EXPECT_FALSE(second.WAttrIs("val", ""));
  EXPECT_TRUE(second.AttrIs("w:val", ""));
  // Two children are named n and the first is read. The second holds "x", which is no number and
  // gives the default.
  EXPECT_EQ(second.FindChild("n").TextAsInt(-1), 42);
  EXPECT_EQ(second.Children().back()->TextAsInt(-1), -1);
  // A failed read must clear the output, so that a value from an earlier call cannot pass for this
  // attribute's.
  std::string value = "stale";
  EXPECT_FALSE(first.GetWAttr("missing", value));
  EXPECT_EQ(value, "");
}

TEST(XmlTreeTest, AttributesAddedOutOfTurnStayWithTheirElement) {
  TXmlDocument document;
  TXML& root = document.NewRoot("r");
  TXML& a = root.AddChild("a").AddAttr("x", "1");
  root.AddChild("b").AddAttr("y", "2");
  // By now b has its own attribute, so z can no longer simply follow x in order of adding; it must
  // still be listed under a and not under b.
  a.AddAttr("z", "3");
  EXPECT_EQ(Dump(root), "r (a x=1 z=3;b y=2;)");
}

// TakeChildren is tried on a root without children and on one that has some, since linking differs
// between the two. The holder is left empty and can be filled again.
TEST(XmlTreeTest, ChildrenMoveAsAWholeAndAnElementHasOneParent) {
  TXmlDocument document;
  TXML& root = document.NewRoot("r");
  TXML& holder = document.NewElement("holder");
  holder.AddChild("a");
  holder.AddChild("b");
  root.TakeChildren(holder);
  EXPECT_EQ(Dump(root), "r (a;b;)") << "into no children";
  holder.AddChild("c");
  holder.AddChild("d");
  root.TakeChildren(holder);
  EXPECT_EQ(Dump(root), "r (a;b;c;d;)") << "after children";
  EXPECT_EQ(Dump(holder), "holder");
  // The child already belongs to root; a second parent is refused with an exception rather than
  // moving it silently.
  EXPECT_THROW(holder.Append(*root.Children().front()), EInternalError);
  TXML* last = root.Children().back();
  // Detaching frees the children from their parent but does not destroy them, so the pointer taken
  // before stays usable and d can be appended elsewhere.
  root.DetachChildren();
  holder.Append(*last);
  EXPECT_EQ(Dump(root) + " " + Dump(holder), "r holder (d;)");
}

TEST(XmlTreeTest, RepeatedManyAndLongValuesReadBackAsWritten) {
  // More different short values than the document shares, the same ones
  // again, long ones, and values with references and other scripts.
  constexpr int kElements = 6000;
  // Element 5000 gets "v0" again, so 6000 elements carry 5000 different values and the last 1000
  // repeat earlier ones.
  const auto shortValue = [](int i) { return "v" + std::to_string(i % 5000); };
  // The 40 leading characters are the same each time and only the number after them differs, so a
  // comparison of the beginning alone would mix them up.
  const auto longValue = [](int i) { return std::string(40, 'x') + std::to_string(i); };
  std::string text = "<r>";
  for (int i = 0; i < kElements; ++i) {
    text += "<e a=\"" + shortValue(i) + "\" b=\"Times &amp; Roman \xC3\xA9\" c=\"" + longValue(i) +
            "\">t&lt;" + std::to_string(i) + "</e>";
  }
  text += "</r>";
  const std::unique_ptr<TXmlDocument> document = ParseXml(text);
  ASSERT_TRUE(document);
  int i = 0;
  for (const TXML* element : document->Root().Children()) {
    ASSERT_EQ(element->AttrCount(), 3);
    EXPECT_EQ(Utf16ToUtf8(element->AttrValue(0)), shortValue(i));
    EXPECT_EQ(Utf16ToUtf8(element->AttrValue(1)), "Times & Roman \xC3\xA9");
    EXPECT_EQ(Utf16ToUtf8(element->AttrValue(2)), longValue(i));
    EXPECT_EQ(Utf16ToUtf8(element->Text()), "t<" + std::to_string(i));
    ++i;
  }
  // Without this count, a tree that had lost its last elements would pass, since the loop checks
  // only those it meets.
  EXPECT_EQ(i, kElements);
}

// Both elements are given equal text. Whether or not the document stores it once, appending
// through MutableText must change a alone.
TEST(XmlTreeTest, SharedTextChangedInPlaceChangesOneElement) {
  TXmlDocument document;
  TXML& root = document.NewRoot("r");
  TXML& a = root.AddTextChild("a", u"same");
  TXML& b = root.AddTextChild("b", u"same");
  a.MutableText().append(u" more");
  EXPECT_EQ(Dump(root), "r (a 'same more';b 'same';)");
  a.SetText(u"again");
  b.SetText(u"other");
  EXPECT_EQ(Dump(root), "r (a 'again';b 'other';)");
  // The comment splits the text of a in two pieces. With trimming on, the spaces on both sides of
  // it come out as one.
  EXPECT_EQ(ParsedDump("<r><a>x <!-- note --> y</a><b> same </b></r>", {.trimText = true}),
            "r (a 'x y';b 'same';)");
}

TEST(XmlWriterTest, PiecesAddUpToTheWholeAndARefusalStops) {
  TXmlDocument document;
  TXML& root = document.NewRoot("w:body");
  // The number in each paragraph makes them all different, so a piece that is lost, repeated or
  // out of order changes the joined text.
  for (int i = 0; i < 20'000; ++i)
    root.AddWChild("p").AddWVal("x & y").AddTextChild(
        "w:t", u"text \u00E9 <" + Utf8ToUtf16(std::to_string(i)));
  const std::string whole = SaveXml(root, kXmlDeclaration);
  std::string joined;
  int pieces = 0;
  EXPECT_TRUE(SaveXmlPieces(root, kXmlDeclaration, [&](std::string_view piece) {
    joined.append(piece);
    ++pieces;
    return true;
  }));
  // Guards the test itself: if the output came in one piece, joining would prove nothing.
  EXPECT_GT(pieces, 1);
  // Compared as a condition, so that a mismatch does not print both very long texts.
  EXPECT_TRUE(joined == whole);
  pieces = 0;
  // The callback refuses its first piece, so it must not be called again and the function must
  // return false.
  EXPECT_FALSE(SaveXmlPieces(root, kXmlDeclaration, [&](std::string_view) {
    ++pieces;
    return false;
  }));
  EXPECT_EQ(pieces, 1);
}

// ---- Peers and real files ----

TEST(XmlPeersTest, XmllintAndPythonReadOurOutput) {
  if (!testing::HaveCommand("xmllint") || !testing::HaveCommand("python3"))
    GTEST_SKIP() << "needs xmllint (libxml2-utils) and python3";
  TXmlDocument document;
  TXML& root = document.NewRoot("document");
  root.AddAttr("title", "Grüße \"&\" <tags>\n'line'\ttab");
  TXML& body = root.AddChild("body");
  // The two control characters are dropped on writing, which leaves two spaces before "end" in the
  // expected text.
  body.AddTextChild("p", u"Plain & <marked> \"quoted\" 😀 \x01\x1F end");
  body.AddTextChild("p", u"  blanks  ").AddAttr("xml:space", "preserve");
  body.AddChild("empty");
  // The value holds "--", so xmllint would reject the file if it were written into the comment
  // unescaped.
  TXML& data = body.AddTextChild("xqv:data", u"a--b");
  data.MarkAsDataComment();
  testing::TTempFolder temp;
  const fs::path file = temp / "out.xml";
  ASSERT_TRUE(SaveXmlFile(root, kXmlDeclaration, Utf8ToUtf16(file.string())));
  EXPECT_TRUE(testing::CommandOutput("xmllint --noout " + testing::ShellQuoted(file) + " 2>&1"));
  // The script prints the tree in nearly the form of Dump, so the expected text reads the same
  // way. It sits in single quotes for the shell, so an apostrophe in its output is spelled \x27.
  const auto python = testing::CommandOutput(
      "python3 -c 'import sys,xml.etree.ElementTree as E\n"
      "def d(e):\n"
      " s=e.tag+\"\".join(\" \"+k+\"=\"+v for k,v in e.attrib.items())\n"
      " if e.text: s+=\" \\x27\"+e.text+\"\\x27\"\n"
      " if len(e): s+=\" (\"+\"\".join(d(c)+\";\" for c in e)+\")\"\n"
      " return s\n"
      "sys.stdout.write(d(E.parse(sys.argv[1]).getroot()))' " +
      testing::ShellQuoted(file));
  ASSERT_TRUE(python);
  // Python keeps the attribute's namespace apart and drops comments.
  EXPECT_EQ(
      *python,
      "document title=Grüße \"&\" <tags>\n'line'\ttab (body (p 'Plain & <marked> \"quoted\" "
      "😀  end';p {http://www.w3.org/XML/1998/namespace}space=preserve '  blanks  ';empty;);)");
}

TEST(XmlPeersTest, EveryXmlPartOfTheCorpusPackagesParses) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "QUILMERE_SHARED_DIR holds no corpus";
  int parts = 0;
  for (const char* kind : {"docx", "odt"}) {
    for (const auto& file : fs::directory_iterator(corpus / kind)) {
      TUnpackedZip zip;
      // Files in the folder that do not open as a package are passed over, not counted as
      // failures.
      if (!zip.Open(Utf8ToUtf16(file.path().string()))) continue;
      // The parts of an encrypted OpenDocument package are ciphertext.
      const TUnpackedZip::TMember* manifest = zip.Find(u"META-INF/manifest.xml");
      // A package without a manifest, such as a docx, is given an empty string, so the check for
      // encryption finds nothing and its parts are parsed. The read is capped at 1 << 20 bytes,
      // one MiB.
      const TReadResult<std::string> manifestBytes =
          manifest ? zip.ReadMember(*manifest, 1 << 20) : TReadResult<std::string>(std::string());
      if (manifestBytes && manifestBytes->find("encryption-data") != std::string::npos) continue;
      // Holds the parsed documents of one package and is emptied before the next, so the trees of
      // the whole corpus are not in memory together.
      std::vector<std::unique_ptr<TXmlDocument>> trees;
      for (const auto& member : zip.Members()) {
        const std::u16string& name = member.name;
        // An empty member has no root element to find, so it would fail the check below without
        // saying anything about the parser.
        if (member.entry.size == 0 || (!name.ends_with(u".xml") && !name.ends_with(u".rels")))
          continue;
        ++parts;
        // A part that cannot be loaded comes back as the empty element, so this single check
        // covers both reading and parsing.
        EXPECT_FALSE(LoadZipEntryXML(zip, name, trees).IsEmptyElement())
            << file.path() << " " << Utf16ToUtf8(name);
      }
    }
  }
  // Keeps the test from passing when the folders are nearly empty or most packages were skipped.
  EXPECT_GT(parts, 500);
}

}  // namespace
}  // namespace qm
