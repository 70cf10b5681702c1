// Dialog templates (.dlg): a small subset of the resource-compiler language.
//
//   template   := [name] ("DIALOGEX" | "DIALOG") x "," y "," cx "," cy
//                 { "STYLE" style | "EXSTYLE" style | "CAPTION" string
//                 | "FONT" points "," string { "," number } }
//                 ("BEGIN" | "{") { control } ("END" | "}")
//   control    := ("LTEXT" | "RTEXT" | "CTEXT" | "PUSHBUTTON" | "DEFPUSHBUTTON" | "CHECKBOX"
//                 | "AUTOCHECKBOX" | "RADIOBUTTON" | "AUTORADIOBUTTON" | "GROUPBOX")
//                     string "," id "," x "," y "," cx "," cy ["," style ["," style]]
//               | ("EDITTEXT" | "COMBOBOX") id "," x "," y "," cx "," cy ["," style ["," style]]
//               | "CONTROL" string "," id "," string "," style "," x "," y "," cx "," cy [","
//               style] | "LISTITEMS" id { "," string }
//   style      := term { "|" term }        term := ["NOT"] (number | NAME | "(" style ")")
//   id         := number | "IDOK" | "IDCANCEL" | "IDHELP" | "IDC_STATIC"
//   string     := '"' { char | '""' | '\"' | "\\" | "\n" | "\t" } '"'
//
// Coordinates are dialog units: x and cx in quarters of the dialog font's average character
// width, y and cy in eighths of its height. The last style of a control is its extended style.
// Each control kind starts from its usual default style (WS_CHILD | WS_VISIBLE, plus WS_TABSTOP
// for buttons, edits and combo boxes, WS_BORDER for edits, WS_GROUP for static texts); a style
// given adds to it and "NOT X" takes X away. The combo box's cy is its height with the list open.
// LISTITEMS gives a combo box its initial items in order; it may stand anywhere in the block.
// Comments: "//" to the end of the line and "/* ... */". Names of styles are those of UiTypes.h.
#include "platform/ui/templates/DialogTemplate.h"

#include <cctype>
#include <map>
#include <string>

#include "platform/Resources.h"

