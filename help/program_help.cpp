/*
 * Lays out a Program as plain text wrapped to 79 columns and as man(7) markup. Both outputs cut
 * their longer texts with Paragraphs and Lines and use Kept to tell examples from running text;
 * Fill then breaks running text into lines for the plain output, while the markup leaves filling
 * to the formatter. The helpers that take an `out` string append to it and end what they add with
 * a newline, so pieces can follow one another directly. Nothing is kept between calls.
 */
#include "help/program_help.h"

#include <cctype>
#include <string_view>

namespace vistrel::help {

namespace {

constexpr size_t kWidth = 79;
// A label of up to 26 characters, its two leading blanks included, shares its line with the text;
// a longer one gets a line to itself.
constexpr size_t kOptionColumn = 28;  // where an option's text starts in --help

// Splits on "\n\n".
std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = text.find("\n\n", at);
        std::string p = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Empty pieces are dropped, so four newlines in a row still separate just two paragraphs.
        // After three, the second paragraph starts with a newline; the callers join its empty
        // first line to the filled text without effect.
        if (!p.empty()) out.push_back(p);
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return out;
}

// A newline at the end closes the last line and does not start another: "a\nb\n" gives "a" and
// "b", and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool Kept(const std::string& line) {
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test.
    return line.rfind("  ", 0) == 0;
}

// Appends the words of `text` to `out`, lines of at most `width` columns led
// by `indent` blanks; the first line continues whatever `column` already holds.
void Fill(const std::string& text, size_t indent, size_t width, size_t column, std::string& out) {
    // `column` must count what the caller has already put on the line, indent included, because
    // the first word is written without a blank or a width check. Widths are counted in bytes. An
    // empty text still yields the closing newline.
    size_t at = 0;
    bool first_word = true;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
        if (at >= text.size()) break;
        size_t end = at;
        // "YYYY-MM-DD HH:MM:SS" and "[--name NAME]" stay on one line.
        bool quoted = false;
        // Both states start afresh with each word. A quote or bracket that is not closed therefore
        // makes the rest of the text one word, newlines included.
        int brackets = 0;
        while (end < text.size() &&
               (quoted || brackets > 0 || (text[end] != ' ' && text[end] != '\n'))) {
            if (text[end] == '"') quoted = !quoted;
            if (text[end] == '[') ++brackets;
            if (text[end] == ']' && brackets > 0) --brackets;
            ++end;
        }
        const size_t length = end - at;
        // The 1 is the blank before the word. At width 79 and column 68, a word of 10 fits exactly
        // (68 + 1 + 10 = 79); from column 69 it moves to the next line. A word longer than the
        // line is never cut and runs past the width.
        if (!first_word && column + 1 + length > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first_word) {
            out += ' ';
            ++column;
        }
        out.append(text, at, length);
        column += length;
        first_word = false;
        at = end;
    }
    out += '\n';
}

std::string Label(const Option& o) {
    return o.value.empty() ? o.name : o.name + " " + o.value;
}

// "  --name VALUE   text", the text wrapped in its column.
void Option_Lines(const std::vector<Option>& options, std::string& out) {
    for (const Option& o : options) {
        const std::string label = "  " + Label(o);
        out += label;
        size_t column = label.size();
        // Asks for at least two blanks between label and text. It also keeps the unsigned
        // subtraction below from wrapping around: "  --channel N" is 13 long and gets 15 blanks,
        // while a label of 27 ends its line and the text starts after 28 blanks on the next.
        if (column + 2 > kOptionColumn) {
            out += '\n';
            column = 0;
        }
        out.append(kOptionColumn - column, ' ');
        Fill(o.text, kOptionColumn, kWidth, kOptionColumn, out);
    }
}

// "usage: NAME LINE1", the next lines under the first.
void Usage_Lines(const std::string& lead, const std::vector<std::string>& usage, std::string& out) {
    out += "usage: " + lead;
    // 7 is the length of "usage: ". The callers end `lead` with a blank, so "vistrel-cli " (12)
    // gives an indent of 19, the column where the first usage line starts.
    const size_t indent = 7 + lead.size();
    for (size_t i = 0; i < usage.size(); ++i) {
        if (i > 0) out.append(indent, ' ');
        Fill(usage[i], indent, kWidth, indent, out);
    }
    // Fill ends each usage line; without any, the newline has to come from here.
    if (usage.empty()) out += "\n";
}

void Section_Lines(const Section& s, std::string& out) {
    std::string title = s.title;
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    for (char& c : title) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out += title + ":\n";
    if (!s.text.empty()) out += Wrap(s.text, 2, kWidth);
    Option_Lines(s.entries, out);
}

// Roff for a usage line: literal words and options in bold, the names of
// what the user fills in (capitals) in italics, punctuation plain.
enum class Kind { plain, literal, placeholder };

