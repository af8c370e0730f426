/*
 * Parses the small XML parts of an Office Open XML package with expat: relationship lists, the
 * content-types list, the main workbook part and the styles part. Each parser hands SmallXml a
 * callback that receives every start tag's local name, its attributes and the stack of enclosing
 * local names. The callback collects what it needs into a plain struct, using the path length to
 * accept only elements at a fixed depth. resolveTarget turns a relationship target into a package
 * part name relative to the part that holds it, and relationshipsPartOf names the _rels part
 * belonging to a source part.
 */
#include "sheetimport/XlsxParts.h"

#include "sheetimport/Ascii.h"
#include "sheetimport/XmlScanner.h"

#include <expat.h>

#include <charconv>
#include <functional>
#include <limits>

namespace brindlo::sheet::xlsx {

namespace {

// Drops any namespace prefix, so "x:sheet" and "sheet" compare equal. A name without a colon is
// returned whole.
std::string_view localPart(std::string_view name) {
    size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Attributes of one start tag, looked up by local name.
class Attributes {
public:
    explicit Attributes(const XML_Char** atts) : m_atts(atts) {}
    const char* get(std::string_view localName) const {
        // expat passes attributes as a null-terminated array of name/value pairs, hence the step
        // of two. The first pair whose local name matches wins.
        for (const XML_Char** a = m_atts; a[0]; a += 2)
            if (localPart(a[0]) == localName)
                return a[1];
        return nullptr;
    }

private:
    const XML_Char** m_atts;
};

uint32_t toUnsigned(const char* text, uint32_t fallback = 0) {
    if (!text)
        return fallback;
    std::string_view s(text);
    // Surrounding spaces and tabs are allowed. Any other stray character, a sign, or a value
    // beyond uint32_t yields `fallback`: " 12 " gives 12, while "12a" and "-1" give fallback.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() ? value : fallback;
}

bool toBoolean(const char* text) {
    if (!text)
        return false;
    std::string_view s(text);
    // Only these exact spellings count as true. Anything else, "TRUE" included, is false.
    return s == "1" || s == "true" || s == "on";
}

// Parses `xml` with expat, reporting each start tag with the path of local names above it.
// Refuses any document type declaration.
class SmallXml {
public:
    using StartHandler = std::function<void(const std::vector<std::string>& path, std::string_view name,
                                            const Attributes& attributes)>;

    static void parse(std::string_view xml, std::string_view partName, const StartHandler& onStart) {
        SmallXml self(onStart);
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (!parser)
            throw ReadError("The workbook cannot be read: out of memory.");
        self.m_parser = parser;
        XML_SetUserData(parser, &self);
        XML_SetElementHandler(parser, &SmallXml::start, &SmallXml::end);
        // The doctype handler stops the parser, and the entity-declaration handler calls it. So
        // any document type declaration or entity declaration ends the parse as a refusal.
        XML_SetStartDoctypeDeclHandler(parser, &SmallXml::doctype);
        XML_SetEntityDeclHandler(parser, &SmallXml::entity);
        bool ok = true;
        size_t offset = 0;
        // XML_Parse takes an int length, so input is fed in chunks of at most 1 GiB, with isFinal
        // set only on the chunk that reaches the end. An empty part still gets one final call of
        // length 0, so expat reports it as an error.
        constexpr size_t kChunk = 1 << 30;
        do {
            size_t n = std::min(kChunk, xml.size() - offset);
            bool last = offset + n == xml.size();
            if (XML_Parse(parser, xml.data() + offset, int(n), last) != XML_STATUS_OK) {
                ok = false;
                break;
            }
            offset += n;
        } while (offset < xml.size());
        std::string reason;
        if (!ok) {
            const char* expatReason = XML_ErrorString(XML_GetErrorCode(parser));
            // A refusal is named first and a handler's own exception text second. Stopping the
            // parser makes expat report only an abort code, which would hide both.
            reason = self.m_refused          ? "a document type declaration, which workbooks never need"
                     : !self.m_error.empty() ? self.m_error
                     : expatReason           ? expatReason
                                             : "unknown error";
        }
        // Freed before the throw, so both outcomes release the parser.
        XML_ParserFree(parser);
        if (!ok)
            throw ReadError("The workbook is damaged: part " + std::string(partName) + " is not valid XML (" +
                            reason + ").");
    }

private:
    explicit SmallXml(const StartHandler& onStart) : m_onStart(onStart) {}

    static void XMLCALL start(void* data, const XML_Char* name, const XML_Char** atts) {
        auto* self = static_cast<SmallXml*>(data);
        std::string_view local = localPart(name);
        try {
            // An exception must not unwind through expat's C frames, so its message is kept and
            // the parser stopped instead. The failed element is then not pushed onto the path.
            self->m_onStart(self->m_path, local, Attributes(atts));
        } catch (const std::exception& e) {
            self->m_error = e.what();
            XML_StopParser(self->m_parser, XML_FALSE);
            return;
        }
        // Pushed after the callback, so a handler sees only its ancestors, not itself; for a root
        // element the path is empty.
        self->m_path.emplace_back(local);
    }
    static void XMLCALL end(void* data, const XML_Char*) {
        auto* self = static_cast<SmallXml*>(data);
        if (!self->m_path.empty())
            self->m_path.pop_back();
    }
    static void XMLCALL doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* self = static_cast<SmallXml*>(data);
        self->m_refused = true;
        XML_StopParser(self->m_parser, XML_FALSE);
    }
    static void XMLCALL entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                               const XML_Char*, const XML_Char*, const XML_Char*) {
        doctype(data, nullptr, nullptr, nullptr, 0);
    }