namespace
{
// Built on first use and shared afterwards. Lookup is exact and case-sensitive, and Style reports
// a name missing here as an error, so a new style constant has to be added to this table before
// templates can use it.
const std::map<std::string, DWORD>& StyleNames()
{
    static const std::map<std::string, DWORD> names = {
        {"WS_OVERLAPPED", WS_OVERLAPPED},
        {"WS_POPUP", WS_POPUP},
        {"WS_CHILD", WS_CHILD},
        {"WS_MINIMIZE", WS_MINIMIZE},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
        {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
        {"WS_MAXIMIZE", WS_MAXIMIZE},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER},
        {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL},
        {"WS_HSCROLL", WS_HSCROLL},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME},
        {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
        {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
        {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
        {"WS_EX_TOPMOST", WS_EX_TOPMOST},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_FIXEDSYS", DS_FIXEDSYS},
        {"DS_CONTROL", DS_CONTROL},
        {"DS_CENTER", DS_CENTER},
        {"DS_SHELLFONT", DS_SHELLFONT},
        {"SS_LEFT", SS_LEFT},
        {"SS_CENTER", SS_CENTER},
        {"SS_RIGHT", SS_RIGHT},
        {"SS_ICON", SS_ICON},
        {"SS_NOPREFIX", SS_NOPREFIX},
        {"SS_CENTERIMAGE", SS_CENTERIMAGE},
        {"SS_SUNKEN", SS_SUNKEN},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_CHECKBOX", BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"BS_RADIOBUTTON", BS_RADIOBUTTON},
        {"BS_3STATE", BS_3STATE},
        {"BS_AUTO3STATE", BS_AUTO3STATE},
        {"BS_GROUPBOX", BS_GROUPBOX},
        {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
        {"BS_OWNERDRAW", BS_OWNERDRAW},
        {"BS_LEFTTEXT", BS_LEFTTEXT},
        {"BS_MULTILINE", BS_MULTILINE},
        {"ES_LEFT", ES_LEFT},
        {"ES_CENTER", ES_CENTER},
        {"ES_RIGHT", ES_RIGHT},
        {"ES_MULTILINE", ES_MULTILINE},
        {"ES_UPPERCASE", ES_UPPERCASE},
        {"ES_LOWERCASE", ES_LOWERCASE},
        {"ES_PASSWORD", ES_PASSWORD},
        {"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"ES_NOHIDESEL", ES_NOHIDESEL},
        {"ES_READONLY", ES_READONLY},
        {"ES_WANTRETURN", ES_WANTRETURN},
        {"ES_NUMBER", ES_NUMBER},
        {"CBS_SIMPLE", CBS_SIMPLE},
        {"CBS_DROPDOWN", CBS_DROPDOWN},
        {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
        {"CBS_OWNERDRAWFIXED", CBS_OWNERDRAWFIXED},
        {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
        {"CBS_SORT", CBS_SORT},
        {"CBS_HASSTRINGS", CBS_HASSTRINGS},
        {"CBS_NOINTEGRALHEIGHT", CBS_NOINTEGRALHEIGHT},
        {"LVS_ICON", LVS_ICON},
        {"LVS_REPORT", LVS_REPORT},
        {"LVS_SMALLICON", LVS_SMALLICON},
        {"LVS_LIST", LVS_LIST},
        {"LVS_SINGLESEL", LVS_SINGLESEL},
        {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
        {"LVS_NOSORTHEADER", LVS_NOSORTHEADER},
        {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER},
        {"TVS_HASBUTTONS", TVS_HASBUTTONS},
        {"TVS_HASLINES", TVS_HASLINES},
        {"TVS_LINESATROOT", TVS_LINESATROOT},
        {"TVS_EDITLABELS", TVS_EDITLABELS},
        {"TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS},
        {"UDS_WRAP", UDS_WRAP},
        {"UDS_SETBUDDYINT", UDS_SETBUDDYINT},
        {"UDS_ALIGNRIGHT", UDS_ALIGNRIGHT},
        {"UDS_ALIGNLEFT", UDS_ALIGNLEFT},
        {"UDS_AUTOBUDDY", UDS_AUTOBUDDY},
        {"UDS_ARROWKEYS", UDS_ARROWKEYS},
        {"UDS_HORZ", UDS_HORZ},
        {"UDS_NOTHOUSANDS", UDS_NOTHOUSANDS},
        {"SBS_SIZEBOX", SBS_SIZEBOX},
        {"SBS_SIZEGRIP", SBS_SIZEGRIP},
        {"SBS_SIZEBOXBOTTOMRIGHTALIGN", SBS_SIZEBOXBOTTOMRIGHTALIGN},
    };
    return names;
}

// The symbolic ids a template may use; any other control id has to be written as a number, since
// Id rejects unknown names.
const std::map<std::string, int>& IdNames()
{
    static const std::map<std::string, int> names = {
        {"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDHELP", IDHELP}, {"IDC_STATIC", IDC_STATIC}};
    return names;
}

// Punct also carries the lexer's faults: such a token holds a character the parser does not ask
// for, so it fails wherever it turns up.
enum class Tok
{
    End,
    Name,
    Number,
    String,
    Punct,
};

// The default state is an End token, which is what Next leaves behind when the text is used up.
// For a String, text holds the content with quotes removed and escapes resolved.
struct Token
{
    Tok kind = Tok::End;
    std::string text;
    long long number = 0;
    int line = 1;
};

// A recursive-descent parser with one token of lookahead. Each parsing method expects m_tok to be
// the first token of its construct and, on success, leaves m_tok on the first token after it. On
// failure it returns false with the message in m_error, and callers pass the false straight up
// without trying to recover. The parser keeps a view of the text, so the text must outlive it.
class Parser
{
public:
    // The first token is read here because Header looks at m_tok before calling Next.
    explicit Parser(std::string_view text) : m_text(text) { Next(); }

    // The items of LISTITEMS statements, by combo box id, in the order they came.
    using ComboLists = std::vector<std::pair<int, std::vector<CString>>>;

    bool Run(DLGTEMPLATEDATA& out)
    {
        // The lists are collected apart and attached last, because a LISTITEMS statement may come
        // before the combo box it belongs to.
        ComboLists lists;
        if (!Header(out) || !Options(out) || !Body(out, lists))
            return false;
        // Body stops on END or "}", so this steps over it. Anything but comments and white space
        // after that is an error, which limits a text to one template.
        Next();
        if (m_tok.kind != Tok::End)
            return Error("text after END");
        return AttachLists(out, lists);
    }

    // [name] DIALOGEX x, y, cx, cy
    bool Header(DLGTEMPLATEDATA& out)
    {
        // In "101 DIALOGEX 0, 0, 200, 100" the 101 is skipped and not stored. If the first token
        // is already the keyword, nothing is skipped.
        if (m_tok.kind != Tok::Name || !IsDialogKeyword(m_tok.text))
        {
            // An optional name or number of the resource before the keyword.
            if (m_tok.kind == Tok::Name || m_tok.kind == Tok::Number)
                Next();
        }
        if (m_tok.kind != Tok::Name || !IsDialogKeyword(m_tok.text))
            return Error("expected DIALOGEX");
        Next();
        int values[4];
        for (int i = 0; i < 4; ++i)
        {
            if (i > 0 && !Expect(","))
                return false;
            if (!Integer(values[i]))
                return false;
        }
        out.x = values[0];
        out.y = values[1];
        out.cx = values[2];
        out.cy = values[3];
        // Only the size is checked: x and y may be negative.
        if (out.cx < 0 || out.cy < 0)
            return Error("negative dialog size");
        return true;
    }

    // STYLE, EXSTYLE, CAPTION and FONT, in any order, until BEGIN.
    bool Options(DLGTEMPLATEDATA& out)
    {
        for (;;)
        {
            if (IsName("STYLE") || IsName("EXSTYLE"))
            {
                // The target must be chosen before Next, while m_tok still holds the keyword.
                DWORD& target = IsName("STYLE") ? out.style : out.exStyle;
                Next();
                DWORD set = 0, clear = 0;
                if (!Style(set, clear))
                    return false;
                // This assigns instead of merging, so a repeated STYLE replaces the earlier one.
                // There is no default to take bits from here, so NOT matters only against earlier
                // terms of the same statement.
                target = set & ~clear;
            }
            else if (IsName("CAPTION"))
            {
                Next();
                if (!String(out.caption))
                    return false;
            }
            else if (IsName("FONT"))
            {
                Next();
                if (!Integer(out.pointSize) || !Expect(",") || !String(out.faceName))
                    return false;
                if (out.pointSize <= 0 || out.pointSize > 72)
                    return Error("font size out of range");
                // Further numbers after the face name are checked for syntax and dropped.
                while (IsPunct(","))
                {
                    Next();
                    int ignored = 0;
                    if (!Integer(ignored))
                        return false;
                }
            }
            else
                break;
        }
        return true;
    }

    // BEGIN, the controls and LISTITEMS, up to END (not consumed).
    bool Body(DLGTEMPLATEDATA& out, ComboLists& lists)
    {
        if (!(IsName("BEGIN") || IsPunct("{")))
            return Error("expected BEGIN");
        Next();
        while (!(IsName("END") || IsPunct("}")))
        {
            // Caught here so that a text that breaks off is reported as a missing END and not as a
            // bad control statement.
            if (m_tok.kind == Tok::End)
                return Error("missing END");
            if (IsName("LISTITEMS"))
            {
                if (!ListItems(lists))
                    return false;
                continue;
            }
            DLGITEMDATA item;
            if (!Control(item))
                return false;
            out.items.push_back(std::move(item));
        }
        return true;
    }

    // LISTITEMS id, "item", ...
    bool ListItems(ComboLists& lists)
    {
        // Remembered now because a wrong id is noticed only in AttachLists, when the parser has
        // long passed this line.
        const int line = m_tok.line;
        Next();
        int id = 0;
        if (!Id(id))
            return false;
        std::vector<CString> items;
        while (IsPunct(","))
        {
            Next();
            CString item;
            if (!String(item))
                return false;
            items.push_back(item);
        }
        // lists and m_listLines grow together, so index i in both means the same statement. A
        // LISTITEMS with an id and no texts adds an empty list.
        lists.emplace_back(id, std::move(items));
        m_listLines.push_back(line);
        return true;
    }

    // Each list goes to its combo box, after the items the control itself has.
    bool AttachLists(DLGTEMPLATEDATA& out, const ComboLists& lists)
    {
        for (std::size_t i = 0; i < lists.size(); ++i)
        {
            // The search does not stop at a match, so if several combo boxes share an id, the last
            // one gets the list. Two LISTITEMS for one id both append, in the order of the text.
            DLGITEMDATA* target = nullptr;
            for (DLGITEMDATA& item : out.items)
                if (item.id == lists[i].first && item.className.CompareNoCase(u"ComboBox") == 0)
                    target = &item;
            if (!target)
            {
                // Error takes its line number from m_tok, which stands at the end of the text by
                // now, so it is pointed back at the LISTITEMS statement.
                m_tok.line = m_listLines[i];
                return Error("LISTITEMS for a control that is no combo box: " +
                             std::to_string(lists[i].first));
            }
            target->items.insert(target->items.end(), lists[i].second.begin(),
                                 lists[i].second.end());
        }
        return true;
    }

    // Empty as long as no method has failed.
    CString ErrorText() const { return m_error; }

private:
    static bool IsDialogKeyword(const std::string& s) { return s == "DIALOGEX" || s == "DIALOG"; }

    // Reads one control statement. The keyword picks the window class, the default style and
    // whether a text comes first; the shared tail then reads id, rectangle and optional styles.
    // CONTROL names its class itself and has its style before the rectangle, so it is handled
    // completely in its own branch and returns from there.
    bool Control(DLGITEMDATA& item)
    {
        // A copy, since the following Next overwrites m_tok and the keyword is compared many times
        // below.
        const std::string keyword = m_tok.text;
        if (m_tok.kind != Tok::Name)
            return Error("expected a control statement");
        Next();
        DWORD base = WS_CHILD | WS_VISIBLE;
        bool hasText = true;
        CString className;
        if (keyword == "LTEXT" || keyword == "RTEXT" || keyword == "CTEXT")
        {
            className = u"Static";
            base |= WS_GROUP | (keyword == "RTEXT"   ? SS_RIGHT
                                : keyword == "CTEXT" ? SS_CENTER
                                                     : SS_LEFT);
        }
        else if (keyword == "PUSHBUTTON" || keyword == "DEFPUSHBUTTON")
        {
            className = u"Button";
            base |= WS_TABSTOP | (keyword == "DEFPUSHBUTTON" ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        }
        else if (keyword == "CHECKBOX" || keyword == "AUTOCHECKBOX" || keyword == "RADIOBUTTON" ||
                 keyword == "AUTORADIOBUTTON")
        {
            className = u"Button";
            base |= WS_TABSTOP | (keyword == "CHECKBOX"       ? BS_CHECKBOX
                                  : keyword == "AUTOCHECKBOX" ? BS_AUTOCHECKBOX
                                  : keyword == "RADIOBUTTON"  ? BS_RADIOBUTTON
                                                              : BS_AUTORADIOBUTTON);
        }
        else if (keyword == "GROUPBOX")
        {
            className = u"Button";
            base |= BS_GROUPBOX;
        }
        else if (keyword == "EDITTEXT")
        {
            className = u"Edit";
            base |= WS_TABSTOP | WS_BORDER | ES_LEFT;
            hasText = false;
        }
        else if (keyword == "COMBOBOX")
        {
            className = u"ComboBox";
            base |= WS_TABSTOP;
            hasText = false;
        }
        else if (keyword == "CONTROL")
        {
            if (!String(item.text) || !Expect(",") || !Id(item.id) || !Expect(",") ||
                !String(className) || !Expect(","))
                return false;
            DWORD set = 0, clear = 0;
            if (!Style(set, clear) || !Expect(",") || !Rect(item))
                return false;
            // The defaults are joined with the given bits first and NOT is applied last, so it can
            // remove a default: "NOT WS_VISIBLE" leaves just WS_CHILD. CONTROL starts from
            // WS_CHILD | WS_VISIBLE for every class, so a tab stop has to be written out.
            item.style = (base | set) & ~clear;
            item.className = Canonical(className);
            if (IsPunct(","))
            {
                Next();
                DWORD exSet = 0, exClear = 0;
                if (!Style(exSet, exClear))
                    return false;
                item.exStyle = exSet & ~exClear;
            }
            return true;
        }
        else
            return Error("unknown statement " + keyword);
        // EDITTEXT and COMBOBOX have no leading text and go straight to the id.
        if (hasText && (!String(item.text) || !Expect(",")))
            return false;
        if (!Id(item.id) || !Expect(",") || !Rect(item))
            return false;
        DWORD set = 0, clear = 0;
        if (IsPunct(","))
        {
            Next();
            if (!Style(set, clear))
                return false;
            // The second style is reached only through the first, so an extended style cannot be
            // given without a normal one before it.
            if (IsPunct(","))
            {
                Next();
                DWORD exSet = 0, exClear = 0;
                if (!Style(exSet, exClear))
                    return false;
                item.exStyle = exSet & ~exClear;
            }
        }
        // A combo box without a type of its own is the simple kind, as in the resource compiler.
        if (className == u"ComboBox" && ((base | set) & 0x3) == 0)
            base |= CBS_SIMPLE;
        // The simple type added above is part of base, so an explicit NOT can still take it away.
        item.style = (base | set) & ~clear;
        item.className = className;
        return true;
    }

    // Gives a class name from a CONTROL statement the spelling used by the other statements, for
    // instance "BUTTON" becomes "Button". An unknown name passes through unchanged and is not an
    // error here.
    static CString Canonical(const CString& name)
    {
        static const char16_t* known[] = {u"Button",          u"Edit",          u"Static",
                                          u"ComboBox",        u"SysListView32", u"SysTreeView32",
                                          u"msctls_updown32", u"ScrollBar"};
        for (const char16_t* k : known)
            if (name.CompareNoCase(k) == 0)
                return CString(k);
        return name;
    }

    // Reads x, y, cx and cy in dialog units. Positions may be negative, sizes may not; a size of
    // zero is accepted.
    bool Rect(DLGITEMDATA& item)
    {
        if (!Integer(item.x) || !Expect(",") || !Integer(item.y) || !Expect(",") ||
            !Integer(item.cx) || !Expect(",") || !Integer(item.cy))
            return false;
        if (item.cx < 0 || item.cy < 0)
            return Error("negative control size");
        return true;
    }

    // Adds a chain of terms to set and clear, which callers start at zero. The two never share a
    // bit: each term puts its bits in one and removes them from the other, so the later term wins.
    // "0x30 | NOT 0x10" ends with set 0x20 and clear 0x10.
    bool Style(DWORD& set, DWORD& clear)
    {
        for (;;)
        {
            bool negate = false;
            if (IsName("NOT"))
            {
                negate = true;
                Next();
            }
            DWORD value = 0;
            if (IsPunct("("))
            {
                Next();
                DWORD innerSet = 0, innerClear = 0;
                if (!Style(innerSet, innerClear) || !Expect(")"))
                    return false;
                // A group shrinks to the bits it sets. "NOT (0x10 | 0x20)" therefore clears 0x30,
                // while a NOT inside the parentheses affects nothing outside them: "(NOT 0x10)" is
                // worth 0.
                value = innerSet & ~innerClear;
            }
            else if (m_tok.kind == Tok::Number)
            {
                value = DWORD(m_tok.number);
                Next();
            }
            else if (m_tok.kind == Tok::Name)
            {
                auto it = StyleNames().find(m_tok.text);
                if (it == StyleNames().end())
                    return Error("unknown style " + m_tok.text);
                value = it->second;
                Next();
            }
            else
                return Error("expected a style");
            if (negate)
            {
                clear |= value;
                set &= ~value;
            }
            else
            {
                set |= value;
                clear &= ~value;
            }
            // The chain ends at the first token that is no "|"; whether that token fits is for the
            // caller to check.
            if (!IsPunct("|"))
                return true;
            Next();
        }
    }

    // Accepts a name from IdNames or any number Integer accepts, negative ones included.
    bool Id(int& id)
    {
        if (m_tok.kind == Tok::Name)
        {
            auto it = IdNames().find(m_tok.text);
            if (it == IdNames().end())
                return Error("unknown id " + m_tok.text);
            id = it->second;
            Next();
            return true;
        }
        return Integer(id);
    }

    bool Integer(int& value)
    {
        if (m_tok.kind != Tok::Number)
            return Error("expected a number");
        // The range spans signed and unsigned 32-bit values, so both -1 and 0xFFFFFFFF are
        // accepted, and both come out as -1. Larger numbers arrive from LexNumber as 0x1FFFFFFFF
        // and are refused here.
        if (m_tok.number < -2147483648LL || m_tok.number > 4294967295LL)
            return Error("number out of range");
        value = int(static_cast<long long>(static_cast<int>(m_tok.number)));
        Next();
        return true;
    }

    bool String(CString& value)
    {
        if (m_tok.kind != Tok::String)
            return Error("expected a quoted text");
        // Escapes are already resolved by LexString. The text must be taken before Next, which
        // replaces m_tok.
        value = CString::FromUtf8(m_tok.text);
        Next();
        return true;
    }

    // Checks for the punctuation and steps over it; IsPunct only looks.
    bool Expect(const char* punct)
    {
        if (!IsPunct(punct))
            return Error(std::string("expected ") + punct);
        Next();
        return true;
    }

    // The kind is compared too, so a quoted "END" is not taken for the keyword. Keywords have to
    // be in capitals, as the comparison is exact.
    bool IsName(const char* name) const { return m_tok.kind == Tok::Name && m_tok.text == name; }
    bool IsPunct(const char* p) const { return m_tok.kind == Tok::Punct && m_tok.text == p; }

    // Returns false so that callers can report and fail in one statement. The first message is
    // kept. A fault found by the lexer takes the place of the parser's own words, because
    // "unterminated text" explains more than "expected a quoted text".
    bool Error(const std::string& what)
    {
        if (m_error.IsEmpty())
            m_error = CString::FromUtf8("line " + std::to_string(m_tok.line) + ": " +
                                        (m_lexError.empty() ? what : m_lexError));
        return false;
    }

    // Reads the next token into m_tok. A fault of the text (a malformed number, an unterminated
    // text, an unknown character) becomes a "?" token, and m_lexError says what it was, so the
    // parser reports it at the statement that meets it.
    void Next()
    {
        // Resetting first makes End the result when nothing is left, and further calls at the end
        // of the text give End again.
        m_tok = Token();
        SkipSpaceAndComments();
        // Taken after the skipping, so the token carries the line it starts on and not that of the
        // token before it.
        m_tok.line = m_line;
        if (m_pos >= m_text.size())
            return;
        const char c = m_text[m_pos];
        // The casts matter because a UTF-8 byte can be a negative char, which the ctype functions
        // must not be given.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            LexName();
        else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '-' && m_pos + 1 < m_text.size() &&
                  std::isdigit(static_cast<unsigned char>(m_text[m_pos + 1]))))
            LexNumber();
        else if (c == '"')
            LexString();
        else
            LexPunct(c);
    }

    void SkipSpaceAndComments()
    {
        // Loops because a comment can be followed by more space or another comment. m_pos never
        // exceeds the length of the text, which the compare calls rely on: they throw for a
        // position beyond the end.
        for (;;)
        {
            while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            {
                if (m_text[m_pos] == '\n')
                    ++m_line;
                ++m_pos;
            }
            if (m_text.compare(m_pos, 2, "//") == 0)
            {
                // The line end itself is left for the space loop above, which counts it.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
                continue;
            }
            if (m_text.compare(m_pos, 2, "/*") == 0)
            {
                const std::size_t end = m_text.find("*/", m_pos + 2);
                const std::size_t stop = end == std::string_view::npos ? m_text.size() : end + 2;
                // Line ends inside the comment are counted, or later messages would name too low a
                // line.
                for (std::size_t i = m_pos; i < stop; ++i)
                    if (m_text[i] == '\n')
                        ++m_line;
                m_pos = stop;
                continue;
            }
            break;
        }
    }

    void LexName()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
            ++m_pos;
        m_tok.kind = Tok::Name;
        m_tok.text = std::string(m_text.substr(start, m_pos - start));
    }

    // Reads decimal or 0x numbers with an optional minus, which Next admits only when a digit
    // follows. A leading zero does not mean octal: "010" is 10.
    void LexNumber()
    {
        const bool negative = m_text[m_pos] == '-';
        if (negative)
            ++m_pos;
        int base = 10;
        if (m_text.compare(m_pos, 2, "0x") == 0 || m_text.compare(m_pos, 2, "0X") == 0)
        {
            base = 16;
            m_pos += 2;
        }
        long long v = 0;
        bool any = false;
        while (m_pos < m_text.size() && std::isxdigit(static_cast<unsigned char>(m_text[m_pos])))
        {
            const char d = m_text[m_pos];
            const int digit = std::isdigit(static_cast<unsigned char>(d))
                                  ? d - '0'
                                  : (std::tolower(d) - 'a' + 10);
            // isxdigit lets a to f through for decimal numbers too. In "12A" the A is worth 10,
            // which is no decimal digit, so the loop stops and the letter check below rejects the
            // number.
            if (digit >= base)
                break;
            v = v * base + digit;
            if (v > 0xFFFFFFFFLL)
                v = 0x1FFFFFFFFLL; // keeps growing numbers out of range without overflow
            any = true;
            ++m_pos;
        }
        // Reached by a "0x" with no hex digit behind it.
        if (!any)
        {
            Malformed("malformed number");
            return;
        }
        // Letters after the digits (e.g. "12L") are not numbers of this language.
        if (m_pos < m_text.size() &&
            (std::isalpha(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
        {
            Malformed("malformed number");
            return;
        }
        m_tok.kind = Tok::Number;
        m_tok.number = negative ? -v : v;
    }

    // A quoted text: "" inside is one quote, and \n, \t, \r their characters.
    void LexString()
    {
        ++m_pos;
        std::string s;
        for (;;)
        {
            // A quote left open is reported on its own line instead of swallowing the statements
            // that follow.
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
            {
                Malformed("unterminated text");
                return;
            }
            const char d = m_text[m_pos++];
            if (d == '"')
            {
                // Two quotes in a row stand for one, so the text goes on; a single one ends it.
                if (m_pos < m_text.size() && m_text[m_pos] == '"')
                {
                    s += '"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (d == '\\' && m_pos < m_text.size())
            {
                const char e = m_text[m_pos++];
                // Any other character after a backslash stands for itself, which covers both the
                // escaped quote and the escaped backslash.
                s += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                continue;
            }
            s += d;
        }
        m_tok.kind = Tok::String;
        m_tok.text = std::move(s);
    }

    // "?" is a character no rule of the grammar asks for, so the parser fails at this token and
    // Error then shows m_lexError.
    void Malformed(const char* what)
    {
        m_tok.kind = Tok::Punct;
        m_tok.text = "?";
        m_lexError = what;
    }

    void LexPunct(char c)
    {
        m_tok.kind = Tok::Punct;
        m_tok.text = std::string(1, c);
        ++m_pos;
        // An unexpected character stays in the token as it is. It matches nothing the parser looks
        // for, so parsing fails with this message.
        if (std::string_view(",|(){}").find(c) == std::string_view::npos)
            m_lexError = std::string("unexpected character '") + c + "'";
    }

    // A view, not a copy of the text.
    std::string_view m_text;
    std::size_t m_pos = 0;
    // The line m_pos is on, counted from 1; m_tok.line is the line of the current token.
    int m_line = 1;
    Token m_tok;
    CString m_error;
    std::string m_lexError;
    // The line of each LISTITEMS statement, parallel to the lists that Run collects.
    std::vector<int> m_listLines;
};
} // namespace

BOOL ParseDialogTemplate(std::string_view text, DLGTEMPLATEDATA& out, CString& error)
{
    // Clears what an earlier parse left, since Options does not touch fields whose statements are
    // absent and Body appends to items.
    out = DLGTEMPLATEDATA();
    // A byte-order mark from an editor is not part of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The mark has to be gone by now, because the constructor already reads the first token.
    Parser parser(text);
    if (!parser.Run(out))
    {
        error = parser.ErrorText();
        return FALSE;
    }
    error.Empty();
    return TRUE;
}

// Finds the template among the resources and parses it. If there is no such resource, out stays as
// it was; after a parse error it may be partly filled.
BOOL LoadDialogTemplate(UINT id, DLGTEMPLATEDATA& out, CString& error)
{
    LPCWSTR name = MAKEINTRESOURCEW(id);
    HMODULE module = AfxFindResourceHandle(name, RT_DIALOG);
    HRSRC res = module ? FindResourceW(module, name, RT_DIALOG) : nullptr;
    if (!res)
    {
        error.Format(u"no dialog template %u", id);
        return FALSE;
    }
    // The length comes from the resource, so the text needs no terminating NUL. Without data an
    // empty text is parsed, which fails in Header.
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, res)));
    const DWORD size = SizeofResource(module, res);
    if (!ParseDialogTemplate(std::string_view(data ? data : "", data ? size : 0), out, error))
    {
        CString where;
        where.Format(u"dialog template %u, ", id);
        error = where + error;
        return FALSE;
    }
    return TRUE;
}
