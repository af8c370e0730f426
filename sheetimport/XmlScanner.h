#pragma once
// A small, fast pull tokenizer for the large parts of a workbook (worksheets, shared strings).
//
// It reads XML from a ByteSource through one reusable buffer and hands out tokens: start tags
// (self-closing ones flagged), end tags and text. Names are reported by their local part, so
// `<x:c>` and `<c>` are the same element. Text comes raw; `decodeText` resolves the five predefined
// entities and character references. A long text arrives as several Text tokens (cut where no
// reference is split), so readers append the pieces; the buffer never has to hold it whole. CDATA
// sections arrive as tokens of their own (never decoded). Comments and processing instructions are
// skipped. Line ends are read as XML reads them (CR LF and a lone CR become LF). A document type declaration
// is refused (no part of a workbook has one, and entity declarations are how XML bombs work).
//
// The tokenizer checks what it needs to stay safe and to notice a cut-off part (every token complete,
// no DTD, a bounded buffer, as many end tags as start tags) but it does not match end tags to start
// tags by name: the readers built on it track only the elements they care about.
//
// Views returned by the accessors stay valid until the next call to next().
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlo::sheet {

// Where the tokenizer's bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `capacity` bytes; returns 0 only at the end of the data. Throws ReadError.
    virtual size_t read(char* destination, size_t capacity) = 0;
};

class XmlScanner {
public:
    enum class Token : uint8_t { StartTag, EndTag, Text, CData, End };

    // `partName` names the part in error messages. `sizeHint` (the part's expected size) keeps the
    // buffer small for small parts; `maxTokenBytes` bounds a single token (a tag, a CDATA section),
    // and so the buffer.
    XmlScanner(ByteSource& source, std::string partName, uint64_t sizeHint = 0,
               size_t maxTokenBytes = 64u << 20);

    Token next();

    // The element's local name (prefix stripped), for StartTag and EndTag.
    std::string_view name() const { return m_name; }
    bool selfClosing() const { return m_selfClosing; }
    // The raw text of a Text or CData token.
    std::string_view text() const { return m_text; }

    // Fast paths of the readers: the bytes after the current token that are already in the buffer
    // (possibly none), and consuming a prefix of them that the reader has recognised. `depthChange`
    // is the number of elements the consumed bytes open minus the number they close.
    std::string_view buffered() const { return std::string_view(m_pos, size_t(m_end - m_pos)); }
    void consumeBuffered(size_t bytes, int depthChange) {
        m_pos += bytes;
        m_depth = uint64_t(int64_t(m_depth) + depthChange);
    }

    // Attributes of the current StartTag: the raw value of the first attribute whose local name is
    // `localName`, or false when there is none. The value is not decoded (see decodeText).
    bool attribute(std::string_view localName, std::string_view& rawValue) const;

    // Calls `visit(localName, rawValue)` for each attribute of the current StartTag, in order, until
    // it returns false.
    template <class Visit> void forEachAttribute(Visit&& visit) const {
        const char* p = m_attributes.data();
        const char* end = p + m_attributes.size();
        for (;;) {
            while (p < end && isBlank(*p))
                ++p;
            if (p >= end)
                return;
            const char* nameBegin = p;
            const char* colon = nullptr;
            while (p < end && *p != '=' && !isBlank(*p)) {
                if (*p == ':')
                    colon = p;
                ++p;
            }
            const char* localBegin = colon ? colon + 1 : nameBegin;
            std::string_view name(localBegin, size_t(p - localBegin));
            while (p < end && isBlank(*p))
                ++p;
            if (p >= end || *p != '=')
                fail("an attribute without a value");
            ++p;
            while (p < end && isBlank(*p))
                ++p;
            if (p >= end || (*p != '"' && *p != '\''))
                fail("an attribute value without quotes");
            char quote = *p++;
            const char* valueBegin = p;
            while (p < end && *p != quote)
                ++p;
            if (p >= end)
                fail("an unterminated attribute value");
            if (!visit(name, std::string_view(valueBegin, size_t(p - valueBegin))))
                return;
            ++p;
        }
    }

    // Appends `raw` to `out` with entity and character references resolved. Throws ReadError on a
    // malformed or unknown reference.
    void decodeText(std::string_view raw, std::string& out) const;
    // Appends `raw` with its line ends read as XML reads them (CR LF and a lone CR become LF).
    static void appendNormalisedLines(std::string_view raw, std::string& out);
    // Appends the current token's text: decoded for Text, as is for CData (line ends normalised).
    void appendText(std::string& out) const {
        if (m_token == Token::CData)
            appendNormalisedLines(m_text, out);
        else
            decodeText(m_text, out);
    }

    [[noreturn]] void fail(std::string_view what) const;
    const std::string& partName() const { return m_partName; }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    bool refill(); // makes room and reads more; false at the end of the data
    Token scanMarkup();
    const char* findTagEnd(const char* from) const;

    ByteSource* m_source = nullptr;
    std::string m_partName;
    size_t m_maxTokenBytes;
    std::vector<char> m_buffer;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    bool m_eof = false;

    Token m_token = Token::End;
    std::string_view m_name;
    std::string_view m_attributes; // raw text between the name and the tag's end
    std::string_view m_text;
    bool m_selfClosing = false;
    uint64_t m_depth = 0; // elements open
    bool m_sawElement = false;
};

// The value of a hexadecimal digit (either case), or -1 for any other character.
inline int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends the UTF-8 encoding of code point `cp` (at most U+10FFFF) to `out`.
void appendUtf8(std::string& out, uint32_t cp);

} // namespace brindlo::sheet