    // A reference: the handler belongs to parse's caller and lives for the whole parse.
    const StartHandler& m_onStart;
    XML_Parser m_parser = nullptr;
    std::vector<std::string> m_path;
    bool m_refused = false;
    std::string m_error;
};

std::string percentDecode(std::string_view s) {
    const auto hex = hexValue;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded, so "a%20b" becomes "a b". Any other
        // '%' is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(char(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

} // namespace

std::string relationshipsPartOf(std::string_view sourcePart) {
    size_t slash = sourcePart.rfind('/');
    std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : sourcePart.substr(0, slash + 1);
    std::string_view file = slash == std::string_view::npos ? sourcePart : sourcePart.substr(slash + 1);
    // For "xl/workbook.xml" this yields "xl/_rels/workbook.xml.rels". For the package itself ("")
    // it yields "_rels/.rels".
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

std::string resolveTarget(std::string_view sourcePart, std::string_view target) {
    // Percent escapes are decoded before backslashes become slashes, so an encoded backslash also
    // ends up as a separator.
    std::string t = percentDecode(target);
    for (char& c : t)
        if (c == '\\')
            c = '/';
    // Drop a fragment or query, which never name a part.
    size_t cut = t.find_first_of("#?");
    if (cut != std::string::npos)
        t.erase(cut);
    std::string joined;
    // A leading slash makes the target package-absolute. Otherwise it is joined to the source
    // part's folder.
    if (!t.empty() && t[0] == '/') {
        joined = t;
    } else {
        size_t slash = sourcePart.rfind('/');
        joined =
            (slash == std::string_view::npos ? std::string() : std::string(sourcePart.substr(0, slash + 1))) +
            t;
    }
    // Normalise "." and ".." segments.
    std::vector<std::string_view> segments;
    std::string_view rest(joined);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view seg = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Empty segments (from doubled or leading slashes) and "." are dropped. ".." removes the
        // previous segment and is ignored at the root. So "xl/worksheets/../styles.xml" becomes
        // "xl/styles.xml", and the result never begins with a slash.
        if (seg.empty() || seg == ".")
            continue;
        if (seg == "..") {
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(seg);
    }
    std::string out;
    for (std::string_view seg : segments) {
        if (!out.empty())
            out.push_back('/');
        out.append(seg);
    }
    return out;
}

std::vector<Relationship> parseRelationships(std::string_view xml, std::string_view partName,
                                             std::string_view sourcePart) {
    std::vector<Relationship> out;
    SmallXml::parse(xml, partName,
                    [&](const std::vector<std::string>&, std::string_view name, const Attributes& a) {
                        // Matched by local name at any depth. Entries lacking Type or Target are
                        // skipped, and a missing Id becomes empty.
                        if (name != "Relationship")
                            return;
                        const char* id = a.get("Id");
                        const char* type = a.get("Type");
                        const char* target = a.get("Target");
                        const char* mode = a.get("TargetMode");
                        if (!type || !target)
                            return;
                        Relationship r;
                        r.id = id ? id : "";
                        std::string_view t(type);
                        // Trailing slashes are removed before taking the last segment, so a type
                        // URI ending ".../worksheet/" still yields "worksheet".
                        while (!t.empty() && t.back() == '/')
                            t.remove_suffix(1);
                        size_t slash = t.rfind('/');
                        r.type = std::string(slash == std::string_view::npos ? t : t.substr(slash + 1));
                        // The comparison is case-insensitive. An external target keeps an empty
                        // target, which callers check before looking a part up.
                        if (!(mode && equalsAsciiNoCase(mode, "External")))
                            r.target = resolveTarget(sourcePart, target);
                        out.push_back(std::move(r));
                    });
    return out;
}

std::string workbookFromContentTypes(std::string_view xml) {
    std::string found;
    SmallXml::parse(xml, "[Content_Types].xml",
                    [&](const std::vector<std::string>&, std::string_view name, const Attributes& a) {
                        // The first Override with a matching content type wins, and later ones are
                        // skipped.
                        if (name != "Override" || !found.empty())
                            return;
                        const char* type = a.get("ContentType");
                        const char* part = a.get("PartName");
                        if (!type || !part)
                            return;
                        std::string_view t(type);
                        if (t.find("spreadsheetml.sheet.main+xml") != std::string_view::npos ||
                            t.find("spreadsheetml.template.main+xml") != std::string_view::npos ||
                            t.find("ms-excel.sheet.macroEnabled.main+xml") != std::string_view::npos ||
                            t.find("ms-excel.template.macroEnabled.main+xml") != std::string_view::npos)
                            found = resolveTarget("", part);
                    });
    return found;
}

WorkbookPart parseWorkbook(std::string_view xml, std::string_view partName) {
    WorkbookPart wb;
    bool sawView = false;
    bool isWorkbook = false;
    SmallXml::parse(
        xml, partName, [&](const std::vector<std::string>& path, std::string_view name, const Attributes& a) {
            // Only the root element sees an empty path, so isWorkbook ends up reflecting the
            // root's local name.
            if (path.empty())
                isWorkbook = name == "workbook";
            // Only the workbook's own elements count: extensions (<extLst>) reuse names.
            if (name == "sheet" && path.size() == 2 && path.back() == "sheets") {
                // More than 65535 sheet entries is refused with ReadError before the next one is
                // added.
                if (wb.sheets.size() >= 65535)
                    throw ReadError("The workbook cannot be read: it lists too many sheets.");
                const char* sheetName = a.get("name");
                const char* id = a.get("id");
                wb.sheets.push_back({sheetName ? sheetName : "", id ? id : ""});
            } else if (name == "workbookPr" && path.size() == 1) {
                wb.date1904 = toBoolean(a.get("date1904"));
            } else if (name == "workbookView" && path.size() == 2 && path.back() == "bookViews" && !sawView) {
                sawView = true;
                wb.activeTab = toUnsigned(a.get("activeTab"));
            }
        });
    // The package's main document is something else: a word-processing document or a presentation
    // renamed .xlsx, say.
    if (!isWorkbook)
        throw UnsupportedFormat();
    return wb;
}

StylesPart parseStyles(std::string_view xml, std::string_view partName) {
    StylesPart st;
    SmallXml::parse(
        xml, partName, [&](const std::vector<std::string>& path, std::string_view name, const Attributes& a) {
            if (path.size() != 2) // the style sheet's own lists, not those of extensions
                return;
            if (name == "numFmt" && path.back() == "numFmts") {
                const char* code = a.get("formatCode");
                // A missing or malformed numFmtId becomes the largest uint32_t rather than 0. Such
                // an entry then cannot match xf entries, which get 0 when their own id is missing.
                st.numFmts.emplace_back(toUnsigned(a.get("numFmtId"), std::numeric_limits<uint32_t>::max()),
                                        code ? code : "");
            } else if (name == "xf" && path.back() == "cellXfs") {
                // One entry per xf, in document order, because cells name their style by position
                // in cellXfs. A missing id gives 0.
                st.xfNumFmtIds.push_back(toUnsigned(a.get("numFmtId")));
            }
        });
    return st;
}

} // namespace brindlo::sheet::xlsx