// Classifies one character by itself and its two neighbours. The order of the tests counts: the
// '-' in "YYYY-MM" and the 'x' in "WxH" would be literal by the later test, so the check for
// capitals on both sides comes first. In "--name" that check fails and the dashes are literal.
Kind Kind_At(const std::string& s, size_t i) {
    const auto upper = [&](size_t j) {
        return j < s.size() && std::isupper(static_cast<unsigned char>(s[j]));
    };
    const char c = s[i];
    if (upper(i)) return Kind::placeholder;
    // Inside a placeholder: "YYYY-MM-DD", "HOST:PORT", "WxH", "P,Q,E".
    if (i > 0 && upper(i - 1) && upper(i + 1) &&
        std::string_view("-:,.x=").find(c) != std::string_view::npos)
        return Kind::placeholder;
    if (std::islower(static_cast<unsigned char>(c)) ||
        std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '_')
        return Kind::literal;
    return Kind::plain;
}

std::string Roff_Usage(const std::string& text) {
    // A blank inside quotes or brackets does not break the line:
    // "YYYY-MM-DD HH:MM:SS" and [--name NAME] stay whole.
    std::string line;
    bool quoted = false;
    int brackets = 0;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (c == '[') ++brackets;
        if (c == ']' && brackets > 0) --brackets;
        // Byte 1 marks an unbreakable blank until the end. Writing the roff escape here would not
        // work, since Roff_Escape would then escape its backslash.
        line += c == ' ' && (quoted || brackets > 0) ? '\x01' : c;
    }
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        const Kind k = Kind_At(line, i);
        size_t end = i + 1;
        while (end < line.size() && Kind_At(line, end) == k) ++end;
        // Each run is escaped separately, so one that begins with a dot gets the zero-width \&
        // even in mid-line: "FILE..." becomes \fIFILE\fR\&... and prints the same.
        const std::string run = Roff_Escape(line.substr(i, end - i));
        if (k == Kind::literal) {
            out += "\\fB" + run + "\\fR";
        } else if (k == Kind::placeholder) {
            out += "\\fI" + run + "\\fR";
        } else {
            out += run;
        }
        i = end;
    }
    std::string unbroken;
    for (char c : out) {
        if (c == '\x01') {
            unbroken += "\\ ";
        } else {
            unbroken += c;
        }
    }
    return unbroken;
}

// Paragraphs as .PP, kept lines as an indented unfilled block.
void Roff_Text(const std::string& text, std::string& out) {
    for (const std::string& p : Paragraphs(text)) {
        out += ".PP\n";
        bool in_block = false;
        std::string filled;
        for (const std::string& line : Lines(p)) {
            // True at each change between running text and an example. Pending text has to go out
            // before the block opens, or it would appear after the example; when a block closes,
            // nothing is pending.
            if (Kept(line) != in_block) {
                if (!in_block && !filled.empty()) {
                    out += Roff_Escape(filled) + "\n";
                    filled.clear();
                }
                out += in_block ? ".fi\n.RE\n" : ".RS 4\n.nf\n";
                in_block = !in_block;
            }
            if (in_block) {
                // The two marking blanks are removed because .RS already indents the block.
                // Escaping line by line also protects an example that starts with a dot from being
                // read as a request.
                out += Roff_Escape(line.substr(2)) + "\n";
            } else {
                filled += (filled.empty() ? "" : " ") + line;
            }
        }
        // A block does not outlast its paragraph, so the next .PP starts with filling on and the
        // indent restored.
        if (in_block) out += ".fi\n.RE\n";
        if (!filled.empty()) out += Roff_Escape(filled) + "\n";
    }
}

void Roff_Entries(const std::vector<Option>& entries, std::string& out) {
    for (const Option& o : entries) {
        out += ".TP\n\\fB" + Roff_Escape(o.name) + "\\fR";
        if (!o.value.empty()) out += " " + Roff_Usage(o.value);
        // The text is escaped as a whole; paragraphs and kept lines get no special treatment here,
        // as in Option_Lines.
        out += "\n" + Roff_Escape(o.text) + "\n";
    }
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
}

}  // namespace

std::string Wrap(const std::string& text, size_t indent, size_t width) {
    std::string out;
    bool first = true;
    for (const std::string& p : Paragraphs(text)) {
        if (!first) out += '\n';
        first = false;
        std::string filled;
        for (const std::string& line : Lines(p)) {
            if (!Kept(line)) {
                filled += (filled.empty() ? "" : " ") + line;
                continue;
            }
            // Running text collected so far is written before the kept line, which preserves their
            // order.
            if (!filled.empty()) {
                out.append(indent, ' ');
                Fill(filled, indent, width, indent, out);
                filled.clear();
            }
            // Unlike in Roff_Text, the line keeps its own two blanks, so with an indent of 2 an
            // example starts four columns in. It is never wrapped, whatever its length.
            out.append(indent, ' ');
            out += line + '\n';
        }
        if (!filled.empty()) {
            out.append(indent, ' ');
            Fill(filled, indent, width, indent, out);
        }
    }
    return out;
}

