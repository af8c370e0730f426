/*
 * Tokenizes one XML part pulled from a ByteSource through a single buffer. next() hands out text
 * itself and passes each '<' to scanMarkup, and both call refill until the whole construct is in
 * the buffer. They then slice names, attributes, text and CDATA out of the buffer as views. refill
 * moves the unread tail to the buffer's front, or into a buffer twice as big capped by the token
 * limit, so a refill invalidates every view handed out before it. m_depth counts open elements
 * across both methods, and the end of data is accepted only at depth zero after at least one
 * element. decodeText and appendUtf8 turn raw text into UTF-8 with XML line ends.
 */
#include "sheetimport/XmlScanner.h"

#include "sheetimport/Workbook.h"

#include <algorithm>
#include <cstring>

namespace brindlo::sheet {

namespace {

// The buffer size used when no size hint is given, and the most a hinted first buffer gets; refill
// can still grow the buffer past it, up to maxTokenBytes.
constexpr size_t kInitialBuffer = 256u << 10;
// Once this many bytes of text are buffered with no '<' among them, next() hands out a piece
// instead of growing the buffer to hold the whole text.
constexpr size_t kTextPiece = 64u << 10;

// Strips a namespace prefix at the last colon, so "x:c" gives "c"; a name without a colon comes
// back unchanged.
std::string_view localPart(std::string_view name) {
    size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace

XmlScanner::XmlScanner(ByteSource& source, std::string partName, uint64_t sizeHint, size_t maxTokenBytes)
    : m_source(&source), m_partName(std::move(partName)), m_maxTokenBytes(maxTokenBytes) {
    // The hint plus one lets a small part arrive whole in the first refill with room left, so the
    // fill loop sees the source's 0 and sets m_eof in that same refill; e.g. a 1,000-byte hint
    // gives 4,096 bytes and a 10 MB hint gives 256 KiB.
    m_buffer.resize(
        size_t(sizeHint ? std::clamp<uint64_t>(sizeHint + 1, 4096, kInitialBuffer) : kInitialBuffer));
    m_pos = m_end = m_buffer.data();
}

// Declared [[noreturn]], so callers use fail() in paths that would otherwise need a value; every
// message names the part.
void XmlScanner::fail(std::string_view what) const {
    throw ReadError("The workbook is damaged: part " + m_partName + " is not valid XML (" +
                    std::string(what) + ").");
}

// Returns true only when new bytes arrived, so callers looping on refill to complete a construct
// stop at the end of data instead of spinning.
bool XmlScanner::refill() {
    if (m_eof)
        return false;
    size_t kept = size_t(m_end - m_pos);
    // The buffer grows only when the kept tail fills more than half of it, so each refill frees at
    // least half the buffer for new data; e.g. 200 KiB kept in 256 KiB moves into 512 KiB.
    if (kept > m_buffer.size() / 2) {
        // A buffer already at maxTokenBytes cannot grow, so a construct that still does not fit
        // ends the read with a ReadError.
        if (m_buffer.size() >= m_maxTokenBytes)
            fail("an element or text is too large");
        std::vector<char> bigger(std::min(m_buffer.size() * 2, m_maxTokenBytes));
        std::memcpy(bigger.data(), m_pos, kept);
        m_buffer.swap(bigger);
    } else if (kept && m_pos != m_buffer.data()) {
        // memmove because the kept tail and the front of the buffer can overlap.
        std::memmove(m_buffer.data(), m_pos, kept);
    }
    char* base = m_buffer.data();
    size_t filled = kept;
    bool gotAny = false;
    // A source may return fewer bytes than asked, so reading repeats until the buffer is full; a 0
    // return is taken as the end of data.
    while (filled < m_buffer.size()) {
        size_t n = m_source->read(base + filled, m_buffer.size() - filled);
        if (n == 0) {
            m_eof = true;
            break;
        }
        filled += n;
        gotAny = true;
    }
    // The kept bytes now start the buffer, so offsets counted from m_pos survive a refill while
    // pointers into the old buffer do not; this is why the helpers in scanMarkup work with
    // offsets.
    m_pos = base;
    m_end = base + filled;
    return gotAny;
}

// Skips each quoted value whole, so a '>' inside quotes does not end the tag; null means the tag
// or an open quote runs past the buffered bytes and more data is needed.
const char* XmlScanner::findTagEnd(const char* from) const {
    const char* p = from;
    while (p < m_end) {
        char c = *p;
        if (c == '>')
            return p;
        if (c == '"' || c == '\'') {
            const void* q = std::memchr(p + 1, c, size_t(m_end - p - 1));
            if (!q)
                return nullptr;
            p = static_cast<const char*>(q) + 1;
            continue;
        }
        ++p;
    }
    return nullptr;
}

XmlScanner::Token XmlScanner::next() {
    for (;;) {
        // The data is exhausted: a clean end only when every opened element was closed and at
        // least one element was seen.
        if (m_pos == m_end && !refill()) {
            if (m_depth != 0 || !m_sawElement)
                fail(m_sawElement ? "the part ends before its elements are closed"
                                  : "the part holds no element");
            return m_token = Token::End;
        }
        if (*m_pos != '<') {
            // Text up to the next tag; it must be complete before it is handed out.
            size_t searched = 0;
            for (;;) {
                // searched skips the bytes already checked before a refill, so a text spread over
                // many refills is scanned only once.
                const void* lt = std::memchr(m_pos + searched, '<', size_t(m_end - m_pos) - searched);
                if (lt) {
                    m_text = std::string_view(m_pos, size_t(static_cast<const char*>(lt) - m_pos));
                    m_pos = static_cast<const char*>(lt);
                    return m_token = Token::Text;
                }
                searched = size_t(m_end - m_pos);
                if (searched >= kTextPiece) {
                    // A long text comes in pieces, cut where no reference or line end is split.
                    const char* cut = m_end;
                    // Looks back over the last 15 bytes. An '&' with no later ';' may start a
                    // reference cut in half, so the piece ends before it. A ';' found first means
                    // any reference is already closed. decodeText refuses references longer than
                    // 12 bytes, so 15 bytes are enough to find the start of any cut one.
                    for (const char* p = m_end - 1; p > m_end - 16; --p) {
                        if (*p == ';')
                            break;
                        if (*p == '&') {
                            cut = p;
                            break;
                        }
                    }
                    // A CR at the end of a piece may be the first half of a CR LF pair. It is kept
                    // for the next piece so that appendNormalisedLines turns the pair into one LF
                    // and not two.
                    if (cut[-1] == '\r')
                        --cut;
                    m_text = std::string_view(m_pos, size_t(cut - m_pos));
                    m_pos = cut;
                    return m_token = Token::Text;
                }
                // At the end of data, trailing text with no tag after it is handed out whole; the
                // end check runs on the following call.
                if (!refill()) {
                    m_text = std::string_view(m_pos, size_t(m_end - m_pos));
                    m_pos = m_end;
                    return m_token = Token::Text;
                }
            }
        }
        Token t = scanMarkup();
        if (t != Token::End) // End here means: a comment or processing instruction, skipped
            return m_token = t;
    }
}

XmlScanner::Token XmlScanner::scanMarkup() {
    // m_pos is at '<'. Make sure the whole construct is in the buffer, refilling as needed.
    auto need = [&](size_t n) {
        // Loops because one refill may add fewer than n bytes; running out of data throws instead
        // of leaving a partial construct.
        while (size_t(m_end - m_pos) < n)
            if (!refill())
                fail("unexpected end of the part");
    };
    // Finds `pattern` at or after offset `from` of the current construct; returns its offset.
    auto findPattern = [&](size_t from, std::string_view pattern) -> size_t {
        size_t searched = from;
        for (;;) {
            // The window is rebuilt on each pass because refill moves m_pos and may replace the
            // buffer.
            std::string_view window(m_pos, size_t(m_end - m_pos));
            size_t at = window.find(pattern, searched);
            if (at != std::string_view::npos)
                return at;
            // The search resumes just before the old end, so a pattern split across the refill
            // boundary is still found; e.g. with 100 bytes buffered and "-->", it resumes at
            // offset 98.
            searched = window.size() >= pattern.size() ? window.size() - pattern.size() + 1 : from;
            if (!refill())
                fail("unexpected end of the part");
        }
    };

    need(2);
    char second = m_pos[1];
    if (second == '/') {
        size_t gt = findPattern(2, ">");
        std::string_view inner(m_pos + 2, gt - 2);
        // Blanks before the '>' are allowed, so "</c >" closes c.
        while (!inner.empty() && isBlank(inner.back()))
            inner.remove_suffix(1);
        if (inner.empty())
            fail("an end tag without a name");
        m_name = localPart(inner);
        m_pos += gt + 1;
        // The test happens before the decrement, so an end tag at depth 0 is refused while depth 1
        // drops to 0.
        if (m_depth-- == 0)
            fail("an end tag without a start tag");
        return Token::EndTag;
    }
    if (second == '?') {
        size_t close = findPattern(2, "?>");
        m_pos += close + 2;
        return Token::End;
    }
    if (second == '!') {
        need(4);
        if (m_pos[2] == '-' && m_pos[3] == '-') {
            size_t close = findPattern(4, "-->");
            m_pos += close + 3;
            return Token::End;
        }
        // Nine bytes are required only after the comment test, so a comment as short as "<!---->"
        // at the very end of a part is not refused.
        need(9);
        if (std::memcmp(m_pos, "<![CDATA[", 9) == 0) {
            size_t close = findPattern(9, "]]>");
            m_text = std::string_view(m_pos + 9, close - 9);
            m_pos += close + 3;
            return Token::CData;
        }
        fail("a document type declaration, which workbooks never need");
    }

    // A start tag. Quoted attribute values may hold '>'.
    const char* gt;
    size_t scannedFrom = 1;
    for (;;) {
        gt = findTagEnd(m_pos + scannedFrom);
        if (gt)
            break;
        // Rescan from the start after a refill: a quote may have been cut off.
        scannedFrom = 1;
        if (!refill())
            fail("unexpected end of the part");
    }
    const char* nameBegin = m_pos + 1;
    const char* p = nameBegin;
    // The name ends at the first blank or '/', so "<row/>" gives "row" and `<c r="A1">` gives "c".
    while (p < gt && !isBlank(*p) && *p != '/')
        ++p;
    if (p == nameBegin)
        fail("a tag without a name");
    m_name = localPart(std::string_view(nameBegin, size_t(p - nameBegin)));
    const char* attrEnd = gt;
    // The '/' counts only when it follows the name's end; "<br/>" is self-closing, and the slash
    // is left out of the attribute text.
    m_selfClosing = gt > p && gt[-1] == '/';
    if (m_selfClosing)
        --attrEnd;
    m_attributes = std::string_view(p, size_t(attrEnd - p));
    m_pos = gt + 1;
    // A self-closing element never opens, so it needs no end tag in the depth count.
    if (!m_selfClosing)
        ++m_depth;
    m_sawElement = true;
    return Token::StartTag;
}

// The visitor returns false on the first match, which stops forEachAttribute, so later attributes
// of the same local name are ignored.
bool XmlScanner::attribute(std::string_view localName, std::string_view& rawValue) const {
    bool found = false;
    forEachAttribute([&](std::string_view name, std::string_view value) {
        if (name != localName)
            return true;
        rawValue = value;
        found = true;
        return false;
    });
    return found;
}

void XmlScanner::appendNormalisedLines(std::string_view raw, std::string& out) {
    // XML reads a carriage return, alone or before a line feed, as one line feed.
    size_t i = 0;
    // e.g. "a\r\nb\rc" becomes "a\nb\nc": each CR gives one LF and swallows an LF right after it.
    for (size_t cr = raw.find('\r'); cr != std::string_view::npos; cr = raw.find('\r', i)) {
        out.append(raw.substr(i, cr - i));
        out.push_back('\n');
        i = cr + 1;
        if (i < raw.size() && raw[i] == '\n')
            ++i;
    }
    out.append(raw.substr(i));
}

void XmlScanner::decodeText(std::string_view raw, std::string& out) const {
    size_t amp = raw.find('&');
    if (amp == std::string_view::npos) {
        appendNormalisedLines(raw, out);
        return;
    }
    size_t i = 0;
    while (amp != std::string_view::npos) {
        // The span before each reference goes through line-end normalisation, and the reference's
        // character is then written in its place.
        appendNormalisedLines(raw.substr(i, amp - i), out);
        size_t semi = raw.find(';', amp + 1);
        // This 12-byte bound from '&' to ';' is what lets next() cut long text by looking back
        // only a few bytes.
        if (semi == std::string_view::npos || semi - amp > 12)
            fail("an unterminated entity reference");
        std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
        if (ref == "lt")
            out.push_back('<');
        else if (ref == "gt")
            out.push_back('>');
        else if (ref == "amp")
            out.push_back('&');
        else if (ref == "quot")
            out.push_back('"');
        else if (ref == "apos")
            out.push_back('\'');
        else if (ref.size() >= 2 && ref[0] == '#') {
            uint32_t cp = 0;
            // Only a lowercase 'x' marks hexadecimal, so "&#X41;" fails as malformed while
            // "&#x41;" gives 65, 'A'.
            bool hex = ref[1] == 'x';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty())
                fail("an empty character reference");
            for (char c : digits) {
                uint32_t d;
                if (c >= '0' && c <= '9')
                    d = uint32_t(c - '0');
                else if (hex && c >= 'a' && c <= 'f')
                    d = uint32_t(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F')
                    d = uint32_t(c - 'A' + 10);
                else
                    fail("a malformed character reference");
                cp = cp * (hex ? 16 : 10) + d;
                // Checked after every digit, so cp can never overflow however many digits follow.
                if (cp > 0x10FFFF)
                    fail("a character reference out of range");
            }
            // Zero and UTF-16 surrogate halves are not characters, so they are refused here;
            // appendUtf8 does not check for them.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                fail("a character reference to an invalid character");
            appendUtf8(out, cp);
        } else {
            fail("an unknown entity reference");
        }
        i = semi + 1;
        amp = raw.find('&', i);
    }
    appendNormalisedLines(raw.substr(i), out);
}

// The byte count follows the code point's range; e.g. U+20AC is below 0x10000 and becomes E2 82
// AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace brindlo::sheet