std::string Roff_Escape(const std::string& text) {
    std::string out;
    // True at the start and after each newline, the places where roff takes a dot or apostrophe
    // for a control character.
    bool line_start = true;
    for (char c : text) {
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        line_start = c == '\n';
    }
    return out;
}

// The match is exact and case-sensitive, and the first of several equal names wins. The result
// points into `p.commands`, so it is valid only while that vector lives unchanged.
const Command* Find_Command(const Program& p, const std::string& name) {
    for (const Command& c : p.commands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

std::string Help_Text(const Program& p) {
    std::string out;
    Usage_Lines(p.name + " ", p.usage, out);
    Option_Lines(p.options, out);
    if (!p.commands.empty()) {
        out += "\ncommands:\n";
        // Commands are recast as options without a value, so that their summaries line up in the
        // same column as the option texts.
        std::vector<Option> list;
        for (const Command& c : p.commands) list.push_back({c.name, "", c.summary});
        Option_Lines(list, out);
        out += "\n" + p.name + " COMMAND --help prints a command's usage and options.\n";
    }
    for (const Section& s : p.sections) {
        if (!s.in_help) continue;
        out += "\n";
        Section_Lines(s, out);
    }
    return out;
}

std::string Usage_Text(const Program& p, const Command& c) {
    std::string out;
    Usage_Lines(p.name + " " + c.name + " ", c.usage, out);
    out += p.name + " " + c.name + " --help tells more.\n";
    return out;
}

std::string Command_Help_Text(const Program& p, const Command& c) {
    std::string out;
    Usage_Lines(p.name + " " + c.name + " ", c.usage, out);
    out += Wrap(c.text, 2, kWidth);
    Option_Lines(c.options, out);
    return out;
}

std::string Manual_Page(const Program& p, const std::string& version, const std::string& date) {
    std::string out;
    out += ".TH \"" + Roff_Escape(Upper(p.name)) + "\" 1 \"" + date + "\" \"" +
           Roff_Escape(p.name + " " + version) + "\" \"User Commands\"\n";
    // Left-aligned, without hyphenation: options and file names are not to
    // be broken up.
    out += ".ad l\n.nh\n";
    out += ".SH NAME\n" + Roff_Escape(p.name) + " \\- " + Roff_Escape(p.summary) + "\n";
    out += ".SH SYNOPSIS\n";
    // A synopsis with its later lines indented under the first's arguments.
    const auto synopsis = [&](const std::string& words) {
        return ".SY " + Roff_Escape(p.name) + "\n" + Roff_Usage(words) + "\n.YS\n";
    };
    // With commands, the synopsis is built from their usage lines and `p.usage` does not appear on
    // the page. Joined merges the usage lines into one, as the formatter chooses the breaks.
    if (p.commands.empty()) {
        out += synopsis(Joined(p.usage));
    } else {
        for (const Command& c : p.commands) out += synopsis(c.name + " " + Joined(c.usage));
    }
    out += ".SH DESCRIPTION\n";
    Roff_Text(p.description, out);
    if (!p.options.empty()) {
        out += ".SH OPTIONS\n";
        Roff_Entries(p.options, out);
    }
    if (!p.commands.empty()) {
        out += ".SH COMMANDS\n";
        for (const Command& c : p.commands) {
            out += ".SS " + Roff_Escape(c.name) + "\n";
            out += synopsis(c.name + " " + Joined(c.usage));
            Roff_Text(c.text, out);
            Roff_Entries(c.options, out);
        }
    }
    // Sections appear here whether or not `in_help` is set; that flag matters to Help_Text alone.
    for (const Section& s : p.sections) {
        out += ".SH \"" + Roff_Escape(s.title) + "\"\n";
        Roff_Text(s.text, out);
        Roff_Entries(s.entries, out);
    }
    if (!p.see_also.empty()) {
        out += ".SH \"SEE ALSO\"\n";
        for (size_t i = 0; i < p.see_also.size(); ++i) {
            const std::string& ref = p.see_also[i];
            // "vistrel-cli(1)" is split at the parenthesis, since .BR sets its arguments in bold
            // and roman by turns and joins them without a blank. Each entry needs a '(': without
            // one, `open` is npos and substr throws std::out_of_range.
            const size_t open = ref.find('(');
            out += ".BR " + Roff_Escape(ref.substr(0, open)) + " " + ref.substr(open) +
                   (i + 1 < p.see_also.size() ? "," : "") + "\n";
        }
    }
    return out;
}

}  // namespace vistrel::help
